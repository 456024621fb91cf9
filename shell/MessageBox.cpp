#include "MessageBox.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>
#include <QStyle>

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

/// QMessageBox fixes its size to its contents each time it shows, so a minimum width set on
/// the box itself is overridden; a spacer across its grid's columns widens the contents instead.
void keepAtLeast(QMessageBox &box, int width) {
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (grid == nullptr) {
        box.setMinimumWidth(width);
        return;
    }
    const QMargins margins = grid->contentsMargins();
    grid->addItem(new QSpacerItem(width - margins.left() - margins.right(), 0, QSizePolicy::Fixed,
                                  QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace

int MessageBox::widthForTitle(const QString &title, const QWidget &window) {
    const QFontMetrics titleFont(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    const QStyle *style = window.style();
    // The icon at the title bar's left and the close button at its right are each about as wide
    // as the bar is high; one more such width keeps the gaps around the title.
    const int titleBar = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    const int frame = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &window);
    return titleFont.horizontalAdvance(title) + 3 * titleBar + 2 * frame;
}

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
    // A short message would make a box too narrow for its title, which then shows cut off.
    keepAtLeast(box, widthForTitle(title, box));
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
