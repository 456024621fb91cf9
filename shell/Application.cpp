/*
 * Turns failures into message boxes and sets up the application object. An exception that escapes
 * event delivery is caught in notify, passes to HandleException, which rethrows it to learn its
 * type, and ends in ShowException, which needs no application object to exist. The text helpers
 * build the title, the messages and the module-relative address for the reports.
 */
#include "Application.h"

#include "DesktopKeys.h"
#include "MessageBox.h"

#include <quendral/map/Failure.h>

#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <dlfcn.h>

#include <bit>
#include <cstdint>

namespace quendral {

namespace {

/// The design's font "MS Sans Serif", 8 points, mapped onto a close sans font of this desktop.
QFont designFont() {
    QFont font(QStringLiteral("Liberation Sans"), 8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

/// Qt's own texts (the buttons of message boxes, the file dialog, the text pane's menu) in the
/// user's language, from the translations installed with Qt. Our own texts are Czech as they
/// stand and are not translated.
void installQtTranslations(QCoreApplication &application) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // "qt" gathers the catalogues of Qt's modules; the text pane's library has its own.
    for (const auto *catalogue : {"qt", "qscintilla"}) {
        // The application is the parent and so owns each translator that loads; one that finds no
        // catalogue for the locale is deleted at once.
        auto *translator = new QTranslator(&application);
        if (translator->load(QLocale(), QString::fromLatin1(catalogue), QStringLiteral("_"),
                             folder))
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
    }
}

QString fileNameOf(const QString &programPath) {
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole text.
    return programPath.mid(programPath.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

QString applicationTitleFromPath(const QString &programPath) {
    QString title = fileNameOf(programPath);
    // For "/opt/QUENDRAL.bin" the file name is cut to "QUENDRAL" and becomes "Quendral". A name
    // that begins with a full stop gives an empty title.
    const auto stop = title.indexOf(QLatin1Char('.'));
    if (stop >= 0)
        title.truncate(stop);
    if (title.size() > 1)
        title = title.left(1) + title.mid(1).toLower();
    return title;
}

std::string withFullStop(std::string message) {
    // The cast matters where char is signed: the bytes of a non-ASCII UTF-8 character would be
    // negative there and sort before the full stop.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message += '.';
    return message;
}

QString applicationErrorText(std::string_view kind, const QString &module, const QString &address,
                             std::string_view message) {
    // One arg call fills all three places in a single pass, so a "%2" inside the kind or the
    // module name stays as it is. The message is appended afterwards for the same reason.
    QString text = QStringLiteral("Exception %1 in module %2 at %3.\n")
                       .arg(QString::fromUtf8(kind.data(), static_cast<qsizetype>(kind.size())),
                            module, address);
    text += QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
    if (!message.empty() && message.back() != '.')
        text += QLatin1Char('.');
    return text;
}

QString codeAddress(const void *code) {
    auto address = std::bit_cast<std::uintptr_t>(code);
    Dl_info info{};
    // When no loaded module holds the address, it stays absolute. Only the low 32 bits are
    // printed: code at 0x7F0000012AB0 in a module loaded at 0x7F0000000000 gives "00012AB0".
    if (dladdr(code, &info) != 0 && info.dli_fbase != nullptr)
        address -= std::bit_cast<std::uintptr_t>(info.dli_fbase);
    return QStringLiteral("%1")
        .arg(static_cast<qulonglong>(address & 0xFFFFFFFFu), 8, 16, QLatin1Char('0'))
        .toUpper();
}

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv),
      title_(applicationTitleFromPath(argc > 0 ? QString::fromLocal8Bit(argv[0]) : QString())),
      moduleName_(fileNameOf(argc > 0 ? QString::fromLocal8Bit(argv[0]) : QString())) {
    setFont(designFont());
    installEventFilter(new DesktopKeys(this));
    installQtTranslations(*this);
}

TApplication *TApplication::instance() noexcept {
    return qobject_cast<TApplication *>(QCoreApplication::instance());
}

bool TApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException();
        return false;
    }
}

void TApplication::ShowException(const std::exception &failure) noexcept {
    const auto *application = instance();
    const QString title = application != nullptr ? application->Title() : QString();
    MessageBox::showError(title, QString::fromStdString(withFullStop(failure.what())));
}

void TApplication::HandleException() noexcept {
    try {
        // Rethrows the exception being handled, so this may be called only from within a catch
        // block; with none active, the program terminates.
        throw;
    } catch (const std::exception &failure) {
        ShowException(failure);
    } catch (...) {
        ShowException(std::runtime_error("Unknown failure"));
    }
}

} // namespace quendral
