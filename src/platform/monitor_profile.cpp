#include "platform/monitor_profile.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <cstdlib>
#include <memory>

namespace quorvane::monitor_profile {

namespace {

// The longest profile read: display profiles are a few kilobytes, a few hundred with large
// tables.
constexpr uint32_t kMaxProfileBytes = 16 * 1024 * 1024;

// The X11 connection, the first screen's root window and the property's atom; null off X11.
struct X11 {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t atom = XCB_ATOM_NONE;
};

X11 x11() {
    X11 found;
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return found;
    auto* native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!native || !native->connection()) return found;
    xcb_connection_t* connection = native->connection();
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    if (!screens.rem) return found;
    static const char kName[] = "_ICC_PROFILE";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, sizeof kName - 1, kName), nullptr);
    if (!atom) return found;
    found = {connection, screens.data->root, atom->atom};
    std::free(atom);
    return found;
}

QByteArray read(const X11& x) {
    if (!x.connection) return {};
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(x.connection,
                               xcb_get_property(x.connection, 0, x.root, x.atom,
                                                XCB_GET_PROPERTY_TYPE_ANY, 0, kMaxProfileBytes / 4),
                               nullptr);
    if (!reply) return {};
    QByteArray icc;
    if (reply->format == 8 && reply->bytes_after == 0)
        icc = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                         xcb_get_property_value_length(reply));
    std::free(reply);
    return icc;
}

// Reads the property once and again on each change of it on the root window.
class State final : public QAbstractNativeEventFilter {
public:
    State() : x_(x11()) {
        if (!x_.connection) return;
        // The root window's events this client already asked for stay; the property's are added.
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            x_.connection, xcb_get_window_attributes(x_.connection, x_.root), nullptr);
        const uint32_t mask =
            (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
        std::free(attributes);
        xcb_change_window_attributes(x_.connection, x_.root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(x_.connection);
        qGuiApp->installNativeEventFilter(this);
        icc_ = read(x_);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
        const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
        if (notify->window != x_.root || notify->atom != x_.atom) return false;
        QByteArray icc = read(x_);
        if (icc == icc_) return false;
        icc_ = std::move(icc);
        ++generation_;
        emit watcher().changed();
        return false;  // Qt sees the event as well
    }

    const QByteArray& icc() const { return icc_; }
    int generation() const { return generation_; }

private:
    X11 x_;
    QByteArray icc_;
    int generation_ = 0;
};

State* state() {
    // Made with the first question after the application, and kept while the program runs.
    if (!qGuiApp) return nullptr;
    static State* made = new State;
    return made;
}

Conversion conversion_ = nullptr;

}  // namespace

QByteArray readFromScreen() { return read(x11()); }

QByteArray current() {
    const State* s = state();
    return s ? s->icc() : QByteArray();
}

int generation() {
    const State* s = state();
    return s ? s->generation() : 0;
}

Watcher& watcher() {
    static Watcher* made = new Watcher;
    return *made;
}

void setConversion(Conversion conversion) { conversion_ = conversion; }

QImage forScreen(QImage srgb) {
    if (!conversion_) return srgb;
    const QByteArray icc = current();
    return icc.isEmpty() ? srgb : conversion_(std::move(srgb), icc);
}

}  // namespace quorvane::monitor_profile
