#pragma once
// The slideshow window: the picture list, its selection, clearing, saving and loading, and the
// timed presentation of the list in the full view with its pace slider and progress bar.
// It has no load or unload handler; SlideIndex lives in AppContext and outlives an unload.

#include <QPushButton>

#include "dialogs/common_dialog.h"
#include "platform/app_context.h"
#include "platform/controls.h"
#include "platform/list_box.h"
#include "platform/progress_bar.h"
#include "platform/slider.h"
#include "platform/timer_control.h"

namespace quorvane {

class Form4 : public Window {
    Q_OBJECT
public:
    static constexpr const char* kName = "Form4";

    explicit Form4(AppContext& ctx);
    ~Form4() override;

    // Picture selection and the list.
    void Command1_Click();  // "Dateien auswählen"
    void Command6_Click();  // "Liste leeren"
    // Running the slideshow.
    void Command2_Click();  // "Start"
    void Command3_Click();  // "stop"
    void Slider1_Click();
    void Timer1_Timer();
    // List files.
    void Command4_Click();  // "Liste speichern unter"
    void Command5_Click();  // "Gespeicherte Liste öffnen"

    QPushButton* Command1;
    QPushButton* Command4;
    QPushButton* Command5;
    QPushButton* Command6;
    ListBox* List1;
    ImageControl* Image1;
    SliderControl* Slider1;
    ProgressBarControl* ProgressBar1;
    QPushButton* Command2;
    QPushButton* Command3;
    TimerControl* Timer1;
    CommonDialog CommonDialog1;

private:
    void createControls();
    void placeControls();  // in twips, with the tab order
    void connectEvents();

    // Decodes the entry the next step shows in the background while the timer runs.
    void prefetchNextPicture();
    AppContext& ctx_;
};

}  // namespace quorvane
