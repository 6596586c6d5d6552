// Test entry: a private home (HOME and the XDG folders in a temporary folder of their own), a
// QApplication on the offscreen platform unless the caller chose one (QT_QPA_PLATFORM=xcb under
// Xvfb still works), and a watchdog that rejects a modal dialog left open so a test fails
// instead of hanging.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "pictures/worker/decode_worker.h"
#include "support/private_home.h"

int main(int argc, char** argv) {
    // The pictures these tests load are decoded in workers started from this program.
    if (auto status = quorvane::decode_worker::runIfRequested(argc, argv)) return *status;
    const quorvane::testing::PrivateHome home;
    // GStreamer's plugin registry, a cache of what is installed, would be rebuilt in every
    // private cache; the tests share one in the build folder.
    if (qEnvironmentVariableIsEmpty("GST_REGISTRY"))
        qputenv("GST_REGISTRY", QUORVANE_BINARY_DIR "/gstreamer-registry.bin");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);

    QTimer watchdog;
    int modalTicks = 0;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        modalTicks = modal ? modalTicks + 1 : 0;
        if (modalTicks >= 20) {  // 10 s with the same modal open: nobody will answer it
            std::fprintf(stderr, "watchdog: closing a modal left open: %s\n",
                         qPrintable(modal->windowTitle()));
            modal->close();
            modalTicks = 0;
            ADD_FAILURE() << "a modal dialog was left open";
        }
    });
    watchdog.start(500);
    return RUN_ALL_TESTS();
}
