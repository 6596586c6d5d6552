/*
 * Searches the same head bytes for a JPEG's time taken and for two PNG texts, without telling the
 * format first; no time found leaves `taken` at -1.
 */
#include "pictures/worker/file_facts.h"

#include "pictures/formats/jpeg/jpeg_taken.h"
#include "pictures/formats/png/png_texts.h"

namespace quorvane::file_facts {

FileFacts read(QByteArrayView head) {
    FileFacts facts;
    if (const std::optional<qint64> taken = pictures::jpegTaken(head)) facts.taken = *taken;
    facts.thumbUri = QString::fromUtf8(pictures::pngText(head, "Thumb::URI", kMaxUriBytes));
    facts.thumbMTime = QString::fromUtf8(pictures::pngText(head, "Thumb::MTime", kMaxMTimeBytes));
    return facts;
}

}  // namespace quorvane::file_facts
