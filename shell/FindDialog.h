#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TFindDialog;
}

namespace quendral {

class TMemo;

/// The find box of the Debug pane: a small window beside the main one, not modal. "Najít další"
/// (or Enter) finds the field's text after the cursor, wrapping around the end; F3 finds the
/// next and Shift+F3 the previous match, also from the main window while the box is closed.
/// When there is none, the box says so in its own line, without a message box.
class TFindDialog final : public QDialog {
    Q_OBJECT
public:
    explicit TFindDialog(TMemo &memo, QWidget *parent);
    ~TFindDialog() override;

    /// Shows the box (or raises it) with the field's text selected for typing over.
    void Execute();
    /// Finds the next (or previous) match of the field's text; with no text yet, shows the box.
    /// Returns whether a match is selected.
    bool FindAgain(bool forward);

private:
    std::unique_ptr<Ui::TFindDialog> ui_;
    TMemo &memo_;
    bool placed_ = false; ///< placed by the window once; afterwards where the user leaves it
};

} // namespace quendral
