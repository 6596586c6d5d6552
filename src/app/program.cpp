#include "app/program.h"

#include <QApplication>
#include <QTranslator>

#include "app/module1.h"
#include "app/windows.h"
#include "pictures/display_colour.h"
#include "pictures/worker/decode_worker.h"
#include "pictures/worker/worker_pool.h"
#include "platform/app_context.h"
#include "platform/app_info.h"
#include "platform/file_names.h"
#include "platform/fonts.h"
#include "platform/german.h"
#include "platform/monitor_profile.h"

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
    // The windows show the decoded sRGB pixels converted for the screen's profile, if it has one.
    monitor_profile::setConversion(display_colour::fromSrgb);

    QTranslator qtGerman;
    installGermanTranslations(qtGerman);

    // The arguments from their bytes (what Qt left of them): QApplication::arguments() would
    // put U+FFFD for the bytes of a file name that are not UTF-8.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << file_names::fromLocalBytes(argv[i]);
    auto platform = Platform::real(arguments);
    AppContext ctx(*platform);
    registerWindows(ctx);
    ctx.windows.onLastUnload = [] { QCoreApplication::quit(); };

    Main(ctx);
    if (ctx.windows.loadedCount() == 0) return 0;
    return app.exec();
}

}  // namespace quorvane
