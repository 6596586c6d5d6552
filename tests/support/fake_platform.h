#pragma once
// A platform for window tests: counts beeps, records message boxes, answers file dialogs from
// a script, and runs a clock that advances whenever events are processed.

#include <QList>
#include <functional>
#include <memory>

#include "platform/app_context.h"
#include "platform/platform.h"
#include "support/qt_printers.h"

namespace quorvane::testing {

struct CountingBeeper : Beeper {
    int count = 0;
    void beep() override { ++count; }
};

struct RecordingMessageBoxes : MessageBoxes {
    struct Shown {
        QString text;
        MsgIcon icon;
        QString title;
    };
    QList<Shown> shown;
    std::function<void()> onShow;  // runs while the box is "open"
    void show(const QString& text, MsgIcon icon, const QString& title) override {
        shown.append({text, icon, title});
        if (onShow) onShow();
    }
};

struct FakeClock : Clock {
    double now = 0;
    double seconds() override { return now; }
};

// Processes real Qt events, then lets `step` seconds pass on the fake clock.
struct SteppingEvents : EventPump {
    explicit SteppingEvents(FakeClock& clock) : clock(clock) {}
    FakeClock& clock;
    double step = 0.05;
    std::function<void()> onPump;  // what a person does while events are processed
    void processEvents() override;
};

// Answers each dialog with the next queued answer; cancels when none is queued.
struct ScriptedChooser : FileChooser {
    struct Answer {
        ChooserResult result;
        bool typed = false;  // a name typed into the dialog, not picked from its list
    };
    QList<Answer> answers;
    QList<ChooserRequest> requests;
    // Files picked from the dialog's list: they come back as they are named.
    void answer(const QStringList& files) { answers.append(Answer{{true, files}, false}); }
    // A path typed into the name field: like Qt's dialog, the chooser adds the request's default
    // suffix when the name has no dot.
    void type(const QString& path) { answers.append(Answer{{true, {path}}, true}); }
    void cancel() { answers.append(Answer{}); }
    ChooserResult choose(const ChooserRequest& request) override;
};

// Records every media command; answers with the queued statuses, then 0.
struct RecordingMediaControl : MediaControl {
    QByteArrayList commands;
    QList<qint32> statuses;
    qint32 sendString(const QByteArray& command) override;
};

// The program's windows over the fake platform.
struct TestApp {
    explicit TestApp(const QString& commandLine = {});
    ~TestApp();

    std::unique_ptr<Platform> platform;
    CountingBeeper* beeper;
    RecordingMessageBoxes* boxes;
    FakeClock* clock;
    SteppingEvents* events;
    ScriptedChooser* chooser;
    RecordingMediaControl* media;  // the short-path lookup is the real one
    std::unique_ptr<AppContext> ctx;
    int lastUnloads = 0;  // how often the last loaded window went
};

// Deletes windows whose unload asked for a later delete.
void flushDeletes();

}  // namespace quorvane::testing
