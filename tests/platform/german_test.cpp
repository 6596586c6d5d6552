/*
 * Checks that installing the translator makes Qt's own dialog button texts come out in German,
 * then removes it again so that later tests in the same process see the texts unchanged.
 */
#include "platform/german.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>

#include "support/qt_printers.h"

namespace quorvane {
namespace {

TEST(German, QtsOwnDialogButtonsSpeakGerman) {
    QTranslator translator;
    ASSERT_TRUE(installGermanTranslations(translator));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Open"), "Öffnen");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Save"), "Speichern");
    QCoreApplication::removeTranslator(&translator);
}

}  // namespace
}  // namespace quorvane
