/*
 * A reusable dialog that is hidden rather than destroyed: Show brings it up, the OK button hides
 * it, and showEvent centres it on its first appearance, with placed_ keeping later ones where they
 * were.
 */
#include "Unit3.h"

#include "Application.h"
#include "ui_Unit3.h"

#include <QGuiApplication>
#include <QIcon>
#include <QScreen>

namespace quendral {

TAboutBox::TAboutBox(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::TAboutBox>()) {
    ui_->setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/quendral/quendral.xpm")));
    // Closing the About box never ends the program; only the main window does.
    setAttribute(Qt::WA_QuitOnClose, false);
    TApplication::connectHandler(ui_->OKButton, &QPushButton::clicked, this,
                                 &TAboutBox::OKButtonClick);
}

// Defined here because unique_ptr needs the complete Ui::TAboutBox to delete it.
TAboutBox::~TAboutBox() = default;

void TAboutBox::Show() {
    show();
    // show() does nothing for a box already visible, perhaps behind another window.
    raise();
    activateWindow();
}

void TAboutBox::OKButtonClick() {
    hide();
}

void TAboutBox::showEvent(QShowEvent *event) {
    if (!placed_) {
        placed_ = true;
        if (const QScreen *screen =
                this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
            // move() positions the frame, so the frame's size is centred: 300 by 200 in an
            // available 1920 by 1040 at the origin goes to (810, 420).
            QRect place(QPoint(), frameGeometry().size());
            place.moveCenter(screen->availableGeometry().center());
            move(place.topLeft());
        }
    }
    QDialog::showEvent(event);
}

} // namespace quendral
