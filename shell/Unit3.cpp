#include "Unit3.h"

#include "Application.h"
#include "ui_Unit3.h"

#include <QGuiApplication>
#include <QIcon>
#include <QScreen>

namespace quendral {

TAboutBox::TAboutBox(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<Ui::TAboutBox>()) {
    m_ui->setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/quendral/quendral.xpm")));
    // Closing the About box never ends the program; only the main window does.
    setAttribute(Qt::WA_QuitOnClose, false);
    TApplication::connectHandler(m_ui->OKButton, &QPushButton::clicked, this,
                                 &TAboutBox::OKButtonClick);
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::Show() {
    show();
    raise();
    activateWindow();
}

void TAboutBox::OKButtonClick() {
    hide();
}

void TAboutBox::showEvent(QShowEvent *event) {
    if (!m_placed) {
        m_placed = true;
        if (const QScreen *screen =
                this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
            QRect place(QPoint(), frameGeometry().size());
            place.moveCenter(screen->availableGeometry().center());
            move(place.topLeft());
        }
    }
    QDialog::showEvent(event);
}

} // namespace quendral
