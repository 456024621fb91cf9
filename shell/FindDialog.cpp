/*
 * Drives the search box over a memo that it refers to but does not own. The button and both F3
 * shortcuts lead to FindAgain, which searches the memo and shows or hides the "not found" notice;
 * Execute opens the box ready for typing.
 */
#include "FindDialog.h"

#include "Memo.h"
#include "ui_FindDialog.h"

#include <QShortcut>

namespace quendral {

TFindDialog::TFindDialog(TMemo &memo, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::TFindDialog>()), memo_(memo) {
    ui_->setupUi(this);
    // Must follow setupUi, which gives the dialog the size that is frozen here.
    setFixedSize(size());
    ui_->NotFound->hide();
    connect(ui_->FindNext, &QPushButton::clicked, this, [this] { FindAgain(true); });
    connect(ui_->CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    // A changed text or case option makes the last result stale, so the notice goes until the next
    // search.
    connect(ui_->FindText, &QLineEdit::textEdited, ui_->NotFound, &QWidget::hide);
    connect(ui_->MatchCase, &QCheckBox::toggled, ui_->NotFound, &QWidget::hide);
    connect(new QShortcut(QKeySequence(Qt::Key_F3), this), &QShortcut::activated, this,
            [this] { FindAgain(true); });
    connect(new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this), &QShortcut::activated, this,
            [this] { FindAgain(false); });
}

TFindDialog::~TFindDialog() = default;

void TFindDialog::Execute() {
    ui_->NotFound->hide();
    // Only the first showing places the box; later ones leave it where the user moved it.
    if (!placed_ && parentWidget() != nullptr) {
        // First shown at the main window's lower left, over the empty space below the path and
        // the load button; the pane shows each match in its upper part, clear of the box.
        const QRect window = parentWidget()->frameGeometry();
        move(window.left() + 16, window.bottom() - frameGeometry().height() - 16);
        placed_ = true;
    }
    show();
    raise();
    activateWindow();
    ui_->FindText->setFocus(Qt::ShortcutFocusReason);
    ui_->FindText->selectAll();
}

bool TFindDialog::FindAgain(bool forward) {
    const QString text = ui_->FindText->text();
    // With nothing to search for, the box is opened to ask for a text, and the caller gets false
    // as for a failed search.
    if (text.isEmpty()) {
        Execute();
        return false;
    }
    const bool found = memo_.find(text, ui_->MatchCase->isChecked(), forward);
    ui_->NotFound->setVisible(!found);
    return found;
}

} // namespace quendral
