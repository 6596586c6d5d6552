// Windows that open at a place of their own put their inner area there, not their outer frame.
#include <gtest/gtest.h>

#include <functional>

#include "about/frm_about.h"
#include "media/form2.h"
#include "platform/twips.h"
#include "support/fake_platform.h"
#include "support/qt_printers.h"
#include "viewer/form1.h"

namespace quorvane {
namespace {

using testing::TestApp;

TEST(WindowPlaces, InnerAreaOpensWhereTheLayoutPlacesIt) {
    TestApp app;
    WindowRegistry& windows = app.ctx->windows;
    struct Case {
        const char* name;
        int left, top;  // twips
        std::function<QWidget*()> innerArea;
    } cases[] = {
        // The main window's inner area begins with its menu bar.
        {Form1::kName, 4740, 2100, [&] { return static_cast<QWidget*>(&windows.get<Form1>()); }},
        {Form2::kName, 5670, 7545, [&] { return static_cast<QWidget*>(&windows.get<Form2>()); }},
        {frmAbout::kName, 2340, 1935,
         [&] { return static_cast<QWidget*>(&windows.get<frmAbout>()); }},
    };
    for (const Case& c : cases) {
        windows.Show(c.name);
        Window* window = windows.ifLoaded(c.name);
        ASSERT_NE(window, nullptr) << c.name;
        // The window has a frame around its inner area, so the two places differ.
        ASSERT_NE(window->frameGeometry().topLeft(), window->geometry().topLeft()) << c.name;
        EXPECT_EQ(c.innerArea()->mapToGlobal(QPoint(0, 0)),
                  twipsRect(c.left, c.top, 0, 0).topLeft())
            << c.name;
    }
}

}  // namespace
}  // namespace quorvane
