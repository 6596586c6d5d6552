/*
 * Checks the life of windows kept by name: built when first touched, shown and hidden without
 * losing state, and built anew after an unload. The fixture registers how each window is made, and
 * the windows note their handlers in a shared Recorder, so a test can still read the order of
 * events after a window is gone. A counter on onLastUnload stands for the end of the program.
 * Windows with failing handlers are added only by the tests that need them.
 */
#include "platform/window_registry.h"

#include <gtest/gtest.h>

#include <QWindow>

#include "platform/errors.h"
#include "support/qt_printers.h"

namespace quorvane {
namespace {

// A window that records its handlers and reads a control while unloading.
struct Recorder {
    QStringList events;
};

class ProbeWindow : public Window {
public:
    static constexpr const char* kName = "Probe";
    ProbeWindow(WindowRegistry& windows, Recorder& recorder)
        : Window(windows, kName), rec(recorder) {
        // Set in the constructor, so each newly built window starts with it again.
        setCaption("Design caption");
    }
    void Form_Load() override { rec.events << "load"; }
    // Writes to the window while it is being unloaded, so the registry must go on giving out this
    // same object until the handler is done.
    void Form_Unload() override {
        // Still loaded here: touching itself by name must not build a second window.
        rec.events << QString("unload loaded=%1").arg(windows_.isLoaded(kName));
        windows_.get<ProbeWindow>().Tag = "touched while unloading";
    }
    Recorder& rec;
};

class Other : public Window {
public:
    static constexpr const char* kName = "Other";
    explicit Other(WindowRegistry& windows) : Window(windows, kName) {}
};

class WindowRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only stores how to make the window; nothing is built until a test touches it.
        windows.add(ProbeWindow::kName, [this] { return new ProbeWindow(windows, rec); });
        windows.add(Other::kName, [this] { return new Other(windows); });
        windows.onLastUnload = [this] { ++lastUnloads; };
    }
    WindowRegistry windows;
    Recorder rec;
    int lastUnloads = 0;
};

TEST_F(WindowRegistryTest, TouchingAPropertyLoadsTheWindowWithoutShowingIt) {
    EXPECT_FALSE(windows.isLoaded("Probe"));
    windows.get<ProbeWindow>().Tag = "x";
    EXPECT_TRUE(windows.isLoaded("Probe"));
    EXPECT_FALSE(windows.get<ProbeWindow>().isVisible());
    EXPECT_EQ(rec.events, QStringList{"load"});  // loaded once, however often touched
}

TEST_F(WindowRegistryTest, ShowLoadsOnceAndHideKeepsTheState) {
    windows.Show("Probe");
    windows.get<ProbeWindow>().Tag = "kept";
    windows.Hide("Probe");
    windows.Show("Probe");
    EXPECT_TRUE(windows.get<ProbeWindow>().isVisible());
    // Hiding keeps the same object, so its values are still there on the next Show.
    EXPECT_EQ(windows.get<ProbeWindow>().Tag, "kept");
    EXPECT_EQ(rec.events.count("load"), 1);
}

TEST_F(WindowRegistryTest, UnloadRunsTheHandlerWhileLoadedAndResetsDesignValues) {
    // This reference is good only until the Unload below; afterwards the window has to be fetched
    // again.
    auto& probe = windows.get<ProbeWindow>();
    probe.Tag = "changed";
    probe.setCaption("changed");
    windows.Unload("Probe");
    // The flag prints as 1, which shows that the window still counted as loaded inside its
    // handler.
    EXPECT_EQ(rec.events.last(), "unload loaded=1");
    EXPECT_FALSE(windows.isLoaded("Probe"));

    auto& fresh = windows.get<ProbeWindow>();
    EXPECT_EQ(fresh.Tag, "");
    EXPECT_EQ(fresh.Caption(), "Design caption");
}

TEST_F(WindowRegistryTest, UnloadOfAWindowThatIsNotLoadedDoesNothing) {
    windows.Unload("Probe");
    EXPECT_TRUE(rec.events.isEmpty());
    EXPECT_EQ(lastUnloads, 0);
}

TEST_F(WindowRegistryTest, TheProgramEndsWhenTheLastLoadedWindowUnloadsNotWhenHidden) {
    windows.Show("Probe");
    windows.Show("Other");
    windows.Hide("Probe");
    windows.Hide("Other");
    // Hidden windows are still loaded, so the program goes on with nothing on the screen.
    EXPECT_EQ(lastUnloads, 0);
    windows.Unload("Probe");
    EXPECT_EQ(lastUnloads, 0);
    windows.Unload("Other");
    EXPECT_EQ(lastUnloads, 1);
}

TEST_F(WindowRegistryTest, TheCloseBoxUnloadsTheWindow) {
    windows.Show("Probe");
    // Closing by the window itself must take the same way as Unload, handler and last-window count
    // included.
    windows.get<ProbeWindow>().close();
    EXPECT_FALSE(windows.isLoaded("Probe"));
    EXPECT_EQ(rec.events.last(), "unload loaded=1");
    EXPECT_EQ(lastUnloads, 1);
}

// A window whose load or unload handler fails, as a handler without error handling may.
class Failing : public Window {
public:
    static constexpr const char* kName = "Failing";
    Failing(WindowRegistry& windows, bool inLoad) : Window(windows, kName), inLoad_(inLoad) {}
    void Form_Load() override {
        // Written with the namespace because a plain raise would find the member function
        // QWidget::raise() first.
        if (inLoad_) quorvane::raise(err::kFileNotFound, "load failed");
    }
    void Form_Unload() override {
        if (!inLoad_) quorvane::raise(err::kFileNotFound, "unload failed");
    }

private:
    bool inLoad_;
};

TEST_F(WindowRegistryTest, AFailingUnloadHandlerStillUnloadsAndEndsTheProgramWhenNoneIsLeft) {
    windows.add(Failing::kName, [this] { return new Failing(windows, false); });
    windows.Show("Failing");
    windows.Show("Probe");
    // With Probe gone, Failing is the last window, so its unload has to raise the count although
    // it throws.
    windows.Unload("Probe");
    EXPECT_THROW(windows.Unload("Failing"), VbError);
    EXPECT_FALSE(windows.isLoaded("Failing"));
    EXPECT_EQ(lastUnloads, 1);

    // From the close box the failure is reported and goes no further than the close event.
    windows.Show("Failing");
    // An exception must not travel through Qt's event handling. ifLoaded() fetches the window
    // without loading it.
    EXPECT_NO_THROW(windows.ifLoaded("Failing")->close());
    EXPECT_FALSE(windows.isLoaded("Failing"));
    EXPECT_EQ(lastUnloads, 2);
}

TEST_F(WindowRegistryTest, AFailingLoadHandlerLeavesTheWindowNotLoaded) {
    windows.add(Failing::kName, [this] { return new Failing(windows, true); });
    windows.Show("Probe");
    // Becomes null by itself when the window is deleted, so it can be checked without touching a
    // dead object.
    QPointer<Window> failed;
    try {
        windows.Show("Failing");
        FAIL() << "no error";
    } catch (const VbError& e) {
        EXPECT_EQ(e.number(), err::kFileNotFound);
        failed = windows.ifLoaded("Failing");
    }
    EXPECT_EQ(failed, nullptr);
    EXPECT_FALSE(windows.isLoaded("Failing"));
    // Probe is the one left, which is why the failed load does not end the program here.
    EXPECT_EQ(windows.loadedCount(), 1);
    EXPECT_EQ(lastUnloads, 0);

    // With no other window loaded, the failed load leaves none: the program ends.
    windows.Unload("Probe");
    EXPECT_EQ(lastUnloads, 1);
    EXPECT_THROW(windows.Load("Failing"), VbError);
    EXPECT_EQ(windows.loadedCount(), 0);
    // The count goes from 1 to 2 although Failing did not finish loading.
    EXPECT_EQ(lastUnloads, 2);
}

TEST_F(WindowRegistryTest, ACaptionIsShownAndReadBackExactlyAsSet) {
    // Qt reads "[*]" in a window title as the place of its modified marker.
    windows.Show("Probe");
    auto& probe = windows.get<ProbeWindow>();
    // A marker inside the text, two in a row, which Qt would reduce to a single literal one, and
    // one that is not finished.
    for (const QString caption : {"Quorvane - /bilder/[*]urlaub.jpg", "[*][*] x [*]", "a [*"}) {
        probe.setCaption(caption);
        EXPECT_EQ(probe.Caption(), caption);
        // The native window exists once the window has been shown, and its title is the text that
        // is displayed. Caption() alone could match while the display had lost the marker.
        ASSERT_NE(probe.windowHandle(), nullptr);
        EXPECT_EQ(probe.windowHandle()->title(), caption);
    }
}

}  // namespace
}  // namespace quorvane
