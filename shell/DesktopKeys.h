#pragma once

#include <QObject>

namespace quendral {

/// The keyboard as on the desktop the windows were designed for, for the whole application:
/// - Enter (or keypad Enter) on a focused push button presses it, as Space does; Qt on its own
///   presses only a dialog's default button on Enter. Enter elsewhere (the path field) does
///   what the control does with it.
/// - F10, like a lone Alt, puts the keyboard into the window's menu bar, its first menu
///   highlighted; F10 again leaves it. (The menu bar itself answers the lone Alt.)
/// - Alt with a key that would type a character never types it: what no shortcut or mnemonic
///   took (they come first) is dropped, whatever the focused control is. Menus keep their own
///   handling of letters.
class DesktopKeys final : public QObject {
    Q_OBJECT
public:
    explicit DesktopKeys(QObject *parent = nullptr) : QObject(parent) {}

    /// Installed on the application, it sees every key press before its receiver does.
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace quendral
