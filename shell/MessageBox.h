#pragma once

#include <QMessageBox>
#include <QString>

#include <optional>

namespace quendral {

/// The one door through which the program shows message boxes. Tests either answer the real,
/// modal box (it is the application's active modal widget while it waits) or arm
/// `setNextAnswer` so that the next box is recorded without being shown.
class MessageBox {
public:
    /// What a box said.
    struct Shown {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
    };

    /// The ordinary error report: error icon, OK, modal to the application. Line breaks in
    /// `text` (CR LF, CR or LF) show as line breaks; the text is never read as markup.
    static void showError(const QString &title, const QString &text);

    /// Test seam: the next box is not shown but recorded, as if answered with `answer`.
    static void setNextAnswer(QMessageBox::StandardButton answer);
    /// The last box shown or recorded, if any; taking it forgets it.
    static std::optional<Shown> takeLastShown();
    /// How many boxes have been shown or recorded since the program started.
    static int shownCount() noexcept;

    /// The width a window needs to show `title` whole in its title bar: the title in the
    /// desktop's window-title font, with room for the title bar's icon and close button and for
    /// the window's frame, as `window`'s style measures them. Every box is at least this wide.
    static int widthForTitle(const QString &title, const QWidget &window);

    /// Object name of every box the door shows, so tests can find them.
    static inline const char *const objectName = "ErrorBox";

private:
    static QMessageBox::StandardButton show(QMessageBox::Icon icon, const QString &title,
                                            const QString &text);
};

} // namespace quendral
