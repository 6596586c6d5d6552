/*
 * Implements the small platform interfaces over Qt and gathers them, with the media, registry and
 * other adapters, into one Platform. The windows reach Qt through these objects, which the
 * Platform owns from then on.
 */
#include "platform/platform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>

#include "platform/file_chooser.h"
#include "platform/resources.h"

namespace quorvane {

namespace {

class QtBeeper : public Beeper {
public:
    void beep() override { QApplication::beep(); }
};

class QtMessageBoxes : public MessageBoxes {
public:
    void show(const QString& text, MsgIcon icon, const QString& title) override {
        QMessageBox box;
        box.setIcon(qtIcon(icon));
        box.setWindowTitle(title);
        box.setTextFormat(Qt::PlainText);  // texts may name files, which are not markup
        box.setText(text);
        box.setStandardButtons(QMessageBox::Ok);
        // Blocks until the box is closed, while its own event loop keeps running.
        box.exec();
    }

private:
    static QMessageBox::Icon qtIcon(MsgIcon icon) {
        switch (icon) {
            case MsgIcon::Information:
                return QMessageBox::Information;
            case MsgIcon::Exclamation:
                return QMessageBox::Warning;
            case MsgIcon::Critical:
                return QMessageBox::Critical;
            case MsgIcon::None:
                break;
        }
        return QMessageBox::NoIcon;
    }
};

class MonotonicClock : public Clock {
public:
    // The timer must be started before it is read; seconds() therefore counts from construction,
    // and only differences between readings matter.
    MonotonicClock() { timer_.start(); }
    double seconds() override { return double(timer_.nsecsElapsed()) / 1e9; }

private:
    QElapsedTimer timer_;
};

class QtEventPump : public EventPump {
public:
    // Handles what is pending and returns. Event handlers run inside this call, so the caller's
    // state may have changed afterwards.
    void processEvents() override { QCoreApplication::processEvents(); }
};

}  // namespace

std::unique_ptr<Platform> Platform::real(const QStringList& arguments) {
    quorvaneInitResources();
    // Each pointer member is assigned below. Platform::beep() and message() use theirs without a
    // null test, so a new adapter needs its line here too.
    auto platform = std::make_unique<Platform>();
    platform->beeper = std::make_unique<QtBeeper>();
    platform->messageBoxes = std::make_unique<QtMessageBoxes>();
    platform->clock = std::make_unique<MonotonicClock>();
    platform->events = std::make_unique<QtEventPump>();
    platform->fileChooser = std::make_unique<QtFileChooser>();
    platform->media = makeGstMediaControl();
    platform->shortPath = makeShortPathLookup();
    platform->registry = machineHive();
    platform->programs = std::make_unique<ProcessStarter>();
    platform->commandLine = joinCommandLine(arguments);
    return platform;
}

// Drops the program name: {"app", "-x", "a b"} gives "-x a b", where the borders between arguments
// can no longer be told. With no arguments the text is empty.
QString joinCommandLine(const QStringList& arguments) { return arguments.mid(1).join(' '); }

}  // namespace quorvane
