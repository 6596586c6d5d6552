/*
 * Recognises a picture file by its first bytes and finds the EXIF, XMP and IPTC blocks in it,
 * along with bit depth, frame count and duration where the format's reader looks for them.
 * findBlocks() picks the format and hands the bytes to one reader, which fills in the
 * MetadataBlocks. The blocks are mostly views into the caller's bytes, which must therefore
 * outlive the result; those of HEIF files are copied into the result, and the views point there.
 * Damaged or cut-off data ends a reader early, and what it found up to then is kept.
 */
#include "pictures/metadata/metadata_blocks.h"

#include <libheif/heif.h>
#include <webp/demux.h>

#include <cstdint>
#include <memory>

#include "pictures/formats/png/png_texts.h"

namespace quorvane::pictures {

namespace {

constexpr qsizetype kMaxUriBytes = 2047;
constexpr qsizetype kMaxMTimeBytes = 31;

// The caller makes sure that four bytes are there. Each byte goes through quint8 first, because a
// plain char may be signed and would spread its sign over the higher bits.
quint32 bigEndian32(QByteArrayView b, qsizetype at) {
    return quint32(quint8(b[at])) << 24 | quint32(quint8(b[at + 1])) << 16 |
           quint32(quint8(b[at + 2])) << 8 | quint8(b[at + 3]);
}
quint16 bigEndian16(QByteArrayView b, qsizetype at) {
    return quint16(quint8(b[at]) << 8 | quint8(b[at + 1]));
}

// An EXIF block as JPEG, WebP and PNG writers store it: with or without "Exif\0\0" before its
// TIFF header.
QByteArrayView withoutExifMark(QByteArrayView block) {
    if (block.startsWith(QByteArrayView("Exif\0\0", 6))) return block.sliced(6);
    return block;
}

void jpegBlocks(QByteArrayView f, MetadataBlocks& blocks) {
    static const QByteArrayView xmpMark("http://ns.adobe.com/xap/1.0/\0", 29);
    qsizetype at = 2;
    // Each round needs the marker's two bytes and the two of its length.
    while (at + 4 <= f.size()) {
        if (quint8(f[at]) != 0xFF) return;
        const quint8 marker = quint8(f[at + 1]);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return;  // end, or the scan: no more metadata
        const qsizetype length = bigEndian16(f, at + 2);
        // The length counts its own two bytes but not the marker. A length of 16 at offset 2 means
        // 14 bytes of body from offset 6, and the next marker at offset 18 + 2 = 20.
        if (length < 2 || at + 2 + length > f.size()) return;
        const QByteArrayView body = f.sliced(at + 4, length - 2);
        // EXIF and XMP share the APP1 marker, so the text at the start of the body tells them
        // apart, and the first of each kind wins. The EXIF mark is six bytes but only five are
        // compared; the minimum keeps a body of just those five from being cut past its end.
        if (marker == 0xE1 && body.startsWith(QByteArrayView("Exif\0", 5)) && blocks.exif.isEmpty())
            blocks.exif = body.sliced(std::min<qsizetype>(6, body.size()));
        else if (marker == 0xE1 && body.startsWith(xmpMark) && blocks.xmp.isEmpty())
            blocks.xmp = body.sliced(xmpMark.size());
        else if (marker == 0xED && blocks.iptc.isEmpty())
            blocks.iptc = body;  // Photoshop's resource block, searched for IPTC later
        else if ((marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                  marker != 0xCC) &&
                 body.size() >= 1)
            blocks.bitsPerChannel = quint8(body[0]);
        at += 2 + length;
    }
}

void pngBlocks(QByteArrayView f, MetadataBlocks& blocks) {
    static const QByteArrayView xmpKeyword("XML:com.adobe.xmp\0", 18);
    qsizetype at = 8;
    double delays = 0;
    // A chunk takes 12 bytes besides its data: length, type and checksum. The checksum is skipped,
    // not verified.
    while (at + 12 <= f.size()) {
        const qsizetype length = bigEndian32(f, at);
        const QByteArrayView type = f.sliced(at + 4, 4);
        // Written as a subtraction from what is left, so that a huge length is compared without
        // being added to the offset. Returning here also leaves the duration unset.
        if (length > f.size() - at - 12) return;
        const QByteArrayView data = f.sliced(at + 8, length);
        if (type == "IHDR" && length >= 13) {
            blocks.bitsPerChannel = quint8(data[8]);
        } else if (type == "eXIf" && blocks.exif.isEmpty()) {
            blocks.exif = withoutExifMark(data);
        } else if (type == "iTXt" && data.startsWith(xmpKeyword) && blocks.xmp.isEmpty() &&
                   data.size() >= xmpKeyword.size() + 2 && data[xmpKeyword.size()] == 0) {
            // Uncompressed: the flag, the method, then a language and a translated keyword,
            // each ended by a zero byte, and the packet.
            QByteArrayView rest = data.sliced(xmpKeyword.size() + 2);
            // Passes over the language and the translated keyword. If either lacks its zero byte,
            // the rest becomes empty and no XMP is reported.
            for (int field = 0; field < 2; ++field) {
                const qsizetype end = rest.indexOf('\0');
                rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
            }
            blocks.xmp = rest;
        } else if (type == "acTL" && length >= 8) {
            // Capped at 2^30 so that the unsigned count fits an int.
            blocks.frames = int(std::min<quint32>(bigEndian32(data, 0), 1u << 30));
        } else if (type == "fcTL" && length >= 26) {
            // The delay is a fraction of a second, and a denominator of 0 stands for 100: 3/0 adds
            // 30 ms, and 1/25 adds 40 ms.
            const quint16 numerator = bigEndian16(data, 20);
            const quint16 denominator = bigEndian16(data, 22);
            delays += 1000.0 * numerator / (denominator == 0 ? 100 : denominator);
        } else if (type == "IEND") {
            // Leaves the loop without returning, so that the duration below is still set.
            break;
        }
        at += 12 + length;
    }
    // The delays count only for an animation: without an acTL chunk, or with a single frame in it,
    // no duration is given.
    if (blocks.frames && *blocks.frames > 1) blocks.durationMs = delays;
}

// The demuxer does not copy the file, so the chunk views point into the caller's bytes and stay
// valid after the iterators and the demuxer are gone.
void webpBlocks(QByteArrayView f, MetadataBlocks& blocks) {
    const WebPData data{reinterpret_cast<const uint8_t*>(f.data()), size_t(f.size())};
    std::unique_ptr<WebPDemuxer, void (*)(WebPDemuxer*)> demux(WebPDemux(&data), WebPDemuxDelete);
    if (!demux) return;
    blocks.bitsPerChannel = 8;
    WebPChunkIterator chunk;
    if (WebPDemuxGetChunk(demux.get(), "EXIF", 1, &chunk)) {
        blocks.exif = withoutExifMark(
            QByteArrayView(reinterpret_cast<const char*>(chunk.chunk.bytes), chunk.chunk.size));
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    if (WebPDemuxGetChunk(demux.get(), "XMP ", 1, &chunk)) {
        blocks.xmp = QByteArrayView(reinterpret_cast<const char*>(chunk.chunk.bytes),
                                    qsizetype(chunk.chunk.size));
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    const int frames = int(WebPDemuxGetI(demux.get(), WEBP_FF_FRAME_COUNT));
    if (frames > 1) {
        blocks.frames = frames;
        double duration = 0;
        WebPIterator frame;
        // Frames are numbered from 1. The first is already loaded when the loop starts, so its
        // duration is added before moving on.
        if (WebPDemuxGetFrame(demux.get(), 1, &frame)) {
            do duration += frame.duration;
            while (WebPDemuxNextFrame(&frame));
            WebPDemuxReleaseIterator(&frame);
        }
        blocks.durationMs = duration;
    }
}

// The context reads the caller's bytes in place, while each metadata block is copied out by
// libheif. That is why these blocks need owned storage in the result, unlike those of the other
// formats.
void heifBlocks(QByteArrayView f, MetadataBlocks& blocks) {
    std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(),
                                                                   heif_context_free);
    if (!context || heif_context_read_from_memory_without_copy(context.get(), f.data(),
                                                               size_t(f.size()), nullptr)
                            .code != heif_error_Ok)
        return;
    heif_image_handle* raw = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &raw).code != heif_error_Ok) return;
    std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> handle(
        raw, heif_image_handle_release);
    // libheif gives a negative number when it cannot tell the depth; the field then stays unset.
    if (const int bits = heif_image_handle_get_luma_bits_per_pixel(handle.get()); bits > 0)
        blocks.bitsPerChannel = bits;
    // libheif 1.15 hands out the profile before it finds the code points unsupported, and
    // returns the error with it: the profile is freed either way.
    heif_color_profile_nclx* nclx = nullptr;
    const heif_error got = heif_image_handle_get_nclx_color_profile(handle.get(), &nclx);
    if (nclx && got.code == heif_error_Ok) {
        blocks.nclxPrimaries = int(nclx->color_primaries);
        blocks.nclxTransfer = int(nclx->transfer_characteristics);
    }
    if (nclx) heif_nclx_color_profile_free(nclx);
    // At most 16 blocks are listed, and the count returned is the number of ids filled in.
    heif_item_id ids[16];
    const int count =
        heif_image_handle_get_list_of_metadata_block_IDs(handle.get(), nullptr, ids, 16);
    for (int i = 0; i < count; ++i) {
        const QByteArrayView type(heif_image_handle_get_metadata_type(handle.get(), ids[i]));
        const QByteArrayView content(
            heif_image_handle_get_metadata_content_type(handle.get(), ids[i]));
        const size_t size = heif_image_handle_get_metadata_size(handle.get(), ids[i]);
        const bool exif = type == "Exif" && blocks.owned.isEmpty();
        const bool xmp = type == "mime" && content == "application/rdf+xml" &&
                         blocks.ownedXmp.isEmpty() && size <= size_t(kMaxXmpBytes);
        // A block that claims to be larger than the whole file is passed over before any memory is
        // set aside for it.
        if ((!exif && !xmp) || size > size_t(f.size())) continue;
        QByteArray bytes(qsizetype(size), Qt::Uninitialized);
        if (heif_image_handle_get_metadata(handle.get(), ids[i], bytes.data()).code !=
            heif_error_Ok)
            continue;
        if (exif) {
            // The block starts with the offset of its TIFF header from after that offset.
            if (bytes.size() < 4) continue;
            // With an offset of 6, for an "Exif\0\0" mark, the TIFF header starts at byte 4 + 6 =
            // 10. An offset past the end of the block skips it, and a later EXIF block may still
            // be taken.
            const quint32 offset = bigEndian32(bytes, 0);
            if (offset > quint32(bytes.size() - 4)) continue;
            // The view is taken from the stored array and not from the local one, so it points to
            // bytes the result keeps alive.
            blocks.owned = bytes.sliced(4 + offset);
            blocks.exif = blocks.owned;
        } else {
            blocks.ownedXmp = bytes;
            blocks.xmp = blocks.ownedXmp;
        }
    }
}

// JPEG XL in its container of ISO boxes: "Exif" (a 4-byte offset, then the TIFF header) and
// "xml " (the packet). Boxes that libjxl stores compressed ("brob") are left out.
void jxlBlocks(QByteArrayView f, MetadataBlocks& blocks) {
    qsizetype at = 0;
    while (at + 8 <= f.size()) {
        qint64 size = bigEndian32(f, at);
        const QByteArrayView type = f.sliced(at + 4, 4);
        qsizetype header = 8;
        // A size of 1 means that the real size follows in eight bytes, which makes the header 16
        // bytes long; a size of 0 means that the box runs to the end of the file.
        if (size == 1) {
            if (at + 16 > f.size()) return;
            size = qint64(bigEndian32(f, at + 8)) << 32 | bigEndian32(f, at + 12);
            header = 16;
        } else if (size == 0) {
            size = f.size() - at;
        }
        // A size below its own header is refused, which also catches a 64-bit size that turned
        // negative. Each box thus moves the offset on by at least 8 bytes, and the loop ends.
        if (size < header || size > f.size() - at) return;
        const QByteArrayView body = f.sliced(at + header, qsizetype(size) - header);
        if (type == "Exif" && body.size() >= 4 && blocks.exif.isEmpty()) {
            const quint32 offset = bigEndian32(body, 0);
            if (offset <= quint32(body.size() - 4)) blocks.exif = body.sliced(4 + offset);
        } else if (type == "xml " && blocks.xmp.isEmpty()) {
            blocks.xmp = body;
        }
        at += qsizetype(size);
    }
}

// Looks at the major brand only, in bytes 8 to 11 after the "ftyp" type; the compatible brands
// that follow are not read.
bool isHeif(QByteArrayView f) {
    if (f.size() < 12 || f.sliced(4, 4) != "ftyp") return false;
    const QByteArrayView brand = f.sliced(8, 4);
    for (const char* known :
         {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1", "avif", "avis"})
        if (brand == known) return true;
    return false;
}

}  // namespace

// The format is decided by content alone, and the first match wins. For an unknown file the result
// comes back with nothing filled in.
MetadataBlocks findBlocks(QByteArrayView f) {
    MetadataBlocks blocks;
    if (f.startsWith("\xFF\xD8")) {
        blocks.format = "JPEG";
        jpegBlocks(f, blocks);
    } else if (f.startsWith("\x89PNG\r\n\x1A\n")) {
        blocks.format = "PNG";
        pngBlocks(f, blocks);
        // The shared thumbnail cache's texts, which come before the pixels; longer ones than
        // the cache writes count as none.
        blocks.thumbUri = pngText(f, "Thumb::URI", kMaxUriBytes);
        blocks.thumbMTime = pngText(f, "Thumb::MTime", kMaxMTimeBytes);
    } else if (f.size() >= 12 && f.startsWith("RIFF") && f.sliced(8, 4) == "WEBP") {
        blocks.format = "WebP";
        webpBlocks(f, blocks);
    } else if (f.startsWith("II*\0") || f.startsWith("MM\0*")) {
        blocks.format = "TIFF";
        blocks.wholeFileIsTiff = true;
        blocks.exif = f;
    } else if (isHeif(f)) {
        // Three letters are enough to cover both "avif" and "avis"; the other brands isHeif()
        // accepts are reported as HEIC.
        blocks.format = f.sliced(8, 3) == "avi" ? "AVIF" : "HEIC";
        heifBlocks(f, blocks);
    } else if (f.startsWith(QByteArrayView("\0\0\0\x0CJXL \r\n\x87\n", 12))) {
        blocks.format = "JPEG XL";
        jxlBlocks(f, blocks);
    } else if (f.startsWith("\xFF\x0A")) {
        // A bare codestream has no boxes around it, so there is nothing to search for metadata.
        blocks.format = "JPEG XL";
    } else if (f.startsWith("GIF87a") || f.startsWith("GIF89a")) {
        blocks.format = "GIF";
        blocks.bitsPerChannel = 8;
    } else if (f.startsWith("BM")) {
        blocks.format = "BMP";
    }
    // One limit for all formats: a larger packet is dropped whole, since a cut one would not be
    // valid XML.
    if (blocks.xmp.size() > kMaxXmpBytes) blocks.xmp = {};
    return blocks;
}

}  // namespace quorvane::pictures
