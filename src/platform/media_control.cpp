#include "platform/media_control.h"

#include <gst/gst.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QString>
#include <mutex>

#include "platform/media_command.h"

namespace quorvane {
namespace {

constexpr int kPrerollTimeoutMs = 10000;
constexpr GstClockTime kPrerollPoll = 50 * GST_MSECOND;

GstElement* makeElement(const char* factory) {
    GstElement* element = gst_element_factory_make(factory, nullptr);
    return element ? GST_ELEMENT(gst_object_ref_sink(element)) : nullptr;
}

// A sink that keeps real time without any device, so states and positions behave as with one.
GstElement* makeFakeSink() {
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    g_object_set(sink, "sync", TRUE, nullptr);
    return sink;
}

// An X video sink works when the program itself is on an X display and the sink can open it.
// Without one, automatic selection would try console sinks (kmssink, dfbvideosink), which are
// slow or crash the process; so the video sink is always chosen here.
bool probeXDisplay() {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return false;
    if (qGuiApp) {
        const QString platform = QGuiApplication::platformName();
        if (platform == "offscreen" || platform == "minimal") return false;
    }
    GstElement* sink = makeElement("ximagesink");
    if (!sink) return false;
    const bool usable = gst_element_set_state(sink, GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS;
    gst_element_set_state(sink, GST_STATE_NULL);
    gst_object_unref(sink);
    return usable;
}

}  // namespace

// One open alias: its playbin, the first error its bus reported and whether it reached the end.
struct GstMediaControl::Media {
    GstElement* pipeline = nullptr;

    mutable std::mutex mutex;
    bool failed = false;  // an error message came; guarded by mutex
    bool ended = false;   // the end of stream came since the last play; guarded by mutex

    explicit Media(GstElement* playbin) : pipeline(playbin) {
        GstBus* bus = gst_element_get_bus(pipeline);
        gst_bus_set_sync_handler(bus, &Media::onMessage, this, nullptr);
        gst_object_unref(bus);
    }
    ~Media() {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        GstBus* bus = gst_element_get_bus(pipeline);
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        gst_object_unref(pipeline);
    }

    // Runs on streaming threads. Every message is dropped here, so none piles up on the bus;
    // only the fact that an error or the end came is kept.
    static GstBusSyncReply onMessage(GstBus*, GstMessage* message, gpointer data) {
        const GstMessageType type = GST_MESSAGE_TYPE(message);
        if (type == GST_MESSAGE_ERROR || type == GST_MESSAGE_EOS) {
            auto* media = static_cast<Media*>(data);
            std::lock_guard lock(media->mutex);
            if (type == GST_MESSAGE_ERROR)
                media->failed = true;
            else
                media->ended = true;
        }
        return GST_BUS_DROP;
    }

    bool hasFailed() const {
        std::lock_guard lock(mutex);
        return failed;
    }
    void clearFailure() {
        std::lock_guard lock(mutex);
        failed = false;
    }
    bool hasEnded() const {
        std::lock_guard lock(mutex);
        return ended;
    }
    void clearEnd() {
        std::lock_guard lock(mutex);
        ended = false;
    }

    // Brings the pipeline to PAUSED and waits until the file is prerolled or has failed.
    bool preroll() {
        GstStateChangeReturn result = gst_element_set_state(pipeline, GST_STATE_PAUSED);
        QElapsedTimer waited;
        waited.start();
        while (result == GST_STATE_CHANGE_ASYNC && !hasFailed() &&
               waited.elapsed() < kPrerollTimeoutMs) {
            result = gst_element_get_state(pipeline, nullptr, nullptr, kPrerollPoll);
        }
        return (result == GST_STATE_CHANGE_SUCCESS || result == GST_STATE_CHANGE_NO_PREROLL) &&
               !hasFailed();
    }
};

GstMediaControl::GstMediaControl() = default;

GstMediaControl::~GstMediaControl() = default;

qint32 GstMediaControl::sendString(const QByteArray& command) {
    const ParsedMediaCommand parsed = parseMediaCommand(command);
    if (parsed.status != 0) return parsed.status;
    const MediaCommand& c = parsed.command;

    if (c.verb == MediaCommand::Verb::Open) return open(c.element, c.alias);

    Media* media = find(c.alias);
    if (!media) return mcierr::kInvalidDeviceName;
    switch (c.verb) {
        case MediaCommand::Verb::Play:
            // A pipeline that reported an error (a decoder fault, its video window closed)
            // is prerolled afresh, so that playing it again works.
            if (media->hasFailed()) {
                gst_element_set_state(media->pipeline, GST_STATE_READY);
                media->clearFailure();
                if (!media->preroll()) return mcierr::kInternal;
            }
            media->clearEnd();
            if (c.fromMs &&
                !gst_element_seek_simple(media->pipeline, GST_FORMAT_TIME,
                                         GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                         *c.fromMs * GST_MSECOND)) {
                return mcierr::kInternal;
            }
            if (gst_element_set_state(media->pipeline, GST_STATE_PLAYING) ==
                GST_STATE_CHANGE_FAILURE) {
                return mcierr::kInternal;
            }
            return 0;
        case MediaCommand::Verb::Stop:
            if (gst_element_set_state(media->pipeline, GST_STATE_PAUSED) ==
                GST_STATE_CHANGE_FAILURE) {
                return mcierr::kInternal;
            }
            return 0;
        case MediaCommand::Verb::Close:
            media_.erase(c.alias);
            return 0;
        case MediaCommand::Verb::Open:
            break;
    }
    return mcierr::kUnrecognizedCommand;
}

qint32 GstMediaControl::open(const QByteArray& element, const QByteArray& alias) {
    if (find(alias)) return mcierr::kDuplicateAlias;
    if (!QFileInfo(QFile::decodeName(element)).isFile()) return mcierr::kFileNotFound;

    // GStreamer starts with the first file opened, not with the program.
    static const bool initialised = gst_init_check(nullptr, nullptr, nullptr);
    if (!initialised) return mcierr::kCannotLoadDriver;
    GstElement* playbin = makeElement("playbin");
    if (!playbin) return mcierr::kCannotLoadDriver;
    auto media = std::make_unique<Media>(playbin);

    gchar* uri = gst_filename_to_uri(element.constData(), nullptr);
    if (!uri) return mcierr::kFileNotFound;
    if (!displayUsable_) displayUsable_ = probeXDisplay();
    GstElement* audioSink = gst_element_factory_make("autoaudiosink", nullptr);
    GstElement* videoSink =
        *displayUsable_ ? gst_element_factory_make("ximagesink", nullptr) : nullptr;
    g_object_set(playbin, "uri", uri, "audio-sink", audioSink ? audioSink : makeFakeSink(),
                 "video-sink", videoSink ? videoSink : makeFakeSink(), nullptr);
    g_free(uri);

    if (!media->preroll()) return mcierr::kInvalidFile;
    media_.emplace(alias, std::move(media));
    return 0;
}

GstMediaControl::Media* GstMediaControl::find(const QByteArray& alias) const {
    const auto it = media_.find(alias);
    return it == media_.end() ? nullptr : it->second.get();
}

std::optional<qint64> GstMediaControl::positionMs(const QByteArray& alias) const {
    Media* media = find(alias.toLower());
    gint64 position = 0;
    if (!media || !gst_element_query_position(media->pipeline, GST_FORMAT_TIME, &position))
        return std::nullopt;
    return position / GST_MSECOND;
}

bool GstMediaControl::isPlaying(const QByteArray& alias) const {
    const Media* media = find(alias.toLower());
    if (!media) return false;
    GstState current = GST_STATE_NULL;
    GstState pending = GST_STATE_VOID_PENDING;
    gst_element_get_state(media->pipeline, &current, &pending, 0);
    return current == GST_STATE_PLAYING || pending == GST_STATE_PLAYING;
}

bool GstMediaControl::isAtEnd(const QByteArray& alias) const {
    const Media* media = find(alias.toLower());
    return media && media->hasEnded();
}

std::unique_ptr<MediaControl> makeGstMediaControl() { return std::make_unique<GstMediaControl>(); }

}  // namespace quorvane
