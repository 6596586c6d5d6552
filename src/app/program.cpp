#include "app/program.h"

#include <QApplication>
#include <QTranslator>

#include "app/module1.h"
#include "app/windows.h"
#include "pictures/worker/decode_worker.h"
#include "pictures/worker/worker_pool.h"
#include "platform/app_context.h"
#include "platform/app_info.h"
#include "platform/fonts.h"
#include "platform/german.h"

namespace quorvane {

int runProgram(int argc, char** argv) {
    if (auto status = decode_worker::runIfRequested(argc, argv)) return *status;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    QApplication::setApplicationVersion(app_info::versionNumber());
    QApplication::setDesktopFileName(QStringLiteral("quorvane"));
    // The program ends when no window is loaded, not when the last one is hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    // The decoding workers get ready while the splash shows.
    worker_pool::start();
    fonts::install();

    QTranslator qtGerman;
    installGermanTranslations(qtGerman);

    auto platform = Platform::real(QApplication::arguments());
    AppContext ctx(*platform);
    registerWindows(ctx);
    ctx.windows.onLastUnload = [] { QCoreApplication::quit(); };

    Main(ctx);
    if (ctx.windows.loadedCount() == 0) return 0;
    return app.exec();
}

}  // namespace quorvane
