// Program entry: German throughout, the real platform, the windows, then Main.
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

int main(int argc, char** argv) {
    if (auto status = quorvane::decode_worker::runIfRequested(argc, argv)) return *status;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    QApplication::setApplicationVersion(quorvane::app_info::versionNumber());
    QApplication::setDesktopFileName(QStringLiteral("quorvane"));
    // The program ends when no window is loaded, not when the last one is hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    // The decoding workers get ready while the splash shows.
    quorvane::worker_pool::start();
    quorvane::fonts::install();

    QTranslator qtGerman;
    quorvane::installGermanTranslations(qtGerman);

    auto platform = quorvane::Platform::real(QApplication::arguments());
    quorvane::AppContext ctx(*platform);
    quorvane::registerWindows(ctx);
    ctx.windows.onLastUnload = [] { QCoreApplication::quit(); };

    quorvane::Main(ctx);
    if (ctx.windows.loadedCount() == 0) return 0;
    return app.exec();
}
