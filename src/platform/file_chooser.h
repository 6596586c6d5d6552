#pragma once
// The real file chooser: Qt's own (non-native) QFileDialog, a fresh one for every use. Building
// one points every settings path of the process nowhere (see the constructor), so the dialog
// keeps its folder and history for the run only.

#include "platform/platform.h"

namespace quorvane {

class QtFileChooser : public FileChooser {
public:
    QtFileChooser();
    ChooserResult choose(const ChooserRequest& request) override;
};

}  // namespace quorvane
