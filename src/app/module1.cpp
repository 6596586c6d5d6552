/*
 * Runs the start sequence before the application's event loop does, so it paints the splash
 * directly and pumps events by hand while it waits.
 */
#include "app/module1.h"

#include <QThread>

#include "app/frm_splash.h"
#include "viewer/form1.h"

namespace quorvane {

void Main(AppContext& ctx) {
    ctx.windows.Show(frmSplash::kName);
    if (frmSplash* splash = ctx.windows.ifLoaded<frmSplash>()) splash->repaint();
    ctx.windows.Load(Form1::kName);

    const double pause = 1.5;
    // Taken after the main window has loaded, so a slow load lengthens the splash's time.
    const double start = ctx.platform.clock->seconds();
    while (ctx.platform.clock->seconds() - start < pause) {
        ctx.platform.events->processEvents();
        QThread::msleep(5);  // keeps the wait from spinning a core
    }

    ctx.windows.Unload(frmSplash::kName);
    ctx.windows.Show(Form1::kName);
}

}  // namespace quorvane
