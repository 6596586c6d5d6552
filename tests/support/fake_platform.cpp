/*
 * Builds the program's windows over scripted fakes and takes them down again. The TestApp
 * constructor keeps a plain pointer to each fake for the test and gives its ownership to the
 * Platform, on which the context is then built. Calls made by the windows land in the fakes, which
 * record them and answer from queues, and each pump of events moves the fake clock on.
 */
#include "support/fake_platform.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "app/windows.h"
#include "platform/errors.h"
#include "platform/resources.h"

namespace quorvane::testing {

// The hook runs before the clock moves, so it still sees the old time; at the default step of
// 0.05, twenty pumps make one second.
void SteppingEvents::processEvents() {
    QCoreApplication::processEvents();
    if (onPump) onPump();
    clock.now += step;
}

ChooserResult ScriptedChooser::choose(const ChooserRequest& request) {
    requests.append(request);
    if (answers.isEmpty()) return {};
    Answer answer = answers.takeFirst();
    // Just the last path component is searched for a dot: with suffix "jpg", "a.b/bild" becomes
    // "a.b/bild.jpg", while "bild.x" stays.
    if (answer.typed && !request.defaultSuffix.isEmpty())
        for (QString& file : answer.result.files)
            if (!QFileInfo(file).fileName().contains('.')) file += '.' + request.defaultSuffix;
    return answer.result;
}

qint32 RecordingMediaControl::sendString(const QByteArray& command) {
    commands.append(command);
    return statuses.isEmpty() ? 0 : statuses.takeFirst();
}

TestApp::TestApp(const QString& commandLine) : platform(std::make_unique<Platform>()) {
    quorvaneInitResources();
    auto beeperOwned = std::make_unique<CountingBeeper>();
    auto boxesOwned = std::make_unique<RecordingMessageBoxes>();
    auto clockOwned = std::make_unique<FakeClock>();
    // The pump holds a reference to the clock object, which stays valid because moving the
    // unique_ptr does not move the object.
    auto eventsOwned = std::make_unique<SteppingEvents>(*clockOwned);
    auto chooserOwned = std::make_unique<ScriptedChooser>();
    auto mediaOwned = std::make_unique<RecordingMediaControl>();
    beeper = beeperOwned.get();
    boxes = boxesOwned.get();
    clock = clockOwned.get();
    events = eventsOwned.get();
    chooser = chooserOwned.get();
    media = mediaOwned.get();
    platform->beeper = std::move(beeperOwned);
    platform->messageBoxes = std::move(boxesOwned);
    platform->clock = std::move(clockOwned);
    platform->events = std::move(eventsOwned);
    platform->fileChooser = std::move(chooserOwned);
    platform->media = std::move(mediaOwned);
    platform->shortPath = makeShortPathLookup();
    platform->commandLine = commandLine;
    ctx = std::make_unique<AppContext>(*platform);
    registerWindows(*ctx);
    ctx->windows.onLastUnload = [this] { ++lastUnloads; };
}

TestApp::~TestApp() {
    // Unload what is still loaded, without running into the last-unload hook.
    ctx->windows.onLastUnload = nullptr;
    for (int guard = 0; guard < 20 && ctx->windows.loadedCount() > 0; ++guard)
        for (const char* name : {"frmSplash", "Form1", "Form2", "Form3", "Form4", "frmAbout"}) {
            // An exception leaving a destructor would end the process, and the other windows still
            // need their turn.
            try {
                ctx->windows.Unload(name);
            } catch (const VbError&) {
            }
        }
    flushDeletes();
}

void flushDeletes() {
    // processEvents alone does not deliver deferred deletes, so they are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

}  // namespace quorvane::testing
