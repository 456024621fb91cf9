/*
 * Turns the exception that stopped a reading into a sentence for the user, with line and column
 * where they can be found. checkReadable() settles files that cannot be opened, and
 * failureReason() picks the wording by the exception's type. Places are not taken from the
 * exception: the file is read a second time, by libxml2 for broken XML or by checkNetwork() for a
 * bad or missing attribute. If that finds nothing, the reason is given without a place.
 */
#include "Failures.h"

#include "Loaded.h"

#include <quendral/map/Check.h>
#include <quendral/map/Document.h>
#include <quendral/map/Failure.h>

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <QCoreApplication>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>

namespace quendral::view {

namespace {

/// Gives this file's texts their own context in the window's catalogue.
class FailuresTexts {
    Q_DECLARE_TR_FUNCTIONS(quendral::view::Failures)
};

struct XmlFault {
    int line = 0;
    int column = 0;
    QString text;
};

/// Keeps the first error libxml2 reports.
void keepFirstError(void *data, const xmlError *error) {
    auto &fault = *static_cast<std::optional<XmlFault> *>(data);
    // Later errors often only follow from the first, so they are ignored, as are warnings. For
    // parser errors libxml2 keeps the column in int2, and its messages end in a line break, which
    // is trimmed.
    if (!fault && error != nullptr && error->level >= XML_ERR_ERROR && error->message != nullptr)
        fault = XmlFault{error->line, error->int2, QString::fromUtf8(error->message).trimmed()};
}

/// libxml2's first error in the document at `path`, with its place.
std::optional<XmlFault> xmlFaultOf(const std::filesystem::path &path) {
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (context == nullptr)
        return std::nullopt;
    std::optional<XmlFault> fault;
    // The handler is the thread's own; it is put back before anything else parses here.
    // The error's pointer is const from libxml2 2.12 on: the handler takes either.
    const xmlStructuredErrorFunc handler = [](void *data, auto error) {
        keepFirstError(data, error);
    };
    xmlSetStructuredErrorFunc(&fault, handler);
    xmlDocPtr document = xmlCtxtReadFile(context, path.c_str(), nullptr,
                                         XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // The handler was given the address of a local variable, so it must not stay set after this
    // function returns.
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    // Freeing the parser context does not free the document it made, so that is done separately.
    if (document != nullptr)
        xmlFreeDoc(document);
    xmlFreeParserCtxt(context);
    return fault;
}

/// The place of the first problem of `code` in the document at `path`.
std::optional<SourcePlace> firstProblemPlace(const std::filesystem::path &path,
                                             std::string_view code) {
    // This second reading only looks for a place. If it fails as well, the caller still reports
    // the original failure, just without one.
    try {
        const Document document = Document::open(path, Document::Reading::Places);
        std::optional<SourcePlace> place;
        checkNetwork(document, [&](const Problem &problem) {
            // The check may report many problems; the first with this code is kept and the rest
            // pass by.
            if (!place && problem.code == code)
                place = problem.place;
        });
        return place;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

QString placed(const std::optional<SourcePlace> &place, const QString &text) {
    if (!place)
        return text;
    return QStringLiteral("%1:%2: %3").arg(place->line).arg(place->column).arg(text);
}

QString unreadableReason(int error) {
    switch (error) {
    case ENOENT:
        return FailuresTexts::tr("Soubor neexistuje.");
    case EACCES:
    case EPERM:
        return FailuresTexts::tr("Chybí oprávnění soubor číst.");
    case EISDIR:
        return FailuresTexts::tr("Je to složka, ne soubor.");
    default:
        return FailuresTexts::tr("Soubor nelze číst (%1).")
            .arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

/// The text between the first two apostrophes of `message`: the value the map could not take.
QString quotedValue(const char *message) {
    // "'1x' is not an integer" gives 1x. With fewer than two apostrophes the second search returns
    // -1 and the result is empty.
    const QString text = QString::fromUtf8(message);
    const auto first = text.indexOf(QLatin1Char('\''));
    const auto last = text.indexOf(QLatin1Char('\''), first + 1);
    return first >= 0 && last > first ? text.mid(first + 1, last - first - 1) : QString();
}

} // namespace

// The number is kept beside the message because unreadableReason() chooses its own wording by it.
FileUnreadable::FileUnreadable(int error)
    : std::runtime_error(std::strerror(error)), error(error) {}

void checkReadable(const std::filesystem::path &path) {
    std::error_code failure;
    // Tested before opening, since a directory may open without an error. An error of the test
    // itself is ignored: the open below then decides.
    if (std::filesystem::is_directory(path, failure))
        throw FileUnreadable(EISDIR);
    std::ifstream in(path, std::ios::binary);
    // EIO stands in when errno is 0, so the exception never carries a number that means success.
    if (!in.is_open())
        throw FileUnreadable(errno != 0 ? errno : EIO);
}

QString failureReason(const std::filesystem::path &path, const std::exception &failure) {
    if (const auto *unreadable = dynamic_cast<const FileUnreadable *>(&failure))
        return unreadableReason(unreadable->error);
    if (dynamic_cast<const NotANetwork *>(&failure) != nullptr)
        return FailuresTexts::tr(
            "Soubor neobsahuje žádné vstupy, hradla ani výstupy, není to popis hradlové sítě.");
    if (dynamic_cast<const EDOMParseError *>(&failure) != nullptr) {
        // Without a fault from libxml2, control runs on to the last line, which shows the
        // exception's own message.
        if (const auto fault = xmlFaultOf(path))
            return FailuresTexts::tr("%1:%2: Soubor není správné XML: %3")
                .arg(fault->line)
                .arg(fault->column)
                .arg(fault->text);
    }
    // The message supplies the value in quotes and the second reading supplies the place of the
    // first bad y.
    if (dynamic_cast<const EConvertError *>(&failure) != nullptr)
        return placed(firstProblemPlace(path, problemCode::badY),
                      FailuresTexts::tr("y hradla „%1“ není celé číslo, hradla nelze seřadit.")
                          .arg(quotedValue(failure.what())));
    if (dynamic_cast<const EVariantError *>(&failure) != nullptr)
        return placed(firstProblemPlace(path, problemCode::missingAttribute),
                      FailuresTexts::tr("Prvku chybí atribut, který mapa potřebuje (%1).")
                          .arg(QString::fromUtf8(failure.what())));
    // Any other failure keeps its own message, with CR LF breaks turned into spaces so that those
    // parts run on in one line.
    return QString::fromUtf8(failure.what()).replace(QStringLiteral("\r\n"), QStringLiteral(" "));
}

} // namespace quendral::view
