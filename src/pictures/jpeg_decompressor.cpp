/*
 * Feeds libjpeg from a QIODevice and turns its fatal errors into jumps. The constructor installs
 * the callbacks; libjpeg then calls them while it parses and decodes, and they find their state by
 * casting the manager pointer back to the struct around it. That cast holds only while manager
 * stays the first member.
 */
#include "pictures/jpeg_decompressor.h"

#include <jerror.h>

namespace quorvane::pictures {

namespace {

constexpr std::array<JOCTET, 2> kEndOfImage{0xFF, 0xD9};

void initSource(j_decompress_ptr) {}

boolean fillInputBuffer(j_decompress_ptr info) {
    auto* source = reinterpret_cast<DeviceSource*>(info->src);
    const qint64 got = source->device->read(reinterpret_cast<char*>(source->buffer.data()),
                                            qint64(source->buffer.size()));
    // Zero (end) and -1 (read error) are treated alike. The marker is static because libjpeg keeps
    // the pointer after this returns.
    if (got <= 0) {
        // A truncated file ends here: libjpeg fills what is missing and warns.
        source->manager.next_input_byte = kEndOfImage.data();
        source->manager.bytes_in_buffer = kEndOfImage.size();
        return TRUE;
    }
    source->manager.next_input_byte = source->buffer.data();
    source->manager.bytes_in_buffer = size_t(got);
    return TRUE;
}

void skipInputData(j_decompress_ptr info, long count) {
    auto* source = reinterpret_cast<DeviceSource*>(info->src);
    // With 100 bytes buffered and 300 to skip, one refill follows and 200 are passed over. Past
    // the end each refill yields two bytes, so the loop still finishes.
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
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

// Warnings are not shown; the one that says the data ended early is kept.
void noteWarning(j_common_ptr info, int level) {
    const int code = info->err->msg_code;
    // Negative levels are warnings, the others trace messages.
    if (level < 0 && (code == JWRN_HIT_MARKER || code == JWRN_JPEG_EOF))
        reinterpret_cast<JpegErrorManager*>(info->err)->dataEnded = true;
}

}  // namespace

Decompressor::Decompressor(QIODevice& device) {
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = errorExit;
    error.manager.emit_message = noteWarning;
    jpeg_create_decompress(&info);
    source.device = &device;
    source.manager.init_source = initSource;
    source.manager.fill_input_buffer = fillInputBuffer;
    source.manager.skip_input_data = skipInputData;
    source.manager.resync_to_restart = jpeg_resync_to_restart;
    source.manager.term_source = termSource;
    // Set after jpeg_create_decompress, which clears the struct except for err.
    info.src = &source.manager;
}

}  // namespace quorvane::pictures
