#pragma once
// The program's windows over the test platform, with the slideshow window open and a folder
// for pictures and list files.

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

#include "slideshow/form4.h"
#include "support/fake_platform.h"
#include "support/pictures.h"
#include "support/test_pictures.h"
#include "viewer/form1.h"
#include "viewer/form3.h"

namespace quorvane::testing {

class SlideshowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        app.ctx->windows.Show(Form1::kName);
        app.ctx->windows.get<Form1>().Command4_Click();  // "Dia-Show"
    }

    WindowRegistry& windows() { return app.ctx->windows; }
    Form4& form4() { return windows().get<Form4>(); }
    Form3* form3() { return windows().ifLoaded<Form3>(); }
    Form1& form1() { return windows().get<Form1>(); }

    QStringList entries() {
        QStringList list;
        for (qint16 i = 0; i < form4().List1->ListCount(); ++i) list << form4().List1->List(i);
        return list;
    }
    void setEntries(const QStringList& list) {
        form4().List1->Clear();
        for (const QString& entry : list) form4().List1->AddItem(entry);
    }
    // A solid picture of size in the test's folder.
    QString picture(const QString& name, QSize size = {64, 48}, const QColor& colour = Qt::red) {
        return writePicture(dir.filePath(name), size.width(), size.height(), colour);
    }
    // A file of those bytes in the test's folder.
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        return writeBytes(path, bytes) ? path : QString();
    }

    TestApp app;
    QTemporaryDir dir;
};

}  // namespace quorvane::testing
