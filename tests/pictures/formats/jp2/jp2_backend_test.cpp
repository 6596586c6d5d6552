// The JPEG 2000 backend on files encoded here with OpenJPEG and opj_compress: which files it
// takes, exact lossless decodes of JP2 files and codestreams, reduced-resolution areas against the
// full decode area-averaged, colours (grey, alpha, deep and signed samples, subsampled YCbCr, an
// embedded ICC profile), truncated and corrupt files, and the working memory a header claims.
#include <gtest/gtest.h>
#include <openjpeg.h>

#include <QBuffer>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <functional>

#include "pictures/backend_checks.h"
#include "pictures/core/backends.h"
#include "pictures/core/limits.h"
#include "pictures/picture_loader.h"
#include "platform/errors.h"
#include "support/icc_profiles.h"

namespace quorvane::pictures {
namespace {

using namespace testing;
using namespace quorvane::testing;

// One component to encode: its samples as a function of its own sample position.
struct Component {
    // Called with the component's own column and row, not picture coordinates, so a component at
    // half size is asked for half as many of each. The value goes to OpenJPEG unclamped and has to
    // fit `precision` and `isSigned`.
    std::function<int(int x, int y)> sample;
    int precision = 8;
    bool isSigned = false;
    // Steps on the reference grid between samples: 2 and 2 give one sample for each 2 x 2 pixels.
    int dx = 1, dy = 1;
    bool alpha = false;
};

// The tests fill this by position, as in `{true, 3, OPJ_CLRSPC_SRGB, {}, 4}`, so the order of the
// fields is part of its use.
struct Encoding {
    bool codestream = false;
    // One more than the number of wavelet halvings: 6 takes a width of 1024 down to 32, and 1
    // leaves no smaller level to decode from.
    int resolutions = 6;
    OPJ_COLOR_SPACE colours = OPJ_CLRSPC_SRGB;
    // When not empty, `encode` passes its result through `withProfile`, which walks JP2 boxes, so
    // it belongs with `codestream` false.
    QByteArray icc;
    int blockSide = 64;
};

// The bytes OpenJPEG writes, kept in memory.
struct Written {
    QByteArray bytes;
    // The place of the next write. After a skip or a seek it need not be the end of `bytes`.
    qint64 at = 0;
};

// The three callbacks share the `Written` that `encode` sets as the stream's user data. Returning
// the full size tells OpenJPEG that everything was taken.
OPJ_SIZE_T writeBytes(void* buffer, OPJ_SIZE_T size, void* data) {
    auto* out = static_cast<Written*>(data);
    // The array grows only when the write passes its end. OpenJPEG seeks back to fill in box
    // lengths it learns late, and such a write must replace bytes in place and keep what follows
    // them.
    if (out->bytes.size() < out->at + qint64(size)) out->bytes.resize(out->at + qint64(size));
    std::memcpy(out->bytes.data() + out->at, buffer, size);
    out->at += qint64(size);
    return size;
}
// Moves the position without touching the bytes; a later write beyond the end makes the array long
// enough.
OPJ_OFF_T skipBytes(OPJ_OFF_T size, void* data) {
    static_cast<Written*>(data)->at += size;
    return size;
}
// The position is absolute, counted from the start of the output, where `skipBytes` takes a
// relative one.
OPJ_BOOL seekBytes(OPJ_OFF_T at, void* data) {
    static_cast<Written*>(data)->at = at;
    return OPJ_TRUE;
}

// A JP2 box: a big-endian length that counts its own eight bytes of length and type, then the
// type, then the payload. A payload of 12 bytes gives 20, written 00 00 00 14.
QByteArray box(const char* type, const QByteArray& payload) {
    const quint32 length = quint32(payload.size() + 8);
    QByteArray out;
    for (int shift = 24; shift >= 0; shift -= 8) out += char(length >> shift);
    return out + type + payload;
}

// Reads the big-endian length that `box` writes. Four bytes must remain at `at`. The cast to
// `quint8` keeps bytes above 0x7F from being sign-extended over the higher ones.
quint32 lengthAt(const QByteArray& bytes, qsizetype at) {
    quint32 length = 0;
    for (int i = 0; i < 4; ++i) length = length << 8 | quint8(bytes[at + i]);
    return length;
}

// The JP2 file with its colour box replaced by one that carries the ICC profile (OpenJPEG 2.5.0
// cannot write one itself).
QByteArray withProfile(const QByteArray& jp2, const QByteArray& icc) {
    QByteArray out;
    // Walks the top-level boxes, which needs plain 32-bit lengths of at least 8: the special
    // values 0 (to the end of the file) and 1 (a longer length follows) are not interpreted.
    for (qsizetype at = 0; at + 8 <= jp2.size();) {
        const qsizetype length = lengthAt(jp2, at);
        if (jp2.mid(at + 4, 4) != "jp2h") {
            out += jp2.mid(at, length);
        } else {
            QByteArray header;
            // `jp2h` is a box of boxes, so its payload is walked in the same way, starting past
            // its own eight bytes.
            for (qsizetype in = at + 8; in + 8 <= at + length;) {
                const qsizetype inner = lengthAt(jp2, in);
                // Method 2 stands for an embedded ICC profile; the precedence and approximation
                // bytes after it are 0. The `_qba` literal keeps those two zero bytes, which a
                // plain C string would end at.
                header += jp2.mid(in + 4, 4) == "colr" ? box("colr", "\x02\0\0"_qba + icc)
                                                       : jp2.mid(in, inner);
                in += inner;
            }
            // Built anew instead of patched, because the profile changes the length that `jp2h`
            // has to state.
            out += box("jp2h", header);
        }
        // Steps by the length in the source file, not by that of the rebuilt box.
        at += length;
    }
    return out;
}

// A lossless JPEG 2000 file of the components, the picture `size` pixels on the reference grid.
QByteArray encode(QSize size, const std::vector<Component>& components, const Encoding& how = {}) {
    std::vector<opj_image_cmptparm_t> parameters(components.size());
    for (size_t c = 0; c < components.size(); ++c) {
        opj_image_cmptparm_t& p = parameters[c];
        std::memset(&p, 0, sizeof p);
        p.dx = OPJ_UINT32(components[c].dx);
        p.dy = OPJ_UINT32(components[c].dy);
        // Rounded up, so that an odd last column or row still has a sample: a width of 5 at `dx` 2
        // gives (5 + 1) / 2 = 3 samples.
        p.w = OPJ_UINT32((size.width() + p.dx - 1) / p.dx);
        p.h = OPJ_UINT32((size.height() + p.dy - 1) / p.dy);
        p.prec = OPJ_UINT32(components[c].precision);
        p.sgnd = components[c].isSigned ? 1 : 0;
    }
    opj_image_t* image =
        opj_image_create(OPJ_UINT32(components.size()), parameters.data(), how.colours);
    // The encoder takes the picture's size from the grid's extent, which `opj_image_create` does
    // not work out from the components.
    image->x1 = OPJ_UINT32(size.width());
    image->y1 = OPJ_UINT32(size.height());
    bool subsampled = false;
    for (size_t c = 0; c < components.size(); ++c) {
        opj_image_comp_t& comp = image->comps[c];
        // In a JP2 this mark makes OpenJPEG write the channel definition box, the one
        // `withPremultipliedOpacity` edits. A bare codestream has no such box, so there the mark
        // is lost.
        comp.alpha = components[c].alpha ? 1 : 0;
        subsampled = subsampled || comp.dx != 1 || comp.dy != 1;
        for (OPJ_UINT32 y = 0; y < comp.h; ++y)
            for (OPJ_UINT32 x = 0; x < comp.w; ++x)
                comp.data[y * comp.w + x] = components[c].sample(int(x), int(y));
    }
    opj_cparameters_t p;
    opj_set_default_encoder_parameters(&p);
    p.tcp_numlayers = 1;
    // A rate of 0 for the single layer means that nothing is discarded. With the reversible
    // wavelet, which is the default, the file is lossless, and the tests that expect a difference
    // of 0 rest on that.
    p.tcp_rates[0] = 0;
    p.cp_disto_alloc = 1;
    p.numresolution = how.resolutions;
    p.cblockw_init = p.cblockh_init = how.blockSide;
    // The colour transform mixes the first three components sample by sample, so they must be of
    // one size. sYCC is luma and chroma already and is left as it is.
    p.tcp_mct = components.size() >= 3 && !subsampled && how.colours != OPJ_CLRSPC_SYCC ? 1 : 0;
    opj_codec_t* codec = opj_create_compress(how.codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
    Written out;
    opj_stream_t* stream = opj_stream_create(1 << 16, OPJ_FALSE);
    // No function to free the user data is given, since `out` is a local here. It has to outlive
    // the stream, which is destroyed below before `out` is read.
    opj_stream_set_user_data(stream, &out, nullptr);
    opj_stream_set_write_function(stream, writeBytes);
    opj_stream_set_skip_function(stream, skipBytes);
    opj_stream_set_seek_function(stream, seekBytes);
    // The steps have to run in this order, and `&&` stops at the first that fails. The three
    // objects are released below either way.
    const bool ok = opj_setup_encoder(codec, &p, image) &&
                    opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
                    opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    // A failed encoding gives an empty array. Tests assert that theirs is not empty, so a fault in
    // making the file is not taken for one in decoding it.
    if (!ok) return {};
    return how.icc.isEmpty() ? out.bytes : withProfile(out.bytes, how.icc);
}

// The image is captured by value, so the function stays usable after the caller's image is gone.
// `shift` picks the byte of the ARGB pixel: 0xFF336699 at shift 8 gives 0x66, the green.
std::function<int(int, int)> channelOf(const QImage& image, int shift) {
    return [image, shift](int x, int y) { return int((image.pixel(x, y) >> shift) & 0xFF); };
}

// The image's red, green and blue (and alpha) as 8-bit components.
std::vector<Component> rgbOf(const QImage& image, bool alpha = false) {
    std::vector<Component> components{
        {channelOf(image, 16)}, {channelOf(image, 8)}, {channelOf(image, 0)}};
    if (alpha) components.push_back({channelOf(image, 24), 8, false, 1, 1, true});
    return components;
}

// The null defaults ask for the whole picture at its own size.
QImage decodeWhole(const QByteArray& bytes, QSize out = {}, QRect clip = {}) {
    return decodeBytes(jp2Backend(), bytes, out, clip);
}

// The file through the loader, as the windows show it: colours converted to sRGB.
int loaderError(const QByteArray& bytes, QImage* pixels = nullptr) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return errorOf([&] {
        Picture picture = picture_loader::open(buffer, QStringLiteral("picture.jp2"));
        picture_loader::decodeRegion(picture, buffer, QRect(), QSize());
        // Set last, after opening and decoding have succeeded, so a caller that gets an error
        // finds its image as it was.
        if (pixels) *pixels = picture.pixels;
    });
}

TEST(Jp2BackendTest, TakesJp2FilesAndCodestreamsAndLeavesOtherBrandsAndBoxes) {
    // The length is given because the bytes start with zeros, where a C string would end at once.
    const QByteArray signature("\0\0\0\x0CjP  \r\n\x87\n", 12);
    // An `ftyp` payload is the brand, four bytes of version, then the compatible brands. The two
    // jpx rows differ in whether that list names `jp2 `. In the row beyond the box the same four
    // bytes come after its stated 16, so a search that ignored the box's length would wrongly take
    // it.
    const struct {
        const char* name;
        QByteArray head;
        bool taken;
    } cases[] = {
        {"jp2", signature + box("ftyp", "jp2 \0\0\0\0jp2 "_qba), true},
        {"jpx compatible with jp2", signature + box("ftyp", "jpx \0\0\0\0jpx jp2 "_qba), true},
        {"jpx alone", signature + box("ftyp", "jpx \0\0\0\0jpx "_qba), false},
        {"motion jp2", signature + box("ftyp", "mjp2\0\0\0\0mjp2"_qba), false},
        {"jp2 beyond the ftyp box", signature + box("ftyp", "jpx \0\0\0\0"_qba) + "jp2 ", false},
        {"codestream", QByteArray("\xFF\x4F\xFF\x51\x00\x2F", 6), true},
        {"JPEG", QByteArray("\xFF\xD8\xFF\xE0", 4), false},
        {"JPEG XL box", QByteArray("\0\0\0\x0CJXL \r\n\x87\n", 12) + box("ftyp", "jxl "), false},
        {"signature cut short", signature.left(10), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(jp2Backend().recognises(c.head), c.taken);
    }
    const QList<QByteArray> types = jp2Backend().mimeTypes();
    EXPECT_TRUE(types.contains("image/jp2") && types.contains("image/x-jp2-codestream"));
    const QStringList masks = jp2Backend().fileMasks();
    for (const char* mask : {"*.jp2", "*.j2k", "*.jpf", "*.jpx", "*.j2c", "*.jpc"})
        EXPECT_TRUE(masks.contains(QString::fromLatin1(mask))) << mask;
}

TEST(Jp2BackendTest, LosslessFilesDecodeExactlyWholeAndClippedAtOddCorners) {
    // Both sides are odd, so the wavelet's halves are uneven and must round the right way: 203
    // goes to 102, 51, 26, 13 and 7.
    const QImage source = photoLike(QSize(203, 151));
    const struct {
        const char* name;
        Encoding how;
    } cases[] = {{"jp2", {}}, {"codestream", {true}}, {"few levels", {false, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = encode(source.size(), rgbOf(source), c.how);
        ASSERT_FALSE(bytes.isEmpty());
        EXPECT_EQ(headerOf(jp2Backend(), bytes).stored, source.size());
        const QImage whole = decodeWhole(bytes);
        EXPECT_EQ(whole.format(), QImage::Format_RGB32);
        EXPECT_EQ(maxDifference(whole, source), 0);
        // Reaches to column 137 and row 95, inside the picture, so `source.copy` adds no padding
        // of its own.
        const QRect clip(37, 19, 101, 77);
        EXPECT_EQ(maxDifference(decodeWhole(bytes, {}, clip), source.copy(clip)), 0);
    }
}

// A fit and a zoomed area drop resolution levels: what they show is the full decode of that
// area averaged down, within a little of the wavelet's own low-pass.
TEST(Jp2BackendTest, ReducedResolutionAreasAreTheFullDecodeAreaAveraged) {
    const QImage source = photoLike(QSize(1024, 768));
    const QByteArray bytes = encode(source.size(), rgbOf(source));
    ASSERT_FALSE(bytes.isEmpty());
    // The reference is the backend's own full decode, so that only the scaling is measured.
    const QImage full = decodeWhole(bytes);
    // Further levels down, the wavelet's low-pass reaches further than the area's box.
    const struct {
        QRect clip;
        QSize out;
        // The bound loosens with the levels dropped. For 1024 down to 200 wide, two halvings leave
        // 256, still enough, while a third would leave 128. For 333 only one fits, leaving 512 to
        // be averaged down.
        double rms;
    } cases[] = {
        {QRect(0, 0, 1024, 768), QSize(200, 150), 3.0},    // a fit, 2 levels dropped
        {QRect(0, 0, 1024, 768), QSize(333, 250), 2.5},    // between levels
        {QRect(301, 177, 517, 389), QSize(129, 97), 3.5},  // an odd area, 2 levels
        {QRect(5, 3, 999, 763), QSize(31, 23), 9.0},       // 5 levels
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1,%2 %3x%4 at %5x%6")
                         .arg(c.clip.x())
                         .arg(c.clip.y())
                         .arg(c.clip.width())
                         .arg(c.clip.height())
                         .arg(c.out.width())
                         .arg(c.out.height())
                         .toStdString());
        const QImage scaled = decodeWhole(bytes, c.out, c.clip);
        // An assertion that ends the test, since the comparison below needs both images to
        // describe the same output grid.
        ASSERT_EQ(scaled.size(), c.out);
        EXPECT_LT(rmsFromAreaAverage(scaled, full.copy(c.clip)), c.rms);
    }
}

TEST(Jp2BackendTest, ComponentsOfEveryKindMakeTheirColours) {
    const QSize size(64, 48);
    // Runs up to 63 * 4 + 47 * 2 = 346 and wraps at 256, so the samples stay within 8 bits and the
    // picture has sharp edges as well as ramps.
    auto level = [](int x, int y) { return (x * 4 + y * 2) % 256; };
    auto red = [](int x, int) { return x * 4 % 256; };
    auto blue = [](int, int y) { return y * 5 % 256; };
    // Opaque pixels alternate with a ramp that starts at 0, so neighbours differ strongly in
    // opacity and some are wholly transparent.
    auto opacity = [](int x, int y) { return (x + y) % 2 ? 255 : x * 4 % 256; };
    // Without an opacity function `a` is empty and tests false: the image then has no alpha
    // channel, which the check of `hasAlphaChannel` below relies on.
    auto greyOf = [&](std::function<int(int, int)> v, std::function<int(int, int)> a = {}) {
        QImage image(size, a ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, qRgba(v(x, y), v(x, y), v(x, y), a ? a(x, y) : 255));
        return image;
    };
    QImage rgba(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            rgba.setPixel(x, y, qRgba(red(x, y), level(x, y), blue(x, y), opacity(x, y)));
    // YCbCr of flat colours in 8 x 8 blocks, so that chroma at half size loses nothing.
    QImage blocks(size, QImage::Format_RGB32);
    std::vector<int> luma, cb, cr;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            // Red runs from 20 to 230, green from 200 down to 75, and blue is 0, 90 or 180, so no
            // channel has to be clipped.
            const int r = (x / 8) * 30 + 20, g = 200 - (y / 8) * 25, b = ((x / 8 + y / 8) % 3) * 90;
            blocks.setPixel(x, y, qRgb(r, g, b));
        }
    auto ycc = [&](int which) {
        return [blocks, which](int x, int y) {
            const QRgb p = blocks.pixel(std::min(x, 63), std::min(y, 47));
            const double r = qRed(p), g = qGreen(p), b = qBlue(p);
            // The full-range YCbCr equations, with chroma centred on 128. The first block, 20,
            // 200, 0, has luma 123.4, Cb 58.4 and Cr 54.3, stored as 123, 58 and 54.
            const double v[] = {0.299 * r + 0.587 * g + 0.114 * b,
                                128 - 0.168736 * r - 0.331264 * g + 0.5 * b,
                                128 + 0.5 * r - 0.418688 * g - 0.081312 * b};
            return int(std::lround(std::clamp(v[which], 0.0, 255.0)));
        };
    };
    // Takes every second sample each way. An 8 x 8 block of one colour becomes 4 x 4 equal
    // samples, so no chroma sample mixes two colours.
    auto half = [](std::function<int(int, int)> f) {
        return [f](int x, int y) { return f(x * 2, y * 2); };
    };
    const struct {
        const char* name;
        std::vector<Component> components;
        Encoding how;
        QImage expected;
        // Zero wherever the samples hold the colours exactly; 3 for YCbCr, which is rounded to
        // whole numbers on the way there and back. The deep samples must come back exactly too:
        // level 100 is stored in 12 bits as 100 * 4095 / 255 = 1605, which scales back to 99.9 and
        // has to end as 100, not 99. The signed one is stored as -28 and needs its 128 added
        // again.
        int tolerance;
    } cases[] = {
        {"grey", {{level}}, {false, 6, OPJ_CLRSPC_GRAY}, greyOf(level), 0},
        {"grey and alpha",
         {{level}, {opacity, 8, false, 1, 1, true}},
         {false, 6, OPJ_CLRSPC_GRAY},
         greyOf(level, opacity),
         0},
        {"rgb and alpha", rgbOf(rgba, true), {}, rgba, 0},
        {"rgb and alpha in a codestream", rgbOf(rgba, true), {true}, rgba, 0},
        {"12-bit grey",
         {{[&](int x, int y) { return level(x, y) * 4095 / 255; }, 12}},
         {false, 6, OPJ_CLRSPC_GRAY},
         greyOf(level),
         0},
        {"16-bit grey",
         {{[&](int x, int y) { return level(x, y) * 257; }, 16}},
         {false, 6, OPJ_CLRSPC_GRAY},
         greyOf(level),
         0},
        {"signed grey",
         {{[&](int x, int y) { return level(x, y) - 128; }, 8, true}},
         {false, 6, OPJ_CLRSPC_GRAY},
         greyOf(level),
         0},
        {"sYCC with chroma at half size",
         {{ycc(0)}, {half(ycc(1)), 8, false, 2, 2}, {half(ycc(2)), 8, false, 2, 2}},
         {false, 6, OPJ_CLRSPC_SYCC},
         blocks,
         3},
        {"codestream with chroma at half size",
         {{ycc(0)}, {half(ycc(1)), 8, false, 2, 2}, {half(ycc(2)), 8, false, 2, 2}},
         {true, 6, OPJ_CLRSPC_UNSPECIFIED},
         blocks,
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = encode(size, c.components, c.how);
        ASSERT_FALSE(bytes.isEmpty());
        const QImage decoded = decodeWhole(bytes);
        // Checked apart from the pixels: an opaque picture with a needless alpha channel would
        // show no difference in them.
        EXPECT_EQ(decoded.hasAlphaChannel(), c.expected.hasAlphaChannel());
        // Compared premultiplied, so that the colour of a wholly transparent pixel, which nobody
        // sees, does not count.
        EXPECT_LE(maxDifference(premultiplied(decoded), premultiplied(c.expected)), c.tolerance);
    }
}

// The JP2 file with its opacity marked premultiplied in the channel definition box.
QByteArray withPremultipliedOpacity(QByteArray jp2) {
    // Finds the box's type, not its start: the payload begins four bytes on. The local name hides
    // the function `box` here.
    const qsizetype box = jp2.indexOf("cdef");
    // Without the box there is nothing to mark. The empty result fails the caller's assertion, so
    // the test cannot pass on an unmarked file.
    if (box < 0) return {};
    const int channels = quint8(jp2[box + 4]) << 8 | quint8(jp2[box + 5]);
    for (int i = 0; i < channels; ++i) {
        // After the 16-bit count come entries of six bytes: channel, type and association, two
        // bytes each. The type of entry 3 is thus at 6 + 18 + 2 = 26 bytes from the box's type.
        const qsizetype type = box + 6 + 6 * i + 2;
        // Type 1 is opacity and 2 premultiplied opacity. One byte is replaced by another, so no
        // box length changes.
        if (jp2[type] == 0 && jp2[type + 1] == 1) jp2[type + 1] = 2;
    }
    return jp2;
}

// A channel definition can say the colours are premultiplied already: they are taken as they
// are, not multiplied by the opacity once more.
TEST(Jp2BackendTest, PremultipliedOpacityIsNotAppliedTwice) {
    QImage premultipliedRgba(QSize(48, 32), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < premultipliedRgba.height(); ++y)
        for (int x = 0; x < premultipliedRgba.width(); ++x) {
            const int a = (x * 5 + y * 3) % 256;
            // Each colour is scaled by the opacity first, as the format requires: at x = 20, y = 0
            // the opacity is 100, red 100 * 100 / 255 = 39 and blue 78.
            premultipliedRgba.setPixel(
                x, y, qRgba(x * 5 % 256 * a / 255, y * 8 % 256 * a / 255, 200 * a / 255, a));
        }
    // The stored samples are the premultiplied values themselves.
    QImage stored = premultipliedRgba.copy();
    // Relabels the same bytes. A conversion to ARGB32 would divide the colours by the opacity, and
    // the file would no longer hold premultiplied samples.
    ASSERT_TRUE(stored.reinterpretAsFormat(QImage::Format_ARGB32));
    const QByteArray bytes = withPremultipliedOpacity(encode(stored.size(), rgbOf(stored, true)));
    ASSERT_FALSE(bytes.isEmpty());
    const QImage decoded = decodeWhole(bytes);
    ASSERT_EQ(decoded.format(), QImage::Format_ARGB32_Premultiplied);
    // Multiplying once more would show: a red of 39 at opacity 100 would come out as 15.
    EXPECT_EQ(maxDifference(decoded, premultipliedRgba), 0);
}

TEST(Jp2BackendTest, EmbeddedProfileTravelsWithTheHeaderAndTheLoaderConvertsThroughIt) {
    const QImage source = photoLike(QSize(96, 64));
    const QByteArray profile = adobeRgbProfile();
    // The file holds the numbers the profile's colour space gives to the scene, so only a decode
    // that converts through the profile gets back to `source`.
    const QImage stored = convertedFromSrgb(source, profile);
    const QByteArray bytes =
        encode(stored.size(), rgbOf(stored), {false, 6, OPJ_CLRSPC_SRGB, profile});
    ASSERT_FALSE(bytes.isEmpty());
    // The profile alone, byte for byte, without the three bytes that precede it in the colour box.
    EXPECT_EQ(headerOf(jp2Backend(), bytes).iccProfile, profile);
    QImage shown;
    ASSERT_EQ(loaderError(bytes, &shown), 0);
    EXPECT_LT(rmsColourDifference(shown, source), 2.0);
    EXPECT_GT(rmsColourDifference(stored, source), 10.0);  // the profile makes a difference
}

TEST(Jp2BackendTest, TruncatedAndCorruptFilesGive481OrAPictureAndNeverCrash) {
    const QImage source = photoLike(QSize(160, 120));
    const QByteArray jp2 = encode(source.size(), rgbOf(source));
    const QByteArray j2k = encode(source.size(), rgbOf(source), {true});
    ASSERT_FALSE(jp2.isEmpty());
    ASSERT_FALSE(j2k.isEmpty());
    // Takes the bytes by value, so the good file stays whole for the other cases. A range that
    // passes the end is cut short there.
    auto overwritten = [](QByteArray bytes, qsizetype from, qsizetype count, char with) {
        for (qsizetype i = from; i < from + count && i < bytes.size(); ++i) bytes[i] = with;
        return bytes;
    };
    // In a codestream the width is at offset 8 and the height at 12. Zeroing eight bytes from
    // offset 6 therefore clears the whole width but only the upper half of the height.
    const struct {
        const char* name;
        QByteArray bytes;
        bool refused;  // always refused; otherwise either refused or a whole picture
    } cases[] = {
        {"jp2 header only", jp2.left(120), true},
        {"jp2 cut in half", jp2.left(jp2.size() / 2), true},
        {"jp2 without its last bytes", jp2.left(jp2.size() - 10), true},
        {"codestream cut in half", j2k.left(j2k.size() / 2), true},
        {"codestream's size zeroed", overwritten(j2k, 6, 8, '\0'), true},
        {"codestream's data overwritten", overwritten(j2k, j2k.size() / 3, 200, '\xFF'), false},
        {"jp2's data scrambled", overwritten(jp2, jp2.size() / 2, 300, '\x5A'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage shown;
        const int error = loaderError(c.bytes, &shown);
        if (c.refused) {
            EXPECT_EQ(error, err::kInvalidPicture);
        } else {
            // Wrong bytes in the coded data can still decode, to wrong pixels, so either outcome
            // is accepted and only the size of a picture is checked.
            EXPECT_TRUE(error == err::kInvalidPicture ||
                        (error == 0 && shown.size() == source.size()))
                << error;
        }
    }
}

// The header's sizes patched into a small codestream: a picture of `size` in one tile.
QByteArray claiming(QByteArray j2k, QSize size) {
    // Overwrites four bytes, big-endian: 16000 becomes 00 00 3E 80. The offsets count from the
    // start of a bare codestream and would hit other fields in a JP2 file.
    auto put = [&](int at, quint32 value) {
        for (int i = 0; i < 4; ++i) j2k[at + i] = char(value >> (24 - 8 * i));
    };
    put(8, quint32(size.width()));    // Xsiz
    put(12, quint32(size.height()));  // Ysiz
    // The tile grows with the picture. Tiles left at 64 x 64 would make the header claim 250 x 250
    // = 62,500 of them, a different case from the one tested.
    put(24, quint32(size.width()));   // XTsiz
    put(28, quint32(size.height()));  // YTsiz
    return j2k;
}

// A few hundred bytes can claim 16000 x 16000 pixels in code-blocks of 4 x 4, whose state alone
// would take gigabytes: the loader refuses them by the header, as it does not ordinary blocks.
TEST(Jp2BackendTest, HeaderClaimingMoreCodeBlocksThanTheWorkingMemoryIsRefused) {
    const QImage source = photoLike(QSize(64, 64));
    const QByteArray tiny = encode(source.size(), rgbOf(source), {true, 3, OPJ_CLRSPC_SRGB, {}, 4});
    const QByteArray ordinary = encode(source.size(), rgbOf(source), {true, 3});
    ASSERT_FALSE(tiny.isEmpty());
    ASSERT_FALSE(ordinary.isEmpty());
    // At 4 x 4 this makes about 4000 x 4000 = 16 million blocks for each of the three components;
    // at 64 x 64 it is about 62,500. The pixels claimed are the same, so the block size alone
    // decides.
    const QSize claimed(16000, 16000);
    const struct {
        const char* name;
        QByteArray bytes;
        bool refused;
    } cases[] = {{"4 x 4 blocks", claiming(tiny, claimed), true},
                 {"64 x 64 blocks", claiming(ordinary, claimed), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QBuffer buffer;
        buffer.setData(c.bytes);
        buffer.open(QIODevice::ReadOnly);
        const Header header = jp2Backend().readHeader(buffer);
        // Reading the header must succeed with the claimed size: the refusal comes from the
        // estimate of working memory, not from the parsing.
        ASSERT_EQ(header.stored, claimed);
        // `readHeader` has moved the buffer on, and the estimate is to start from the beginning of
        // the file.
        buffer.seek(0);
        EXPECT_EQ(jp2Backend().workingBytes(buffer, header) > limits::kMaxWorkingBytes, c.refused);
    }
    // The same claim through the loader: `open` alone has to fail, before any region is decoded.
    QBuffer buffer;
    buffer.setData(claiming(tiny, claimed));
    buffer.open(QIODevice::ReadOnly);
    EXPECT_EQ(errorOf([&] { picture_loader::open(buffer, QStringLiteral("claims.j2k")); }),
              err::kInvalidPicture);
}

// opj_compress's own files, from a PPM the test writes: a codestream and a JP2 of several tiles.
TEST(Jp2BackendTest, FilesOfTheCommandLineEncoderDecodeExactly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage source = photoLike(QSize(150, 100));
    // PPM stores 8-bit RGB without loss, so the encoder sees exactly the pixels of `source`.
    ASSERT_TRUE(source.save(dir.filePath("source.ppm"), "PPM"));
    const struct {
        const char* name;
        // No rate is given, so the encoder works without loss. Tiles of 64 x 64 cut 150 x 100 into
        // 3 x 2, the last column 22 wide and the last row 36 high; `-n 3` sets three resolutions.
        QStringList arguments;
    } cases[] = {{"plain.j2k", {}}, {"tiled.jp2", {"-t", "64,64", "-n", "3"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess encoder;
        encoder.start(QStringLiteral("opj_compress"),
                      QStringList{"-i", dir.filePath("source.ppm"), "-o", dir.filePath(c.name)} +
                          c.arguments);
        // Also false when the program cannot be started, so the test needs `opj_compress` on the
        // path.
        ASSERT_TRUE(encoder.waitForFinished(60000));
        ASSERT_EQ(encoder.exitCode(), 0) << encoder.readAllStandardError().toStdString();
        QFile file(dir.filePath(c.name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_EQ(maxDifference(decodeWhole(bytes), source), 0);
        // Columns 70 to 129 pass the tile edge at 128 and rows 50 to 89 the one at 64, so the area
        // is put together from four tiles.
        const QRect clip(70, 50, 60, 40);  // across tiles
        EXPECT_EQ(maxDifference(decodeWhole(bytes, {}, clip), source.copy(clip)), 0);
    }
}

}  // namespace
}  // namespace quorvane::pictures
