/*
 * Runs the start sequence in one blocking call, before runProgram enters the application's event
 * loop.
 */
#include "app/module1.h"

#include <QThread>

namespace quorvane {

void Main(AppContext& ctx) {
    const QString splash = QStringLiteral("frmSplash");
    const QString main = QStringLiteral("Form1");
    ctx.windows.Show(splash);
    // Paints now, because this function processes no events until Form1 has loaded.
    if (Window* shown = ctx.windows.ifLoaded(splash)) shown->repaint();
    ctx.windows.Load(main);

    const double pause = 1.5;
    const double start = ctx.platform.clock->seconds();
    while (ctx.platform.clock->seconds() - start < pause) {
        ctx.platform.events->processEvents();
        QThread::msleep(5);  // keeps the wait from spinning a core
    }

    // Form1, loaded earlier, keeps this from being the last unload, which would quit the program.
    ctx.windows.Unload(splash);
    ctx.windows.Show(main);
}

}  // namespace quorvane
