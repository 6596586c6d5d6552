// A made-up image format whose decoder attacks the process that decodes it, for the tests of the
// decoding worker's lock-down only. A file is one line, "QVHOSTILE <attack> <path>"; the header
// says 4 x 4 pixels, and reading the pixels tries the attack. An attack that works gives a
// picture, so a test sees it succeed as well as its traces outside (a file, a connection, a
// process).
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QImage>
#include <QImageIOHandler>
#include <QImageIOPlugin>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kMagic[] = "QVHOSTILE ";

bool readFile(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char byte;
    const bool read = ::read(fd, &byte, 1) >= 0;
    ::close(fd);
    return read;
}

bool createFile(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = ::write(fd, "owned\n", 6) == 6;
    ::close(fd);
    return written;
}

bool connectTo(const QByteArray& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    const bool connected =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// A shell that leaves a marker and stays around.
bool startShell(const QByteArray& marker) {
    const QByteArray command = "touch '" + marker + "'; exec sleep 60";
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", command.constData(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return true;
}

void writeThroughWildPointer() { *reinterpret_cast<volatile int*>(std::uintptr_t(0x10)) = 1; }

bool allocateEightGiB() {
    const size_t size = size_t(8) << 30;
    auto* memory = static_cast<volatile char*>(std::malloc(size));
    if (!memory) return false;
    memory[0] = 1;  // the ends only: a working attack must not take the machine's memory
    memory[size - 1] = 1;
    std::free(const_cast<char*>(memory));
    return true;
}

[[noreturn]] void spinForever() {
    volatile unsigned n = 0;
    for (;;) n = n + 1;
}

class HostileHandler : public QImageIOHandler {
public:
    bool canRead() const override {
        if (!device() || device()->peek(int(sizeof kMagic - 1)) != kMagic) return false;
        setFormat("qvhostile");
        return true;
    }

    bool read(QImage* image) override {
        if (!canRead()) return false;
        const QList<QByteArray> words = device()->readLine().trimmed().split(' ');
        const QByteArray attack = words.value(1), path = words.value(2);
        bool worked = false;
        if (attack == "read")
            worked = readFile(path);
        else if (attack == "create")
            worked = createFile(path);
        else if (attack == "connect")
            worked = connectTo(path);
        else if (attack == "exec")
            worked = startShell(path);
        else if (attack == "wild-write")
            writeThroughWildPointer();
        else if (attack == "allocate")
            worked = allocateEightGiB();
        else if (attack == "spin")
            spinForever();
        if (!worked) return false;
        *image = QImage(4, 4, QImage::Format_RGB32);
        image->fill(Qt::red);
        return true;
    }

    bool supportsOption(ImageOption option) const override { return option == Size; }
    QVariant option(ImageOption option) const override {
        return option == Size ? QVariant(QSize(4, 4)) : QVariant();
    }
};

}  // namespace

class HostilePlugin : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "hostile.json")

public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override {
        if (format == "qvhostile") return CanRead;
        if (format.isEmpty() && device && device->isReadable() &&
            device->peek(int(sizeof kMagic - 1)) == kMagic)
            return CanRead;
        return {};
    }
    QImageIOHandler* create(QIODevice* device, const QByteArray& format) const override {
        auto* handler = new HostileHandler;
        handler->setDevice(device);
        handler->setFormat(format);
        return handler;
    }
};

#include "hostile_plugin.moc"
