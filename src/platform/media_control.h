#pragma once
// The media control interface: one command text in, one status number out (0 = carried out).
// Commands and statuses are those of platform/media_command.h.

#include <QByteArray>
#include <QtGlobal>
#include <map>
#include <memory>
#include <optional>

namespace quorvane {

class MediaControl {
public:
    virtual ~MediaControl() = default;
    // One command text in the locale's 8-bit encoding; returns a status, 0 = carried out.
    virtual qint32 sendString(const QByteArray& command) = 0;
};

// The real interface over GStreamer playbin, one pipeline per open alias.
// Works without a GLib main loop: bus messages are consumed by a sync handler as they come.
// Each pipeline lives from its accepted open to its close (or the destruction of this object).
class GstMediaControl : public MediaControl {
public:
    GstMediaControl();
    ~GstMediaControl() override;
    GstMediaControl(const GstMediaControl&) = delete;
    GstMediaControl& operator=(const GstMediaControl&) = delete;

    qint32 sendString(const QByteArray& command) override;

    // For tests and diagnostics: the playing position of an open alias, in milliseconds,
    // whether its pipeline is playing or on its way there, and whether it has played to the
    // end of its media since it was last told to play.
    std::optional<qint64> positionMs(const QByteArray& alias) const;
    bool isPlaying(const QByteArray& alias) const;
    bool isAtEnd(const QByteArray& alias) const;

private:
    struct Media;
    qint32 open(const QByteArray& element, const QByteArray& alias);
    Media* find(const QByteArray& alias) const;

    std::map<QByteArray, std::unique_ptr<Media>> media_;
    std::optional<bool> displayUsable_;  // whether an X video sink works here; probed once
};

std::unique_ptr<MediaControl> makeGstMediaControl();

}  // namespace quorvane
