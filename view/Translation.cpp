/*
 * Reads the language from the settings and installs the translators for it, Qt's own texts first
 * and then the application's.
 */
#include "Translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QSettings>
#include <QTranslator>

namespace quendral::view {

namespace {

bool install(QCoreApplication &application, const QString &file, const QString &folder) {
    // The application owns the translator, which must outlive this call to be of use; one that
    // fails to load is deleted at once.
    auto *translator = new QTranslator(&application);
    if (!translator->load(file, folder)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace

QString chosenLanguage() {
    const QSettings settings(QStringLiteral("Quendral"), QStringLiteral("quendral-view"));
    const QString language = settings.value(QStringLiteral("language")).toString();
    // A setting that is missing and one that is empty both give the default language.
    return language.isEmpty() ? QString::fromLatin1(defaultLanguage) : language;
}

bool installTranslations(QCoreApplication &application, const QString &language) {
    // Installed after the application's own translators, so these win for Qt's texts too.
    install(application, QStringLiteral("qtbase_") + language,
            QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // Only this result is returned: without Qt's translation the call can still succeed.
    return install(application, QStringLiteral("quendral-view_") + language,
                   QStringLiteral(":/i18n"));
}

} // namespace quendral::view
