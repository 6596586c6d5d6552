#pragma once
// The full view: the current picture (Form1's Tag at load time) fitted into a 15250 x 8500 twip
// box. The main window's "Vollbild" opens it, the slideshow builds it afresh for every picture;
// closing it always brings the main window back.

#include "app/app_context.h"
#include "platform/controls.h"

namespace quorvane {

class Form3 : public Window {
    Q_OBJECT
public:
    static constexpr const char* kName = "Form3";
    static constexpr double kBoxWidth = 15250;
    static constexpr double kBoxHeight = 8500;

    explicit Form3(AppContext& ctx);

    void Form_Load() override;
    void Form_Unload() override;

    // The device pixels a picture of pictureSize is decoded for when a freshly built full view
    // shows it: what FitPicture computes there, for prefetching the slideshow's next picture.
    static QSize shownSizeFor(QSize pictureSize, qreal devicePixelRatio);

    ImageControl* Image1;
    PictureBox* Picture1;

private:
    AppContext& ctx_;
};

}  // namespace quorvane
