/*
 * Feeds libjpeg from a device, or from a list of pieces that are either bytes in memory or ranges
 * of the device, and turns its fatal errors into jumps. libjpeg calls fillInputBuffer whenever its
 * buffer is used up, and readPieces keeps its place in the list between those calls. A fatal error
 * lands at the last setjmp on the jump buffer, so a function that calls libjpeg must set its own
 * before doing so.
 */
#include "pictures/formats/jpeg/jpeg_decompressor.h"

#include <jerror.h>

#include <algorithm>
#include <limits>

namespace quorvane::pictures {

namespace {

constexpr std::array<JOCTET, 2> kEndOfImage{0xFF, 0xD9};

void initSource(j_decompress_ptr) {}

// The next bytes of the pieces into the buffer: how many, 0 at their end.
qint64 readPieces(DeviceSource& source) {
    while (source.piece < source.pieces.size()) {
        SourcePiece& piece = source.pieces[source.piece];
        // A piece's bytes are made only when the stream reaches it, and only once. An empty result
        // ends the whole stream, not just this piece.
        if (piece.make) {
            piece.bytes = piece.make();
            piece.make = nullptr;
            if (piece.bytes.isEmpty()) return 0;
        }
        if (!piece.bytes.isEmpty()) {
            if (!source.started) {
                source.started = true;
                // libjpeg reads straight from the piece's bytes, so they must stay untouched until
                // the next call.
                source.manager.next_input_byte =
                    reinterpret_cast<const JOCTET*>(piece.bytes.constData());
                return piece.bytes.size();
            }
            piece.bytes = QByteArray();  // read: libjpeg asks for more only when it has used them
        } else {
            if (!source.started) {
                source.started = true;
                if (!source.device->seek(piece.from)) return 0;
                // The range stops before piece.to, so 1000 to 1010 leaves 10 bytes; a negative end
                // means as far as the device goes.
                source.left =
                    piece.to < 0 ? std::numeric_limits<qint64>::max() : piece.to - piece.from;
            }
            const qint64 got =
                source.left <= 0
                    ? 0
                    : source.device->read(reinterpret_cast<char*>(source.buffer.data()),
                                          std::min(source.left, qint64(source.buffer.size())));
            if (got > 0) {
                source.left -= got;
                source.manager.next_input_byte = source.buffer.data();
                return got;
            }
            // A part of the file that is not there any more ends the stream.
            if (piece.to < 0 || source.left > 0) return 0;
        }
        // The flag belongs to the current piece, so it is cleared for the next one to seek or hand
        // over its bytes.
        ++source.piece;
        source.started = false;
    }
    return 0;
}

boolean fillInputBuffer(j_decompress_ptr info) {
    // info->src points at the manager, so this cast holds only while the manager is the first
    // member of DeviceSource.
    auto* source = reinterpret_cast<DeviceSource*>(info->src);
    qint64 got = 0;
    if (source->pieces.empty()) {
        got = source->device->read(reinterpret_cast<char*>(source->buffer.data()),
                                   qint64(source->buffer.size()));
        source->manager.next_input_byte = source->buffer.data();
    } else {
        got = readPieces(*source);
    }
    if (got <= 0) {
        // A truncated file ends here: libjpeg fills what is missing and warns.
        source->manager.next_input_byte = kEndOfImage.data();
        // The two bytes are an end-of-image marker. Returning TRUE with them lets libjpeg finish,
        // where FALSE would ask it to suspend.
        source->manager.bytes_in_buffer = kEndOfImage.size();
        return TRUE;
    }
    source->manager.bytes_in_buffer = size_t(got);
    return TRUE;
}

void skipInputData(j_decompress_ptr info, long count) {
    auto* source = reinterpret_cast<DeviceSource*>(info->src);
    // A skip may run past the buffer: with 100 bytes left, skipping 300 uses those up, refills and
    // moves 200 into the new data. Past the end each refill supplies two bytes, so the loop still
    // finishes.
    while (count > long(source->manager.bytes_in_buffer)) {
        count -= long(source->manager.bytes_in_buffer);
        fillInputBuffer(info);
    }
    if (count > 0) {
        source->manager.next_input_byte += count;
        source->manager.bytes_in_buffer -= size_t(count);
    }
}

void termSource(j_decompress_ptr) {}

[[noreturn]] void errorExit(j_common_ptr info) {
    // The jump makes setjmp return 1 and runs no destructors on the way.
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

// Warnings are not shown; the one that says the data ended early is kept.
void noteWarning(j_common_ptr info, int level) {
    const int code = info->err->msg_code;
    // Negative levels are warnings, the others trace messages. The flag is never cleared here, so
    // it stays set for the rows that follow.
    if (level < 0 && (code == JWRN_HIT_MARKER || code == JWRN_JPEG_EOF))
        reinterpret_cast<JpegErrorManager*>(info->err)->dataEnded = true;
}

}  // namespace

Decompressor::Decompressor(QIODevice& device, std::vector<SourcePiece> pieces) {
    info.err = jpeg_std_error(&error.manager);
    // The handlers replace defaults that jpeg_std_error has just filled in, so they must come
    // after it.
    error.manager.error_exit = errorExit;
    error.manager.emit_message = noteWarning;
    // This clears the whole struct except for the error manager and client data, so err is set
    // before it and src after it.
    jpeg_create_decompress(&info);
    // Only the address is kept: the device must outlive the decompressor.
    source.device = &device;
    source.pieces = std::move(pieces);
    source.manager.init_source = initSource;
    source.manager.fill_input_buffer = fillInputBuffer;
    source.manager.skip_input_data = skipInputData;
    source.manager.resync_to_restart = jpeg_resync_to_restart;
    source.manager.term_source = termSource;
    info.src = &source.manager;
}

}  // namespace quorvane::pictures
