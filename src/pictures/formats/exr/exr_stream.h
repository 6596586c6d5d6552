#pragma once
// OpenEXR's input stream over the device a backend is handed: the library reads the file only
// through it, never by a name it could open itself.

#include <OpenEXR/ImfIO.h>

#include <QIODevice>

namespace quorvane::pictures {

class ExrStream final : public Imf::IStream {
public:
    explicit ExrStream(QIODevice& device);

    // Throws Iex::InputExc when fewer than n bytes are left; false once the file's last byte is
    // read.
    bool read(char c[], int n) override;
    uint64_t tellg() override;
    void seekg(uint64_t pos) override;

private:
    QIODevice& device_;
};

}  // namespace quorvane::pictures
