/*
 * Fills a scrolling grid with label and value rows for one picture and draws its histogram
 * underneath on request. Each show event runs follow(), which looks up the image control of the
 * window named in Tag, so Tag has to be set before the window is shown. From then on the control's
 * signal leads to pictureChanged(), which calls showPicture() when the path differs from path_.
 * showPicture() turns file and worker facts into rows_ and brings the grid into line with them;
 * labels_ and values_ run parallel to the rows shown.
 */
#include "properties/frm_properties.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "pictures/worker/worker_pool.h"
#include "platform/errors.h"

namespace quorvane {

namespace {

// The accessible name is a copy of the text, so code that later changes the text has to set both.
QLabel* textLabel(QWidget* parent, const QString& text, bool bold = false) {
    auto* label = new QLabel(text, parent);
    label->setAccessibleName(text);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

}  // namespace

frmProperties::frmProperties(AppContext& ctx) : Window(ctx.windows, kName), ctx_(ctx) {
    setWindowFlags(Qt::Window);
    setCaption(QStringLiteral("Eigenschaften"));
    resize(460, 560);
    auto* layout = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    list_ = new QWidget(scroll);
    list_->setObjectName(QStringLiteral("Rows"));
    grid_ = new QGridLayout(list_);
    grid_->setColumnStretch(1, 1);
    // Keeps a short list together at the top instead of spreading its lines over the whole height.
    grid_->setAlignment(Qt::AlignTop);
    scroll->setWidget(list_);
    layout->addWidget(scroll, 1);
    histogram = new properties::HistogramView(this);
    histogram->hide();
    layout->addWidget(histogram, 0, Qt::AlignHCenter);
}

void frmProperties::showPicture(const QString& path, QSize size) {
    path_ = path;
    properties::FileFacts file;
    pictures::PictureFacts facts;
    if (!path.isEmpty()) {
        const QFileInfo info(path);
        file.name = info.fileName();
        file.folder = QDir::toNativeSeparators(info.absolutePath());
        // -1 makes fileSize() return an empty text, which drops the size row for a file that is
        // gone.
        file.bytes = info.exists() ? info.size() : -1;
        file.modified = info.lastModified();
        ErrorsIgnored ignored;  // a file that cannot be read has only what the folder tells
        ignored([&] { facts = worker_pool::facts(path); });
    }
    rows_ = path.isEmpty() ? std::vector<properties::Row>()
                           : properties::propertyRows(file, facts, size);
    setCaption(path.isEmpty() ? QStringLiteral("Eigenschaften")
                              : QStringLiteral("Eigenschaften – ") + file.name);

    // The same labels as before (a step between two photos of one camera): only the values
    // change. Otherwise the list is built anew.
    bool sameLabels = values_.size() == rows_.size();
    // labels_ and values_ grow and are cleared together, so equal sizes of values_ and rows_ also
    // keep the index into labels_ in range.
    for (size_t i = 0; sameLabels && i < rows_.size(); ++i)
        sameLabels = labels_[i] == std::pair(rows_[i].group, rows_[i].label);
    if (sameLabels) {
        for (size_t i = 0; i < rows_.size(); ++i) {
            values_[i]->setText(rows_[i].value);
            values_[i]->setAccessibleName(rows_[i].value);
        }
        return;
    }
    // takeAt() hands over the layout item but does not delete its widget, so both are deleted
    // here; it returns null once the grid is empty.
    while (QLayoutItem* item = grid_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    labels_.clear();
    values_.clear();
    QString group;
    int line = 0;
    for (const properties::Row& row : rows_) {
        // Rows of a group arrive next to each other, so a heading is due whenever the name
        // changes; the empty start value gives the first group its heading too.
        if (row.group != group) {
            group = row.group;
            grid_->addWidget(textLabel(list_, group, true), line++, 0, 1, 2);
        }
        grid_->addWidget(textLabel(list_, row.label), line, 0, Qt::AlignTop);
        QLabel* value = textLabel(list_, row.value);
        value->setWordWrap(true);
        grid_->addWidget(value, line++, 1);
        labels_.emplace_back(row.group, row.label);
        values_.push_back(value);
    }
}

void frmProperties::copyRows() {
    QGuiApplication::clipboard()->setText(properties::copiedText(rows_));
}

void frmProperties::toggleHistogram() {
    if (histogram->isVisible()) return histogram->hide();
    // The pixels are set before showing because pictureChanged() leaves a hidden histogram alone.
    histogram->showPixels(image_ ? image_->picture().pixels : QImage());
    histogram->show();
}

void frmProperties::showEvent(QShowEvent* event) {
    Window::showEvent(event);
    follow();
}

void frmProperties::follow() {
    ImageControl* image = nullptr;
    if (!Tag.isEmpty() && ctx_.windows.isLoaded(Tag))
        image = ctx_.windows.Load(Tag).findChild<ImageControl*>(QStringLiteral("Image1"));
    if (image != image_) {
        // Without this the control followed before, if it still exists, would go on calling
        // pictureChanged().
        disconnect(followed_);
        image_ = image;
        if (image)
            followed_ =
                connect(image, &ImageControl::pictureChanged, this, &frmProperties::pictureChanged);
    }
    // Forgetting the path makes pictureChanged() read the file again even when the same picture is
    // still shown.
    path_.clear();
    pictureChanged();
}

void frmProperties::pictureChanged() {
    // With path_ just cleared, an empty new path compares equal to it; the second test below still
    // calls showPicture(), which empties the list.
    const Picture shown = image_ ? image_->picture() : Picture{};
    // A turn or a decode at another size shows the same file: only its histogram changes.
    if (shown.path != path_ || shown.path.isEmpty()) showPicture(shown.path, shown.size);
    if (histogram->isVisible()) histogram->showPixels(shown.pixels);
}

void frmProperties::keyPressEvent(QKeyEvent* event) {
    const bool alt = event->modifiers() & Qt::AltModifier;
    const int key = event->key();
    if (key == Qt::Key_Escape || (alt && (key == Qt::Key_Return || key == Qt::Key_Enter))) {
        close();
    } else if (event->matches(QKeySequence::Copy)) {
        copyRows();
    } else if (key == Qt::Key_H && !(event->modifiers() & ~Qt::KeypadModifier)) {
        toggleHistogram();
    } else {
        Window::keyPressEvent(event);
    }
}

}  // namespace quorvane
