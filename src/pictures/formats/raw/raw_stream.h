#pragma once
// LibRaw's input over the device the backend is handed: LibRaw never gets a path. Reads go
// through a buffer of its own, since LibRaw's decoders take many of their bytes one by one.
// A read past the end of the file is noted, so that a truncated file can be refused.

#include <libraw/libraw_datastream.h>

#include <QIODevice>
#include <vector>

namespace quorvane::pictures::raw {

class RawStream : public LibRaw_abstract_datastream {
public:
    // The device must stay open while the stream is used; it is read from its start.
    explicit RawStream(QIODevice& device);

    // Whether LibRaw asked for bytes beyond the end of the file since the last forget. Its
    // identification does so for files of other formats than the one it reads.
    bool readPastEnd() const { return pastEnd_; }
    void forgetReadPastEnd() { pastEnd_ = false; }

    int valid() override { return 1; }
    int read(void* data, size_t size, size_t count) override;
    int seek(INT64 offset, int whence) override;
    INT64 tell() override { return position_; }
    INT64 size() override { return size_; }
    int get_char() override;
    char* gets(char* text, int size) override;
    int scanf_one(const char* format, void* value) override;
    int eof() override { return position_ >= size_; }
    void* make_jas_stream() override { return nullptr; }

private:
    // Fills the buffer from position_; false at the end of the file.
    bool fill();

    QIODevice& device_;
    INT64 size_;
    INT64 position_ = 0;
    std::vector<char> buffer_;
    INT64 bufferStart_ = 0;  // the file offset of buffer_[0]
    bool pastEnd_ = false;
};

}  // namespace quorvane::pictures::raw
