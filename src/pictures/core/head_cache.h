#pragma once
// A read-only view of an open file whose first bytes are kept in memory. Recognising the format,
// walking a JPEG's markers and Qt's readers each start again from the beginning of the file;
// through this view they do so without reading it again, and the rest is read once.

#include <QByteArray>
#include <QIODevice>

namespace quorvane::pictures {

class HeadCache : public QIODevice {
public:
    static constexpr qint64 kHeadBytes = 64 * 1024;

    // Reads the head of `file`, which must stay open while this view is used.
    explicit HeadCache(QIODevice& file);

    // The file this is a view of.
    QIODevice& file() const { return file_; }

    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QIODevice& file_;
    QByteArray head_;
};

}  // namespace quorvane::pictures
