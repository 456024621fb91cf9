#pragma once

#include <QString>

class QCoreApplication;

namespace quendral::view {

/// The language the window speaks unless the settings name another, whatever the desktop's.
inline constexpr char defaultLanguage[] = "cs";

/// The language of the window: the settings' `language` (e.g. "cs"), else defaultLanguage.
QString chosenLanguage();

/// Installs the window's catalogue for `language` (built into the program under :/i18n) and Qt's
/// own catalogue for it, so message boxes and dialogs speak the same language as the window.
/// Returns whether the window's catalogue was found.
bool installTranslations(QCoreApplication &application, const QString &language);

} // namespace quendral::view
