#pragma once
// The interface is German whatever the user's locale, Qt's own dialogs included.

class QTranslator;

namespace quorvane {

// Loads Qt's German translations into translator and installs it; false when they are missing.
bool installGermanTranslations(QTranslator& translator);

}  // namespace quorvane
