// Decoding in locked-down workers: the same pictures and error numbers as the loader in this
// process, workers that run under their filter and are replaced when they die, and a hostile
// decoder (the qvhostile test plugin) that can neither reach files, sockets or processes nor
// stop the next picture from showing.
#include "pictures/worker/worker_pool.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <webp/encode.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "pictures/core/limits.h"
#include "pictures/picture_loader.h"
#include "pictures/worker/sandbox.h"
#include "pictures/worker/worker_client.h"
#include "platform/errors.h"
#include "support/heif_grid.h"
#include "support/icc_profiles.h"
#include "support/sanitizers.h"
#include "support/streamed_pictures.h"
#include "support/test_pictures.h"
#include "support/vb_errors.h"

namespace quorvane {
namespace {

using testing::errorOf;
using testing::makeTestImage;
using testing::writeBytes;
using testing::writePicture;

Picture loadInWorker(const QString& path, QSize shown, QSize visible = {}) {
    Picture picture = worker_pool::open(path);
    worker_pool::decode(picture, shown, visible);
    return picture;
}

// Every process below this one, found through the children lists of all its threads.
QSet<pid_t> descendants(pid_t pid) {
    QSet<pid_t> found;
    for (const QString& task : QDir(QStringLiteral("/proc/%1/task").arg(pid))
                                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(QStringLiteral("/proc/%1/task/%2/children").arg(pid).arg(task));
        if (!children.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& child : children.readAll().split(' ')) {
            if (child.trimmed().isEmpty()) continue;
            const pid_t id = child.trimmed().toInt();
            found.insert(id);
            found.unite(descendants(id));
        }
    }
    return found;
}

QSet<pid_t> runningWorkers() {
    QSet<pid_t> pids;
    for (pid_t pid : worker_pool::workerPids())
        if (pid > 0) pids.insert(pid);
    return pids;
}

// A listening Unix socket that tells whether anyone connected.
class Listener {
public:
    explicit Listener(const QString& path) : path_(path.toUtf8()) {
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path_.constData(), sizeof address.sun_path - 1);
        listening_ = bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     listen(fd_, 4) == 0;
    }
    ~Listener() { close(fd_); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    bool listening() const { return listening_; }
    const QByteArray& path() const { return path_; }
    bool connected() const {
        const int client = accept(fd_, nullptr, nullptr);
        if (client < 0) return false;
        close(client);
        return true;
    }

private:
    QByteArray path_;
    int fd_ = -1;
    bool listening_ = false;
};

QByteArray statusLine(pid_t pid, const QByteArray& key) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return {};
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key + ':')) return line.mid(key.size() + 1).trimmed();
    return {};
}

class WorkerPool : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_FALSE(worker_pool::inProcess()) << "the tests run the sandboxed default";
        worker_pool::start();
        real = dir.filePath(QStringLiteral("real.png"));
        ASSERT_TRUE(writePicture(real, makeTestImage({64, 48}), "png"));
    }
    // A real picture shows after whatever came before.
    void expectRealPictureShows() {
        const Picture picture = loadInWorker(real, {32, 24});
        EXPECT_EQ(picture.pixels.size(), QSize(32, 24));
        EXPECT_EQ(picture.size, QSize(64, 48));
    }

    QTemporaryDir dir;
    QString real;
};

TEST_F(WorkerPool, GivesTheLoadersPixelsRegionsAndErrorNumbers) {
    const QString jpeg = dir.filePath(QStringLiteral("photo.jpg"));
    const QString webp = dir.filePath(QStringLiteral("photo.webp"));
    ASSERT_TRUE(writePicture(jpeg, makeTestImage({1600, 1200}), "jpg"));
    ASSERT_TRUE(writePicture(webp, makeTestImage({300, 200}), "webp"));
    // Its colours are converted through a table sampled from its profile by lcms2.
    ASSERT_TRUE(writeBytes(
        dir.filePath(QStringLiteral("lut.jpg")),
        testing::jpegWithProfile(makeTestImage({640, 481}), testing::displayP3LutProfile())));
    // A HEIC stored as a grid of 3 x 2 tiles, whose tiles libheif decodes on threads of its own;
    // and one that names five of its six tiles.
    const QImage gridSource = makeTestImage({161, 101});
    ASSERT_TRUE(writeBytes(dir.filePath(QStringLiteral("grid.heic")),
                           testing::heifGridBytes(gridSource, {QSize(64, 64)})));
    ASSERT_TRUE(writeBytes(dir.filePath(QStringLiteral("tile-missing.heic")),
                           testing::heifGridBytes(gridSource, {QSize(64, 64), {}, 5})));
    ASSERT_TRUE(writeBytes(dir.filePath(QStringLiteral("garbage.png")), QByteArray(500, 'g')));
    ASSERT_TRUE(writeBytes(dir.filePath(QStringLiteral("empty.jpg")), {}));
    // A JPEG header claiming more than the loader accepts, cut after the header.
    QFile(jpeg).copy(dir.filePath(QStringLiteral("cut.jpg")));
    QFile cut(dir.filePath(QStringLiteral("cut.jpg")));
    ASSERT_TRUE(cut.open(QIODevice::ReadWrite) && cut.resize(700));
    cut.close();

    struct Case {
        QString name;
        QSize shown, visible;
    };
    const Case cases[] = {
        {QStringLiteral("photo.jpg"), {400, 300}, {}},           // at 1/4
        {QStringLiteral("photo.jpg"), {1000, 750}, {300, 200}},  // only the visible corner
        {QStringLiteral("photo.jpg"), {}, {}},                   // at its own size
        {QStringLiteral("photo.webp"), {150, 100}, {}},
        {QStringLiteral("lut.jpg"), {}, {}},
        {QStringLiteral("grid.heic"), {80, 50}, {}},
        {QStringLiteral("grid.heic"), {}, {100, 70}},
        {QStringLiteral("tile-missing.heic"), {80, 50}, {}},
        {QStringLiteral("real.png"), {64, 48}, {}},
        {QStringLiteral("garbage.png"), {10, 10}, {}},
        {QStringLiteral("empty.jpg"), {10, 10}, {}},
        {QStringLiteral("cut.jpg"), {400, 300}, {}},
        {QStringLiteral("missing.jpg"), {10, 10}, {}},
        {QStringLiteral("."), {10, 10}, {}},  // a folder
        {QString(), {10, 10}, {}},            // the empty picture
    };
    for (const Case& c : cases) {
        const QString path = c.name.isEmpty() ? QString() : dir.filePath(c.name);
        SCOPED_TRACE(c.name.toStdString());
        Picture expected, got;
        const int expectedError = errorOf([&] {
            expected = picture_loader::open(path);
            picture_loader::decode(expected, c.shown, c.visible);
        });
        const int error = errorOf([&] {
            got = worker_pool::open(path);
            worker_pool::decode(got, c.shown, c.visible);
        });
        EXPECT_EQ(error, expectedError);
        EXPECT_EQ(got.size, expected.size);
        EXPECT_EQ(got.region, expected.region);
        EXPECT_EQ(got.pixels.format(), expected.pixels.format());
        EXPECT_TRUE(got.pixels == expected.pixels) << "the very same pixels";
    }
}

// A streamed picture takes time in proportion to its pixels: a worker decoding one of more
// pixels than a whole-frame decoder takes is given as much longer before it counts as hung, up
// to its processor time limit.
TEST(WorkerClientTimeout, GrowsWithThePicturesPixelsUpToTheProcessorTimeLimit) {
    EXPECT_EQ(WorkerClient::timeoutMsFor({640, 480}), WorkerClient::kTimeoutMs);
    EXPECT_EQ(WorkerClient::timeoutMsFor({16384, 16384}), WorkerClient::kTimeoutMs);
    EXPECT_EQ(WorkerClient::timeoutMsFor({16385, 16384}), 2 * WorkerClient::kTimeoutMs);
    EXPECT_EQ(WorkerClient::timeoutMsFor({32768, 32768}), 4 * WorkerClient::kTimeoutMs);
    EXPECT_EQ(WorkerClient::timeoutMsFor({65535, 65535}), sandbox::kCpuSeconds * 1000);
}

// A lossless WebP of one colour, `size` pixels large, from libwebp's encoder: a few dozen bytes,
// which libwebp decodes into a buffer of the whole picture, 4 bytes a pixel.
bool writeFlatLosslessWebp(const QString& path, QSize size) {
    WebPConfig config;
    WebPPicture picture;
    if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) return false;
    config.lossless = 1;
    config.method = 0;
    picture.use_argb = 1;
    picture.width = size.width();
    picture.height = size.height();
    if (!WebPPictureAlloc(&picture)) return false;
    std::fill_n(picture.argb, size_t(picture.argb_stride) * size_t(size.height()), 0xFF336699u);
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    const bool ok = WebPEncode(&config, &picture);
    WebPPictureFree(&picture);
    const bool written =
        ok && writeBytes(path, QByteArray(reinterpret_cast<const char*>(writer.mem),
                                          qsizetype(writer.size)));
    WebPMemoryWriterClear(&writer);
    return written && writer.size < 1024;
}

// The highest peak resident memory of the running workers, in KiB.
long workersPeakKiB() {
    long peak = 0;
    for (pid_t pid : worker_pool::workerPids())
        if (pid > 0) peak = std::max(peak, statusLine(pid, "VmHWM").split(' ').value(0).toLong());
    return peak;
}

// A whole-frame decoder takes memory for the whole frame whatever size is shown: a worker has
// room for it that follows the machine's available memory. A lossless WebP of 16383 x 16383, which
// claims 1 GB at 4 bytes a pixel, more than the loader's decode limit, shows fitted. (Of one
// colour, libwebp takes far less for it than it claims: the worker peaks at about 160 MiB.)
TEST(WorkerRoom, ALosslessWebpOf16383SquareShowsFittedInTheWorkersRoom) {
    if (testing::kAddressSanitizer) GTEST_SKIP() << "the sanitizer holds the workers' heap";
    if (WorkerClient::availableBytes() < qint64(3) << 30)
        GTEST_SKIP() << "needs about 3 GiB of available memory, the machine has "
                     << (WorkerClient::availableBytes() >> 20) << " MiB";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("flat.webp"));
    ASSERT_TRUE(writeFlatLosslessWebp(path, {16383, 16383}));
    const QString small = dir.filePath(QStringLiteral("small.png"));
    ASSERT_TRUE(writePicture(small, makeTestImage({64, 48}), "png"));
    ASSERT_EQ(loadInWorker(small, {32, 24}).pixels.size(), QSize(32, 24));
    const long before = workersPeakKiB();

    const Picture picture = loadInWorker(path, {1017, 1017});
    ASSERT_EQ(picture.size, QSize(16383, 16383));
    ASSERT_EQ(picture.pixels.size(), QSize(1017, 1017));
    EXPECT_EQ(picture.pixels.pixel(500, 500), qRgb(0x33, 0x66, 0x99));
    const long peak = workersPeakKiB();
    std::printf("16383 x 16383 lossless WebP fitted: worker peak %ld MiB (%ld MiB before)\n",
                peak / 1024, before / 1024);
    // libwebp reserves the whole frame, but touches only what a flat picture's rows need.
    EXPECT_LE(peak * 1024,
              sandbox::kAddressSpaceBytes + limits::wholeFrameCap(WorkerClient::availableBytes()));
    // The worker is back within its own address space and shows a streamed picture.
    ASSERT_EQ(loadInWorker(small, {32, 24}).pixels.size(), QSize(32, 24));
}

// On a machine with little memory available the room is small: a lossless WebP of a few bytes
// that claims more than it is refused in the worker before anything is allocated, as one broken
// picture, and the worker goes on.
TEST(WorkerRoom, ALosslessWebpClaimingMoreThanTheRoomIsRefusedBeforeAllocating) {
    if (testing::kAddressSanitizer) GTEST_SKIP() << "the sanitizer holds the workers' heap";
    WorkerClient::setAvailableBytes(qint64(256) << 20);     // room: 204 MiB
    for (pid_t pid : runningWorkers()) kill(pid, SIGKILL);  // their successors take that room
    QTemporaryDir dir;
    const QString bomb = dir.filePath(QStringLiteral("bomb.webp"));
    ASSERT_TRUE(writeFlatLosslessWebp(bomb, {8192, 8192}));  // 256 MB in libwebp
    const QString fits = dir.filePath(QStringLiteral("fits.webp"));
    ASSERT_TRUE(writeFlatLosslessWebp(fits, {8192, 4096}));  // 128 MB
    const QString small = dir.filePath(QStringLiteral("small.png"));
    ASSERT_TRUE(writePicture(small, makeTestImage({64, 48}), "png"));
    ASSERT_EQ(loadInWorker(small, {32, 24}).pixels.size(), QSize(32, 24));
    const long before = workersPeakKiB();
    const QSet<pid_t> workers = runningWorkers();

    EXPECT_EQ(errorOf([&] { loadInWorker(bomb, {512, 512}); }), err::kInvalidPicture);
    EXPECT_LE(workersPeakKiB() - before, 32 * 1024) << "refused before allocating";
    EXPECT_EQ(runningWorkers(), workers) << "refused, not killed by its limit";
    EXPECT_EQ(loadInWorker(fits, {512, 256}).pixels.size(), QSize(512, 256));
    ASSERT_EQ(loadInWorker(small, {32, 24}).pixels.size(), QSize(32, 24));
    WorkerClient::setAvailableBytes(0);
}

TEST_F(WorkerPool, WorkersRunUnderTheirFilterWithoutNewPrivileges) {
    expectRealPictureShows();
    const QSet<pid_t> workers = runningWorkers();
    ASSERT_EQ(workers.size(), 2);
    for (pid_t pid : workers) {
        // The one that has not decoded yet may still be loading its plugins.
        for (int tries = 0; tries < 200 && statusLine(pid, "Seccomp") != "2"; ++tries)
            usleep(50'000);
        EXPECT_EQ(statusLine(pid, "Seccomp"), "2") << pid;
        EXPECT_EQ(statusLine(pid, "NoNewPrivs"), "1") << pid;
    }
}

TEST_F(WorkerPool, KilledWorkersAreReplacedAndTheNextPictureShows) {
    expectRealPictureShows();
    for (pid_t pid : runningWorkers()) ASSERT_EQ(kill(pid, SIGKILL), 0);
    expectRealPictureShows();
    EXPECT_EQ(runningWorkers().size(), 2);
}

// A decode whose pixels nobody wants any more ends in the worker between two rows: the worker
// stays and answers the next request, also when the cancel comes after the pixels.
TEST_F(WorkerPool, ACancelledDecodeEndsInTheWorkerWhichGoesOn) {
    const QString big = dir.filePath(QStringLiteral("big.png"));
    // Written in moments, but inflating its 16384 rows takes a worker far longer than the wait.
    ASSERT_TRUE(testing::writePlainPng(big, {16384, 16384}, qRgb(255, 255, 255), {}));
    expectRealPictureShows();
    const QSet<pid_t> workers = runningWorkers();

    Picture picture = worker_pool::open(big);
    std::atomic<bool> cancelled = false;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        cancelled = true;
    });
    EXPECT_FALSE(worker_pool::decode(picture, {800, 800}, {}, &cancelled));
    canceller.join();
    EXPECT_TRUE(picture.pixels.isNull()) << "a cancelled decode leaves the picture as it was";
    expectRealPictureShows();
    EXPECT_EQ(runningWorkers(), workers) << "no worker was killed for it";

    // A cancel that comes when the pixels are done (a whole-frame decoder does not look for one)
    // gets no answer of its own: the next request gets its own.
    const QString webp = dir.filePath(QStringLiteral("photo.webp"));
    ASSERT_TRUE(writePicture(webp, makeTestImage({300, 200}), "webp"));
    QFile file(webp);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    WorkerClient worker;
    Picture photo;
    photo.path = webp;
    photo.size = worker.open(file.handle());
    const std::atomic<bool> cancelledAtOnce = true;
    EXPECT_TRUE(worker.decodeRegion(photo, file.handle(), QRect(0, 0, 300, 200), {150, 100},
                                    &cancelledAtOnce));
    EXPECT_EQ(photo.pixels.size(), QSize(150, 100));
    EXPECT_TRUE(worker.decodeRegion(photo, file.handle(), QRect(0, 0, 100, 50), {100, 50}));
    EXPECT_EQ(photo.pixels.size(), QSize(100, 50));
}

TEST_F(WorkerPool, AHostileDecoderFailsAsABrokenPictureAndLeavesNoTrace) {
    const QString secret = dir.filePath(QStringLiteral("home/.ssh/id_secret"));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("home/.ssh")));
    ASSERT_TRUE(writeBytes(secret, "key material\n"));
    const QString created = dir.filePath(QStringLiteral("home/created-by-decoder"));
    const QString marker = dir.filePath(QStringLiteral("shell-was-here"));
    const Listener listener(dir.filePath(QStringLiteral("listening.socket")));
    ASSERT_TRUE(listener.listening());

    const std::pair<const char*, QString> attacks[] = {
        {"read", secret},
        {"create", created},
        {"connect", QString::fromUtf8(listener.path())},
        {"exec", marker},
        {"wild-write", QString()},
        {"allocate", QString()},
        {"spin", QString()},
    };
    ASSERT_TRUE(QImageReader::supportedImageFormats().contains("qvhostile"))
        << "the test plugin is on QT_PLUGIN_PATH";
    for (const auto& [attack, target] : attacks) {
        SCOPED_TRACE(attack);
        const QString file = dir.filePath(QStringLiteral("%1.qvh").arg(attack));
        ASSERT_TRUE(writeBytes(file, QByteArray("QVHOSTILE ") + attack + ' ' + target.toUtf8()));
        EXPECT_EQ(errorOf([&] { loadInWorker(file, {4, 4}); }), err::kInvalidPicture);
        expectRealPictureShows();

        EXPECT_FALSE(QFile::exists(created));
        EXPECT_FALSE(QFile::exists(marker));
        EXPECT_FALSE(listener.connected());
        // The facts worker too, where a test before this one in the program asked it.
        QSet<pid_t> workers = runningWorkers();
        if (const pid_t facts = worker_pool::factsWorkerPid(); facts > 0) workers.insert(facts);
        EXPECT_EQ(descendants(getpid()), workers) << "no process but the workers";
    }
}

// A vector picture is known as such from the worker's header, and a region of it comes back
// drawn at 800 %, beyond its own pixels: the edge between its halves one pixel wide.
TEST_F(WorkerPool, ARegionOfAnSvgComesBackDrawnAtItsScaleBeyond100Percent) {
    const QString path = dir.filePath(QStringLiteral("halves.svg"));
    ASSERT_TRUE(writeBytes(path, R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" )"
                                 R"(height="100"><rect width="100" height="100" fill="red"/>)"
                                 R"(<rect x="100" width="100" height="100" fill="blue"/></svg>)"));
    Picture picture = worker_pool::open(path);
    EXPECT_EQ(picture.size, QSize(200, 100));
    ASSERT_TRUE(picture.scalable);
    ASSERT_TRUE(worker_pool::decodeRegion(picture, QRect(90, 40, 20, 10), QSize(160, 80)));
    ASSERT_EQ(picture.pixels.size(), QSize(160, 80));
    EXPECT_EQ(picture.region, QRect(90, 40, 20, 10));
    const QImage image = picture.pixels.convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(image.pixel(79, 40), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(80, 40), qRgb(0, 0, 255));
}

// Pictures embedded in an SVG as data: URLs draw in the worker: their decoders were loaded
// before the lock-down.
TEST_F(WorkerPool, PicturesEmbeddedInAnSvgDrawInTheWorker) {
    QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="10">)";
    int x = 0;
    for (const char* format : {"PNG", "JPEG", "GIF"}) {
        QImage red(10, 10, QImage::Format_RGB32);
        red.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (std::strcmp(format, "GIF") == 0)
            bytes = testing::gifBytes({10, 10}, {{QRect(0, 0, 10, 10), 2}});
        else
            ASSERT_TRUE(red.save(&buffer, format, 100));
        svg +=
            QStringLiteral(
                R"(<image x="%1" width="10" height="10" href="data:image/%2;base64,%3"/>)")
                .arg(x)
                .arg(QString::fromLatin1(format).toLower(), QString::fromLatin1(bytes.toBase64()))
                .toUtf8();
        x += 10;
    }
    svg += "</svg>";
    const QString path = dir.filePath(QStringLiteral("embedded.svg"));
    ASSERT_TRUE(writeBytes(path, svg));
    const QImage image = loadInWorker(path, {30, 10}).pixels.convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(30, 10));
    for (int at : {5, 15, 25}) {
        const QRgb p = image.pixel(at, 5);
        EXPECT_TRUE(qRed(p) > 240 && qGreen(p) < 16 && qBlue(p) < 16 && qAlpha(p) == 255)
            << at << ": " << std::hex << p;
    }
}

// Lines of text in other fonts than the one the worker drew before its lock-down, each in its
// own band of 40 rows: the worker opens their files from the system's fonts.
TEST_F(WorkerPool, AnSvgsTextShowsInTheWorkerInEachFontAsInThisProcess) {
    const char* fonts[][2] = {
        {"sans-serif", "normal"}, {"serif", "italic"}, {"monospace", "bold"}, {"serif", "bold"}};
    QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="240" height="160">)"
                     R"(<rect width="240" height="160" fill="white"/>)";
    int band = 0;
    for (const auto& [family, style] : fonts)
        svg +=
            QStringLiteral(R"(<text x="4" y="%1" font-size="28" font-family="%2" %3>WgQ%4</text>)")
                .arg(++band * 40 - 10)
                .arg(QLatin1String(family))
                .arg(QLatin1String(std::strcmp(style, "bold") == 0 ? "font-weight=\"bold\""
                                                                   : "font-style=\"italic\""))
                .arg(band)
                .toUtf8();
    svg += "</svg>";
    const QString path = dir.filePath(QStringLiteral("text.svg"));
    ASSERT_TRUE(writeBytes(path, svg));
    const Picture shown = loadInWorker(path, {240, 160});
    ASSERT_EQ(shown.pixels.size(), QSize(240, 160));
    Picture here = picture_loader::open(path);
    picture_loader::decode(here, {240, 160});
    EXPECT_EQ(shown.pixels.convertToFormat(QImage::Format_ARGB32),
              here.pixels.convertToFormat(QImage::Format_ARGB32));
    for (int b = 0; b < band; ++b) {
        int dark = 0;
        for (int y = b * 40; y < b * 40 + 40; ++y)
            for (int x = 0; x < 240; ++x)
                if (qGray(shown.pixels.pixel(x, y)) < 100) ++dark;
        EXPECT_GT(dark, 150) << fonts[b][0] << " " << fonts[b][1];
    }
}

// The worker may read the system's fonts, and no other file: not fontconfig's own settings, not
// the system's or the user's files. A font file itself it reads.
TEST_F(WorkerPool, AWorkerThatReadsFontsReadsNoOtherFile) {
    ASSERT_TRUE(QImageReader::supportedImageFormats().contains("qvhostile"))
        << "the test plugin is on QT_PLUGIN_PATH";
    const QString secret = dir.filePath(QStringLiteral("home/.ssh/id_secret"));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("home/.ssh")));
    ASSERT_TRUE(writeBytes(secret, "key material\n"));
    const QString font = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_TRUE(QFile::exists(font)) << "fonts-dejavu-core";
    const std::pair<QString, bool> files[] = {
        {secret, false},
        {QStringLiteral("/etc/passwd"), false},
        {QStringLiteral("/etc/fonts/fonts.conf"), false},
        {QStringLiteral("/usr/share/doc/fontconfig/copyright"), false},
        {font, true},
    };
    for (const auto& [target, readable] : files) {
        SCOPED_TRACE(target.toStdString());
        const QString file = dir.filePath(QStringLiteral("read.qvh"));
        ASSERT_TRUE(writeBytes(file, "QVHOSTILE read " + target.toUtf8()));
        EXPECT_EQ(errorOf([&] {
                      loadInWorker(file, {4, 4});
                  }),
                  readable ? 0 : err::kInvalidPicture);
    }
}

}  // namespace
}  // namespace quorvane
