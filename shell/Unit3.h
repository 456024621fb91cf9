#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TAboutBox;
}

namespace quendral {

/// The About box `AboutBox`: names the program and its author. Non-modal, created hidden at
/// start-up, centred on the screen the first time it is shown and where it was left afterwards;
/// OK and the caption's close button hide it.
class TAboutBox final : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);
    ~TAboutBox() override;

    /// Makes the box visible without making it modal, or brings it to the front when it is.
    void Show();

    /// OK: hides the box; it can be shown again.
    void OKButtonClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TAboutBox> ui_;
    bool placed_ = false; ///< centred once, then kept where the user leaves it
};

} // namespace quendral
