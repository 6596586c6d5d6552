#pragma once
// Answering Qt's real file dialog in tests, as a person would once it is open.

#include <QFileDialog>
#include <functional>

namespace quorvane::testing {

// Runs `answer` on the file dialog once it is open (from the event loop, so call it before the
// call that opens the dialog). No dialog within 5 s is a test failure.
void whenDialogOpens(std::function<void(QFileDialog*)> answer);

}  // namespace quorvane::testing
