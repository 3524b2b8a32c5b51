#pragma once

#include <QString>

class QCoreApplication;

namespace zazo {

// Loads Qt's own texts (standard buttons, the file and print dialogs) in Bosnian, or in
// Croatian where Qt ships no Bosnian ones (Debian's qt6-translations-l10n), and makes that
// language the default locale, in which the system also names the types of files.
// Returns the name of the file loaded, empty when neither is installed.
QString installQtTranslations(QCoreApplication &app);

} // namespace zazo
