// A small helper for the end-to-end runs under Xvfb:
//   x11-probe grab FILE            saves a screenshot of the whole screen as PNG
//   x11-probe grabs PREFIX N MS    saves N screenshots MS ms apart as PREFIX1.png ... PREFIXN.png
//   x11-probe rect FILE R G B      prints the bounding box "x y w h" of the pixels of that colour
//   x11-probe pixel FILE X Y       prints the colour "r g b" of that pixel of the picture
//   x11-probe make FILE W H R G B  writes a solid-colour picture (format from the extension)
//   x11-probe crop IN OUT X Y W H  saves that part of the picture IN as OUT
//   x11-probe scene FILE W H VARIANT  writes a generated landscape (for screenshots)
//   x11-probe grid FILE W H        writes a white picture with a grey line every 50 pixels, a
//                                  red square of 40 x 40 centred on 600, 400 and a blue one on
//                                  1000, 800 (W and H at least 1200 and 1000)
//   x11-probe checker FILE W H     writes a black and white checkerboard of single pixels
//   x11-probe ischecker FILE X Y W H  exit 0 if that part is a 1-pixel black/white checkerboard
//   x11-probe watch PREFIX         prints "ms title" each time a window titled PREFIX... shows
//   x11-probe clipboard TYPE       writes the clipboard's data of that MIME type to standard
//   output;
//                                  TARGETS lists the types, one a line
//   x11-probe bells                prints "bell" for each bell the server rings, until killed
//   x11-probe close WINDOW         asks a window to close as its close box does (WM_DELETE_WINDOW);
//                                  Xvfb has no window manager to do it
//   x11-probe cover X Y W H MS     shows a grey window there for MS ms, as a window dragged across
//                                  would, then takes it away
//   x11-probe sample X Y MS        samples the screen's pixel at X Y for MS ms and prints
//                                  "ms r g b" at the start and each time its colour changes (ms
//                                  on the monotonic clock from the start)
//   x11-probe gif FILE W H R,G,B,MS...  writes an animated GIF of solid frames, each of that
//                                  colour and delay (in steps of 10 ms), looping for ever
//   x11-probe drag X Y URI...      shows a small window there as a file manager's file would; a
//                                  press in it starts a real X drag of the URIs (text/uri-list);
//                                  prints "ready" once shown, then "dropped" or "refused";
//                                  ends 5 s later, once the target surely has the data
//   x11-probe rootbytes NAME FILE  sets the root window's property NAME to FILE's bytes (8-bit
//                                  CARDINAL, as a screen's _ICC_PROFILE), of any length: xprop
//                                  sets no more than 64 bytes
#include <unistd.h>
#include <xcb/xcb.h>
// xcb's XKB header names a member `explicit`, a C++ keyword (libxcb 1.15); Qt includes it the same
// way.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <QClipboard>
#include <QDateTime>
#include <QDrag>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRandomGenerator>
#include <QRasterWindow>
#include <QScreen>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return atom;
}

int closeWindow(const char* window) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) return 1;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(std::strtoul(window, nullptr, 0));
    event.type = internAtom(connection, "WM_PROTOCOLS");
    event.data.data32[0] = internAtom(connection, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    // A round trip, so the server has handled the event before the connection goes.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    const int failed = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    return failed ? 1 : 0;
}

// Prints "bell" each time any client rings the bell (XKB's bell notification), until killed.
// Prints "ready" once it listens.
int watchBells() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) return 1;
    xcb_xkb_use_extension_reply_t* use = xcb_xkb_use_extension_reply(
        connection, xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION),
        nullptr);
    const bool supported = use && use->supported;
    std::free(use);
    if (!supported) return 1;
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(connection, &xcb_xkb_id);
    xcb_xkb_select_events(connection, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_BELL_NOTIFY, 0,
                          XCB_XKB_EVENT_TYPE_BELL_NOTIFY, 0, 0, nullptr);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    std::printf("ready\n");
    std::fflush(stdout);
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        if (event->response_type == xkb->first_event &&
            reinterpret_cast<xcb_xkb_bell_notify_event_t*>(event)->xkbType == XCB_XKB_BELL_NOTIFY) {
            std::printf("bell\n");
            std::fflush(stdout);
        }
        std::free(event);
    }
    return 0;
}

// Prints "<ms since the epoch> <title>" each time a top-level window whose title starts with
// prefix becomes visible, until killed. One cheap round every 10 ms, so a window shown for a
// moment is seen even on a busy machine.
int watchTitles(const QByteArray& prefix) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t netName = internAtom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = internAtom(connection, "UTF8_STRING");
    QSet<QByteArray> before;
    while (!xcb_connection_has_error(connection)) {
        QSet<QByteArray> now;
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
        const int count = tree ? xcb_query_tree_children_length(tree) : 0;
        const xcb_window_t* children = tree ? xcb_query_tree_children(tree) : nullptr;
        for (int i = 0; i < count; ++i) {
            xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, children[i]), nullptr);
            const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
            if (!viewable) continue;
            xcb_get_property_reply_t* name = xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, children[i], netName, utf8, 0, 1024),
                nullptr);
            if (name) {
                const QByteArray title(static_cast<const char*>(xcb_get_property_value(name)),
                                       xcb_get_property_value_length(name));
                if (title.startsWith(prefix)) now.insert(title);
            }
            std::free(name);
        }
        std::free(tree);
        for (const QByteArray& title : now)
            if (!before.contains(title))
                std::printf("%lld %s\n", QDateTime::currentMSecsSinceEpoch(), title.constData());
        std::fflush(stdout);
        before = now;
        usleep(10000);
    }
    xcb_disconnect(connection);
    return 0;
}

// A plain grey window at a place of the screen for a while; Xvfb has no window manager, so the
// window goes where it is put.
int cover(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QRasterWindow window;
    window.setFlags(Qt::Window | Qt::BypassWindowManagerHint);
    window.setGeometry(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                       std::atoi(argv[5]));
    window.show();
    QTimer::singleShot(std::atoi(argv[6]), &app, &QCoreApplication::quit);
    return app.exec();
}

QImage grid(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int x = 0; x < width; x += 50) painter.fillRect(x, 0, 2, height, QColor(128, 128, 128));
    for (int y = 0; y < height; y += 50) painter.fillRect(0, y, width, 2, QColor(128, 128, 128));
    painter.fillRect(580, 380, 40, 40, Qt::red);
    painter.fillRect(980, 780, 40, 40, Qt::blue);
    return image;
}

QImage checker(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    return image;
}

// Whether each pixel of the part is black or white and differs from its right and lower neighbour.
bool isChecker(const QImage& image, QRect part) {
    if (!image.rect().contains(part) || part.isEmpty()) return false;
    const auto bright = [&](int x, int y) { return qGray(image.pixel(x, y)) > 128; };
    for (int y = part.top(); y < part.bottom(); ++y) {
        for (int x = part.left(); x < part.right(); ++x) {
            const int grey = qGray(image.pixel(x, y));
            if (grey > 30 && grey < 225) return false;
            if (bright(x, y) == bright(x + 1, y) || bright(x, y) == bright(x, y + 1)) return false;
        }
    }
    return true;
}

// A file manager's file: pressing the mouse in this window starts dragging the URIs, as a real
// X drag and drop (XDND) to whichever window the pointer is released over.
class DragSource : public QRasterWindow {
public:
    explicit DragSource(QList<QUrl> urls) : urls_(std::move(urls)) {}

protected:
    void exposeEvent(QExposeEvent* event) override {
        QRasterWindow::exposeEvent(event);
        if (!isExposed() || announced_) return;
        announced_ = true;
        std::printf("ready\n");
        std::fflush(stdout);
    }
    void mousePressEvent(QMouseEvent*) override {
        auto* data = new QMimeData;
        data->setUrls(urls_);
        // On the heap and kept: the target fetches the data after the drop, through the drag.
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction done = drag->exec(Qt::CopyAction);
        std::printf("%s\n", done == Qt::IgnoreAction ? "refused" : "dropped");
        std::fflush(stdout);
        // The source stays until the target surely has the data.
        QTimer::singleShot(5000, qApp, &QCoreApplication::quit);
    }

private:
    QList<QUrl> urls_;
    bool announced_ = false;
};

int drag(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QList<QUrl> urls;
    for (int i = 4; i < argc; ++i) urls << QUrl(QString::fromLocal8Bit(argv[i]));
    DragSource window(urls);
    window.setFlags(Qt::Window | Qt::BypassWindowManagerHint);
    window.setGeometry(std::atoi(argv[2]), std::atoi(argv[3]), 60, 60);
    window.show();
    return app.exec();
}

QImage scene(int width, int height, quint32 variant) {
    QRandomGenerator random(variant);
    auto between = [&](double low, double high) {
        return low + (high - low) * random.generateDouble();
    };
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double evening = between(0, 1);  // from midday blue to an orange evening
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor::fromHsvF(0.58, 0.75, 0.85 - 0.25 * evening));
    sky.setColorAt(1, QColor::fromHsvF(0.58 - 0.5 * evening, 0.2 + 0.4 * evening, 1.0));
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromHsvF(0.14 - 0.08 * evening, 0.8, 1.0));
    const double sun = height * 0.08;
    painter.drawEllipse(QPointF(width * between(0.15, 0.85), height * between(0.15, 0.35)), sun,
                        sun);
    for (int layer = 0; layer < 3; ++layer) {  // hills from the back to the front
        const double base = height * (0.55 + 0.14 * layer);
        const double waves = between(1.0, 2.5), phase = between(0, 6.3);
        const double amplitude = height * between(0.04, 0.1);
        QPainterPath hill(QPointF(0, height));
        for (int x = 0; x <= width; x += std::max(1, width / 64))
            hill.lineTo(x, base - amplitude * std::sin(phase + waves * 6.283 * x / width));
        hill.lineTo(width, height);
        painter.setBrush(QColor::fromHsvF(0.28 + 0.04 * layer, 0.55 + 0.1 * layer,
                                          0.75 - 0.2 * layer - 0.15 * evening));
        painter.drawPath(hill);
    }
    return image;
}

// Samples one pixel through the X server as fast as it answers.
int samplePixel(int x, int y, int ms) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    QElapsedTimer clock;
    clock.start();
    quint32 last = 0xFFFFFFFF;
    while (clock.elapsed() < ms) {
        xcb_get_image_reply_t* reply =
            xcb_get_image_reply(connection,
                                xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root,
                                              qint16(x), qint16(y), 1, 1, ~0u),
                                nullptr);
        if (!reply) return 1;
        quint32 pixel = 0;
        std::memcpy(&pixel, xcb_get_image_data(reply), 4);
        std::free(reply);
        pixel &= 0xFFFFFF;
        if (pixel != last) {
            std::printf("%lld %u %u %u\n", clock.elapsed(), (pixel >> 16) & 0xFF,
                        (pixel >> 8) & 0xFF, pixel & 0xFF);
            std::fflush(stdout);
            last = pixel;
        }
    }
    xcb_disconnect(connection);
    return 0;
}

void putWord(QByteArray& bytes, int value) {
    bytes += char(value & 0xFF);
    bytes += char((value >> 8) & 0xFF);
}

// An animated GIF of solid frames: "R,G,B,MS" each, up to four colours; its LZW data needs no
// table (a clear code before every second pixel).
int writeGif(int argc, char** argv) {
    const int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
    QByteArray gif("GIF89a");
    putWord(gif, width);
    putWord(gif, height);
    gif += QByteArray("\x81\0\0", 3);  // a global table of four colours
    QByteArray table(12, '\0');
    QList<QList<int>> frames;
    for (int i = 5; i < argc && frames.size() < 4; ++i) {
        QList<int> values;
        for (const QByteArray& part : QByteArray(argv[i]).split(',')) values << part.toInt();
        if (values.size() != 4) return 1;
        for (int c = 0; c < 3; ++c) table[3 * frames.size() + c] = char(values[c]);
        frames << values;
    }
    gif += table + QByteArray("\x21\xFF\x0BNETSCAPE2.0\x03\x01\0\0\0", 19);
    for (int f = 0; f < frames.size(); ++f) {
        gif += QByteArray("\x21\xF9\x04\x04", 4);
        putWord(gif, frames[f][3] / 10);
        gif += QByteArray("\0\0,", 3);
        for (const int value : {0, 0, width, height}) putWord(gif, value);
        gif += QByteArray("\0\x02", 2);
        QByteArray data;
        quint32 buffer = 0;
        int filled = 0;
        auto put = [&](int code) {
            buffer |= quint32(code) << filled;
            for (filled += 3; filled >= 8; filled -= 8, buffer >>= 8) data += char(buffer & 0xFF);
        };
        for (int i = 0; i < width * height; ++i) {
            if (i % 2 == 0) put(4);
            put(f);
        }
        put(5);
        if (filled > 0) data += char(buffer & 0xFF);
        for (qsizetype at = 0; at < data.size(); at += 255) {
            const QByteArray block = data.mid(at, 255);
            gif += char(block.size()) + block;
        }
        gif += '\0';
    }
    QFile file(QString::fromLocal8Bit(argv[2]));
    return file.open(QIODevice::WriteOnly) && file.write(gif + ';') == gif.size() + 1 ? 0 : 1;
}

}  // namespace

// Sets an 8-bit CARDINAL property of the first screen's root window to a file's bytes.
int setRootBytes(const char* name, const char* path) {
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) return 1;
    const QByteArray bytes = file.readAll();
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_void_cookie_t set = xcb_change_property_checked(
        connection, XCB_PROP_MODE_REPLACE, root, internAtom(connection, name), XCB_ATOM_CARDINAL, 8,
        uint32_t(bytes.size()), bytes.constData());
    xcb_generic_error_t* error = xcb_request_check(connection, set);
    const bool ok = !error;
    std::free(error);
    xcb_disconnect(connection);
    return ok ? 0 : 1;
}

int main(int argc, char** argv) {
    const QByteArray command = argc >= 2 ? QByteArray(argv[1]) : QByteArray();
    if (argc >= 3 && command == "grab") {
        QGuiApplication app(argc, argv);
        QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
        return shot.save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
    }
    if (argc >= 5 && command == "grabs") {
        QGuiApplication app(argc, argv);
        QElapsedTimer clock;
        clock.start();
        const int count = std::atoi(argv[3]), ms = std::atoi(argv[4]);
        QList<QPixmap> shots;  // saved after, so that saving does not delay the next
        for (int i = 0; i < count; ++i) {
            while (clock.elapsed() < qint64(i) * ms) QThread::msleep(1);
            shots << QGuiApplication::primaryScreen()->grabWindow(0);
        }
        for (int i = 0; i < count; ++i)
            if (!shots[i].save(QString::fromLocal8Bit(argv[2]) + QString::number(i + 1) + ".png"))
                return 1;
        return 0;
    }
    if (argc >= 6 && command == "rect") {
        QImage image(QString::fromLocal8Bit(argv[2]));
        if (image.isNull()) return 1;
        const int r = std::atoi(argv[3]), g = std::atoi(argv[4]), b = std::atoi(argv[5]);
        int left = image.width(), top = image.height(), right = -1, bottom = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                QColor c = image.pixelColor(x, y);
                if (std::abs(c.red() - r) + std::abs(c.green() - g) + std::abs(c.blue() - b) < 60) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
            }
        if (right < 0) return 2;
        std::printf("%d %d %d %d\n", left, top, right - left + 1, bottom - top + 1);
        return 0;
    }
    if (argc >= 5 && command == "pixel") {
        const QImage image(QString::fromLocal8Bit(argv[2]));
        const QPoint at(std::atoi(argv[3]), std::atoi(argv[4]));
        if (!image.rect().contains(at)) return 1;
        const QRgb p = image.pixel(at);
        std::printf("%d %d %d\n", qRed(p), qGreen(p), qBlue(p));
        return 0;
    }
    if (argc >= 8 && QByteArray(argv[1]) == "make") {
        QImage image(std::atoi(argv[3]), std::atoi(argv[4]), QImage::Format_RGB32);
        image.fill(QColor(std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7])));
        return image.save(QString::fromLocal8Bit(argv[2]), nullptr, 95) ? 0 : 1;
    }
    if (argc >= 8 && command == "crop") {
        QImage image(QString::fromLocal8Bit(argv[2]));
        if (image.isNull()) return 1;
        const QRect part(std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]),
                         std::atoi(argv[7]));
        return image.copy(part & image.rect()).save(QString::fromLocal8Bit(argv[3])) ? 0 : 1;
    }
    if (argc >= 6 && command == "scene") {
        const int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
        if (width <= 0 || height <= 0) return 1;
        const QImage image = scene(width, height, quint32(std::strtoul(argv[5], nullptr, 10)));
        return image.save(QString::fromLocal8Bit(argv[2]), nullptr, 92) ? 0 : 1;
    }
    if (argc >= 5 && (command == "grid" || command == "checker")) {
        const int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
        const QImage image = command == "grid" ? grid(width, height) : checker(width, height);
        return image.save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
    }
    if (argc >= 7 && command == "ischecker") {
        const QImage image(QString::fromLocal8Bit(argv[2]));
        const QRect part(std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                         std::atoi(argv[6]));
        return isChecker(image, part) ? 0 : 1;
    }
    if (argc >= 5 && command == "sample")
        return samplePixel(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    if (argc >= 6 && command == "gif") return writeGif(argc, argv);
    if (argc >= 3 && command == "close") return closeWindow(argv[2]);
    if (argc >= 3 && command == "watch") return watchTitles(argv[2]);
    if (command == "bells") return watchBells();
    if (argc >= 3 && command == "clipboard") {
        QGuiApplication app(argc, argv);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        if (!data || data->formats().isEmpty()) return 1;
        const QByteArray bytes = QByteArray(argv[2]) == "TARGETS"
                                     ? data->formats().join('\n').toUtf8() + '\n'
                                     : data->data(QString::fromLatin1(argv[2]));
        if (bytes.isEmpty()) return 1;
        return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) ==
                       size_t(bytes.size())
                   ? 0
                   : 1;
    }
    if (argc >= 7 && command == "cover") return cover(argc, argv);
    if (argc >= 5 && command == "drag") return drag(argc, argv);
    if (argc >= 4 && command == "rootbytes") return setRootBytes(argv[2], argv[3]);
    std::fprintf(stderr,
                 "usage: x11-probe grab FILE | rect FILE R G B | make FILE W H R G B |\n"
                 "       crop IN OUT X Y W H | scene FILE W H VARIANT | close WINDOW |\n"
                 "       watch PREFIX | bells | clipboard TYPE | cover X Y W H MS |\n"
                 "       drag X Y URI... | rootbytes NAME FILE\n");
    return 64;
}
