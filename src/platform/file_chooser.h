#pragma once
// The real file chooser: Qt's own (non-native) QFileDialog, a fresh one for every use.

#include "platform/platform.h"

namespace quorvane {

class QtFileChooser : public FileChooser {
public:
    ChooserResult choose(const ChooserRequest& request) override;
};

}  // namespace quorvane
