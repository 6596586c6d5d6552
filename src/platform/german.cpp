/*
 * Switches number and date formats and Qt's own texts to German.
 */
#include "platform/german.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace quorvane {

bool installGermanTranslations(QTranslator& translator) {
    // Set before loading, so German formats apply even when the translation file is missing.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    if (!translator.load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(&translator);
}

}  // namespace quorvane
