#include "FindDialog.h"

#include "Memo.h"
#include "ui_FindDialog.h"

#include <QShortcut>

namespace quendral {

TFindDialog::TFindDialog(TMemo &memo, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<Ui::TFindDialog>()), m_memo(memo) {
    m_ui->setupUi(this);
    setFixedSize(size());
    m_ui->NotFound->hide();
    connect(m_ui->FindNext, &QPushButton::clicked, this, [this] { FindAgain(true); });
    connect(m_ui->CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->FindText, &QLineEdit::textEdited, m_ui->NotFound, &QWidget::hide);
    connect(m_ui->MatchCase, &QCheckBox::toggled, m_ui->NotFound, &QWidget::hide);
    connect(new QShortcut(QKeySequence(Qt::Key_F3), this), &QShortcut::activated, this,
            [this] { FindAgain(true); });
    connect(new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this), &QShortcut::activated, this,
            [this] { FindAgain(false); });
}

TFindDialog::~TFindDialog() = default;

void TFindDialog::Execute() {
    m_ui->NotFound->hide();
    if (!m_placed && parentWidget() != nullptr) {
        // First shown at the main window's lower left, over the empty space below the path and
        // the load button; the pane shows each match in its upper part, clear of the box.
        const QRect window = parentWidget()->frameGeometry();
        move(window.left() + 16, window.bottom() - frameGeometry().height() - 16);
        m_placed = true;
    }
    show();
    raise();
    activateWindow();
    m_ui->FindText->setFocus(Qt::ShortcutFocusReason);
    m_ui->FindText->selectAll();
}

bool TFindDialog::FindAgain(bool forward) {
    const QString text = m_ui->FindText->text();
    if (text.isEmpty()) {
        Execute();
        return false;
    }
    const bool found = m_memo.find(text, m_ui->MatchCase->isChecked(), forward);
    m_ui->NotFound->setVisible(!found);
    return found;
}

} // namespace quendral
