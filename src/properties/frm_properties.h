#pragma once
// The properties window "Eigenschaften": what the shown picture's file says about itself, as a
// two-column list of labels and values in the groups Datei, Bild, Aufnahme and Ort, and the
// picture's histogram under it (H). It follows the picture of the window named in its Tag
// (properties_window::toggle sets it), within the same step. Ctrl+C copies the rows; Esc and
// Alt+Enter close it.

#include <QGridLayout>
#include <QLabel>
#include <QPointer>

#include "platform/app_context.h"
#include "platform/controls.h"
#include "properties/histogram_view.h"
#include "properties/property_rows.h"

namespace quorvane {

class frmProperties : public Window {
    Q_OBJECT
public:
    static constexpr const char* kName = "frmProperties";

    explicit frmProperties(AppContext& ctx);

    // Shows the properties of the picture at path, `size` its upright size (none: the empty
    // window).
    void showPicture(const QString& path, QSize size);
    const std::vector<properties::Row>& rows() const { return rows_; }
    void copyRows();
    void toggleHistogram();
    properties::HistogramView* histogram;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Follows the image control "Image1" of the window named in Tag.
    void follow();
    void pictureChanged();

    AppContext& ctx_;
    QWidget* list_;
    QGridLayout* grid_;
    std::vector<properties::Row> rows_;
    std::vector<std::pair<QString, QString>> labels_;  // group and label of each value shown
    std::vector<QLabel*> values_;                      // owned by list_
    QPointer<ImageControl> image_;
    QMetaObject::Connection followed_;
    QString path_;
};

}  // namespace quorvane
