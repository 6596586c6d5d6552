/*
 * Waits, from a zero-delay timer, for a modal file dialog and passes it to the test's callback.
 */
#include "support/file_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "support/wait_until.h"

namespace quorvane::testing {

void whenDialogOpens(std::function<void(QFileDialog*)> answer) {
    QTimer::singleShot(0, [answer] {
        QFileDialog* dialog = nullptr;
        const bool open = waitUntil(
            [&] {
                // The cast gives null for no widget or another kind of dialog, so neither ends the
                // wait.
                return (dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()));
            },
            5000);
        if (!open) {
            ADD_FAILURE() << "no file dialog opened";
            return;
        }
        answer(dialog);
    });
}

}  // namespace quorvane::testing
