/*
 * Makes small media files by running GStreamer pipelines to their end. The three writers only
 * compose a description whose sink is named "out"; generateMedia parses it, sets the sink's path,
 * plays it and waits for the outcome on the bus.
 */
#include "support/generated_media.h"

#include <gst/gst.h>

#include <QFile>
#include <cstdio>

namespace quorvane::test {

bool generateMedia(const char* description, const QString& path) {
    gst_init(nullptr, nullptr);
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description, &error);
    // The parser can return a pipeline together with an error; that counts as failure too, and
    // both are released.
    if (!pipeline || error) {
        std::fprintf(stderr, "generateMedia: %s\n", error ? error->message : "no pipeline");
        if (error) g_error_free(error);
        if (pipeline) gst_object_unref(pipeline);
        return false;
    }
    GstElement* out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    g_object_set(out, "location", QFile::encodeName(path).constData(), nullptr);
    gst_object_unref(out);

    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    // The wait ends after 60 seconds with a null message, which is treated like an error.
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus, 60 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ok = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (!ok) std::fprintf(stderr, "generateMedia: %s failed\n", description);
    if (message) gst_message_unref(message);
    gst_object_unref(bus);
    // An element must be back in the NULL state before its last reference goes.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ok;
}

namespace {
// Rounds to the nearest tenth: 1.25 gives 13, and anything below 0.05 gives 0.
int tenthsOf(double seconds) { return int(seconds * 10 + 0.5); }
}  // namespace

// A buffer of 800 samples at 8000 Hz lasts a tenth of a second, so 2.5 seconds take 25 buffers.
bool writeWav(const QString& path, double seconds) {
    const QByteArray description =
        QByteArray("audiotestsrc num-buffers=") + QByteArray::number(tenthsOf(seconds)) +
        " samplesperbuffer=800 ! audio/x-raw,rate=8000,channels=1 ! wavenc ! filesink name=out";
    return generateMedia(description.constData(), path);
}

// Here 4410 samples at 44100 Hz make the tenth of a second.
bool writeMp3(const QString& path, double seconds) {
    const QByteArray description =
        QByteArray("audiotestsrc num-buffers=") + QByteArray::number(tenthsOf(seconds)) +
        " samplesperbuffer=4410 ! audio/x-raw,rate=44100,channels=1 ! lamemp3enc"
        " ! filesink name=out";
    return generateMedia(description.constData(), path);
}

bool writeMpegVideo(const QString& path, int frames) {
    const QByteArray description =
        QByteArray("videotestsrc num-buffers=") + QByteArray::number(frames) +
        " ! video/x-raw,width=176,height=144,framerate=25/1 ! mpeg2enc format=0"
        " ! mplex format=0 ! filesink name=out";
    return generateMedia(description.constData(), path);
}

}  // namespace quorvane::test
