// FitPicture with real controls and real files: the control sizes are those the fully decoded
// picture gives, the picture is decoded once and no larger than shown, an EXIF-turned photo is
// fitted upright, and a picture at its own size is decoded only as far as a screen shows it.
#include "viewer/fit_picture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <memory>

#include "pictures/worker_pool.h"
#include "platform/errors.h"
#include "platform/twips.h"
#include "support/modern_pictures.h"
#include "support/test_pictures.h"

namespace quorvane {
namespace {

using testing::makeTestImage;
using testing::meanDifference;
using testing::referencePixels;
using testing::writePicture;

constexpr double kSamePicture = 6.0;

struct Box {
    const char* name;
    double BW, BH;                // the fit box
    int imageWidth, imageHeight;  // Image1's design size in twips
    int boxWidth, boxHeight;      // Picture1's design size in twips
};
const Box kMain{"main", 5055, 3495, 5055, 3495, 375, 855};
const Box kFullView{"full view", 15250, 8500, 12615, 8415, 615, 255};

// A window's Picture1 and Image1 at their design values.
struct Controls {
    explicit Controls(const Box& box) : window(std::make_unique<QWidget>()) {
        P = new PictureBox(window.get());
        P->resize(twipsToPixels(box.boxWidth), twipsToPixels(box.boxHeight));
        P->hide();
        I = new ImageControl(window.get());
        I->setSizeTwips(box.imageWidth, box.imageHeight);
    }
    std::unique_ptr<QWidget> window;
    PictureBox* P;
    ImageControl* I;
};

// Bytes this process has read from files so far.
qint64 bytesRead() {
    QFile io("/proc/self/io");
    if (!io.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
    return -1;
}

QSize fullyDecodedSize(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const int previous = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(0);
    const QSize size = reader.read().size();
    QImageReader::setAllocationLimit(previous);
    return size;
}

class FitPictureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        const struct {
            const char* name;
            QSize size;
        } made[] = {{"640x480.jpg", {640, 480}},     {"480x640.jpg", {480, 640}},
                    {"4000x3000.jpg", {4000, 3000}}, {"3000x2000.jpg", {3000, 2000}},
                    {"6000x1500.jpg", {6000, 1500}}, {"300x100.png", {300, 100}}};
        for (const auto& m : made)
            writePicture(path(m.name), makeTestImage(m.size),
                         QFileInfo(m.name).suffix() == "png" ? "png" : "jpg");
        // Photos stored sideways, shown upright through their EXIF orientation.
        testing::writeExifJpeg(path("portrait-6.jpg"), makeTestImage({1200, 1800}), 6);
        testing::writeExifJpeg(path("landscape-8.jpg"), makeTestImage({1800, 1200}), 8);
    }
    static void TearDownTestSuite() { delete dir; }
    static QString path(const QString& name) { return dir->filePath(name); }
    static inline QTemporaryDir* dir = nullptr;
};

TEST_F(FitPictureTest, ControlSizesAreThoseTheFullyDecodedPictureGives) {
    const QStringList files = {path("640x480.jpg"),    path("480x640.jpg"),
                               path("4000x3000.jpg"),  path("3000x2000.jpg"),
                               path("6000x1500.jpg"),  path("300x100.png"),
                               path("portrait-6.jpg"), path("landscape-8.jpg")};
    for (const Box* box : {&kMain, &kFullView})
        for (const QString& file : files)
            for (bool afterAnother : {false, true}) {
                SCOPED_TRACE(file.toStdString() + " in the " + box->name + " box" +
                             (afterAnother ? " after another picture" : ""));
                Controls c(*box);
                if (afterAnother) FitPicture(path("480x640.jpg"), *c.P, *c.I, box->BW, box->BH);
                const QSize before = c.I->size();
                const bool stretchBefore = c.I->Stretch();

                FitPicture(file, *c.P, *c.I, box->BW, box->BH);

                const QSize full = fullyDecodedSize(file);
                const QSize outer = PictureBox::outerSizeFor(full);
                EXPECT_EQ(c.P->size(), outer);
                EXPECT_EQ(c.I->size(),
                          fitImageSize(outer, before, stretchBefore, full, box->BW, box->BH));
                EXPECT_TRUE(c.I->Stretch());
                EXPECT_FALSE(c.P->isVisible());
            }
}

// HEIC, AVIF and JPEG XL, which Qt does not read, landscape, portrait and turned by their own
// transform: fitted upright, with the control sizes their header's upright size gives.
TEST_F(FitPictureTest, ModernFormatsAreFittedUprightByTheirHeaderSize) {
    const struct {
        const char* name;
        const char* format;
        QSize source;
        bool turned;
    } made[] = {
        {"heic-landscape", "heic", {400, 300}, false}, {"heic-portrait", "heic", {300, 400}, false},
        {"avif-portrait", "avif", {300, 400}, false},  {"avif-turned", "avif", {400, 300}, true},
        {"jxl-landscape", "jxl", {400, 300}, false},   {"jxl-turned", "jxl", {400, 300}, true},
    };
    for (const auto& m : made) {
        const testing::ModernPicture picture = testing::makeModernPicture(
            dir->path(), m.name, m.format, makeTestImage(m.source), m.turned);
        ASSERT_FALSE(picture.path.isEmpty()) << m.name << ": the encoder failed";
        const QSize upright = picture.expected.size();
        for (const Box* box : {&kMain, &kFullView}) {
            SCOPED_TRACE(std::string(m.name) + " in the " + box->name + " box");
            Controls c(*box);
            const QSize before = c.I->size();
            FitPicture(picture.path, *c.P, *c.I, box->BW, box->BH);
            const QSize outer = PictureBox::outerSizeFor(upright);
            EXPECT_EQ(c.P->size(), outer);
            EXPECT_EQ(c.I->size(), fitImageSize(outer, before, false, upright, box->BW, box->BH));
            // Upright: the shown pixels are the expected picture, not a turned one.
            const QImage shown = c.I->picture().pixels;
            EXPECT_LE(
                meanDifference(shown, picture.expected.scaled(shown.size(), Qt::IgnoreAspectRatio,
                                                              Qt::SmoothTransformation)),
                kSamePicture);
        }
    }
}

TEST_F(FitPictureTest, KnownPicturesGetTheirKnownSizes) {
    const struct {
        const char* file;
        const Box* box;
        int width, height;  // twips
    } cases[] = {
        {"640x480.jpg", &kMain, 4650, 3495},
        {"480x640.jpg", &kMain, 2625, 3495},
        {"640x480.jpg", &kFullView, 11325, 8505},  // the box height snaps to whole pixels
        {"6000x1500.jpg", &kMain, 90000, 22500},   // wide, first picture: its own size
    };
    for (const auto& c : cases) {
        Controls controls(*c.box);
        FitPicture(path(c.file), *controls.P, *controls.I, c.box->BW, c.box->BH);
        EXPECT_EQ(widthTwips(controls.I), c.width) << c.file << " in " << c.box->name;
        EXPECT_EQ(heightTwips(controls.I), c.height) << c.file << " in " << c.box->name;
    }
}

TEST_F(FitPictureTest, LargePictureIsDecodedOnceAndNoLargerThanShown) {
    // The loader sets Qt's allocation limit to the scaled image for each read, so a decoder that
    // allocated the full 4000 x 3000 frame would fail the fit rather than pass it.
    // The bytes are counted in this process: the loader runs here for this test, not in a
    // decoding worker.
    const QString file = path("4000x3000.jpg");
    Controls c(kMain);
    worker_pool::setInProcess(true);
    const qint64 before = bytesRead();
    FitPicture(file, *c.P, *c.I, kMain.BW, kMain.BH);
    const qint64 read = bytesRead() - before;
    worker_pool::setInProcess(false);

    EXPECT_LT(read, QFileInfo(file).size() * 3 / 2) << "the file was read more than once";
    const Picture& shown = c.I->picture();
    EXPECT_EQ(shown.pixels.size(), c.I->size() * c.I->devicePixelRatioF());
    EXPECT_LT(meanDifference(shown.pixels, referencePixels(file, c.I->size())), kSamePicture);
    // Painting shows those pixels as they are.
    c.window->show();
    EXPECT_LT(meanDifference(c.I->grab().toImage(), shown.pixels), 1.0);
}

TEST_F(FitPictureTest, PortraitPhotoStoredSidewaysIsFittedUpright) {
    const QString file = path("portrait-6.jpg");
    Controls c(kMain);
    FitPicture(file, *c.P, *c.I, kMain.BW, kMain.BH);
    EXPECT_EQ(c.I->size(), QSize(155, 232));  // 1200 x 1800 upright, fitted to the box height
    EXPECT_LT(meanDifference(c.I->picture().pixels, referencePixels(file, c.I->size())),
              kSamePicture);
    EXPECT_LT(meanDifference(c.I->picture().pixels, makeTestImage({1200, 1800})
                                                        .scaled(c.I->size(), Qt::IgnoreAspectRatio,
                                                                Qt::SmoothTransformation)),
              kSamePicture)
        << "not the upright picture";
}

TEST_F(FitPictureTest, WidePictureAtItsOwnSizeIsDecodedOnlyAsFarAsAScreenShows) {
    const QString file = path("6000x1500.jpg");
    Controls c(kMain);
    FitPicture(file, *c.P, *c.I, kMain.BW, kMain.BH);

    EXPECT_EQ(c.I->size(), QSize(6000, 1500));
    const Picture& shown = c.I->picture();
    const QSize screen = c.I->visibleLimit();
    EXPECT_EQ(shown.region, QRect(QPoint(), screen.boundedTo(QSize(6000, 1500))));
    EXPECT_EQ(shown.pixels.size(), shown.region.size());
    c.window->show();
    const QRect corner(0, 0, 300, 200);
    EXPECT_LT(
        meanDifference(c.I->grab(corner).toImage(), referencePixels(file, corner.size(), corner)),
        kSamePicture);
}

TEST_F(FitPictureTest, FailureLeavesBothControlsAsTheyWere) {
    Controls c(kMain);
    FitPicture(path("640x480.jpg"), *c.P, *c.I, kMain.BW, kMain.BH);
    const QSize imageSize = c.I->size(), boxSize = c.P->size();
    const QImage pixels = c.I->picture().pixels;

    testing::writeBytes(path("text.jpg"), "kein Bild");
    for (const auto& [file, number] : {std::pair{path("missing.jpg"), err::kFileNotFound},
                                       std::pair{path("text.jpg"), err::kInvalidPicture}}) {
        try {
            FitPicture(file, *c.P, *c.I, kMain.BW, kMain.BH);
            ADD_FAILURE() << "no failure for " << qPrintable(file);
        } catch (const VbError& error) {
            EXPECT_EQ(error.number(), number);
        }
        EXPECT_EQ(c.I->size(), imageSize);
        EXPECT_EQ(c.P->size(), boxSize);
        EXPECT_EQ(c.I->picture().pixels, pixels);
    }
}

}  // namespace
}  // namespace quorvane
