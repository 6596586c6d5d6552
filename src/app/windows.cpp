// The program's windows by name.
#include "app/windows.h"

#include "about/frm_about.h"
#include "app/frm_splash.h"
#include "media/form2.h"
#include "overview/overview.h"
#include "properties/frm_properties.h"
#include "slideshow/form4.h"
#include "viewer/form1.h"
#include "viewer/form3.h"

namespace quorvane {

// Stores a factory for each name and builds no window here. The lambdas hold ctx by reference, so
// it must outlive every call to them; runProgram keeps it on its stack until the event loop
// returns.
void registerWindows(AppContext& ctx) {
    auto& windows = ctx.windows;
    // Main asks for this window by the literal "frmSplash", so kName must match it.
    windows.add(frmSplash::kName, [&ctx] { return new frmSplash(ctx); });
    windows.add(Form1::kName, [&ctx] { return new Form1(ctx); });
    windows.add(Form2::kName, [&ctx] { return new Form2(ctx); });
    windows.add(frmAbout::kName, [&ctx] { return new frmAbout(ctx); });
    windows.add(Form3::kName, [&ctx] { return new Form3(ctx); });
    windows.add(Form4::kName, [&ctx] { return new Form4(ctx); });
    windows.add(Overview::kName, [&ctx] { return new Overview(ctx); });
    windows.add(frmProperties::kName, [&ctx] { return new frmProperties(ctx); });
}

}  // namespace quorvane
