#include "MessageBox.h"

namespace quendral {

namespace {

std::optional<QMessageBox::StandardButton> nextAnswer;
std::optional<MessageBox::Shown> lastShown;
int boxesShown = 0;

/// CR LF from the parser, and any lone CR, become the line feeds that Qt shows as line breaks.
QString withLineFeeds(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

void MessageBox::showError(const QString &title, const QString &text) {
    show(QMessageBox::Critical, title, text);
}

QMessageBox::StandardButton MessageBox::show(QMessageBox::Icon icon, const QString &title,
                                             const QString &text) {
    const QString shownText = withLineFeeds(text);
    lastShown = Shown{title, shownText, icon};
    ++boxesShown;
    if (nextAnswer) {
        const auto answer = *nextAnswer;
        nextAnswer.reset();
        return answer;
    }
    QMessageBox box(icon, title, shownText, QMessageBox::Ok);
    box.setObjectName(QLatin1String(objectName));
    box.setTextFormat(Qt::PlainText);
    // The user can select and copy the message, e.g. to pass a parser's reason on.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.setWindowModality(Qt::ApplicationModal);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void MessageBox::setNextAnswer(QMessageBox::StandardButton answer) {
    nextAnswer = answer;
}

std::optional<MessageBox::Shown> MessageBox::takeLastShown() {
    return std::exchange(lastShown, std::nullopt);
}

int MessageBox::shownCount() noexcept {
    return boxesShown;
}

} // namespace quendral
