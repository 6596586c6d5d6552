// The metadata reader on any bytes as a picture file: it gives plain facts within their limits,
// and the record survives its way across the worker boundary, never a crash or a hang.
#include <QBuffer>
#include <cstdlib>

#include "pictures/metadata/metadata_reader.h"
#include "pictures/metadata/picture_facts.h"

using namespace quorvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    const pictures::PictureFacts facts = pictures::readFacts(bytes, &device);
    for (const QString* text : {&facts.make, &facts.model, &facts.title, &facts.description,
                                &facts.colourProfile, &facts.dateTaken})
        if (text->size() > pictures::PictureFacts::kMaxTextChars) std::abort();
    for (const QString* text : {&facts.thumbUri, &facts.thumbMTime})
        if (text->size() > pictures::PictureFacts::kMaxThumbChars) std::abort();
    if (pictures::unpack(pictures::pack(facts)) != facts) std::abort();
    return 0;
}
