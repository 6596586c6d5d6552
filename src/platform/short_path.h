#pragma once
// The short-path lookup. Linux has no short names: the short form of a path is its absolute
// path. Texts are in the locale's 8-bit encoding.

#include <QByteArray>
#include <QtGlobal>
#include <memory>

namespace quorvane {

class ShortPathLookup {
public:
    virtual ~ShortPathLookup() = default;
    // For an existing path: writes its short form and a NUL into buffer when both fit into
    // bufferLength bytes and returns the length without the NUL; when they do not fit, writes
    // nothing and returns the size needed (length + 1). A missing path gives 0.
    // The rest of buffer is left as it was; at most buffer.size() bytes are ever written.
    virtual quint32 getShortPathName(const QByteArray& longPath, QByteArray& buffer,
                                     quint32 bufferLength) = 0;
};

class FileSystemShortPath : public ShortPathLookup {
public:
    quint32 getShortPathName(const QByteArray& longPath, QByteArray& buffer,
                             quint32 bufferLength) override;
};

std::unique_ptr<ShortPathLookup> makeShortPathLookup();

}  // namespace quorvane
