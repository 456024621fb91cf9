#include "DesktopKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

namespace quendral {

namespace {

bool isEnter(const QKeyEvent &key) {
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

/// Presses a focused push button that Qt would leave alone on Enter. Auto-repeat does not press
/// it again: one press of the key, one click, as with Space.
bool pressButton(QWidget *receiver, const QKeyEvent &key) {
    auto *button = qobject_cast<QPushButton *>(receiver);
    if (button == nullptr || !button->hasFocus() || !button->isEnabled() || button->autoDefault() ||
        button->isDefault())
        return false;
    if (!key.isAutoRepeat())
        button->click();
    return true;
}

/// Puts the keyboard into the menu bar of the receiver's main window, or takes it out again,
/// as a lone Alt does: the menu bar learns of an Alt pressed alone from the shortcut check that
/// precedes every key press, and switches its keyboard mode when that Alt is released.
bool enterMenuBar(QWidget *receiver) {
    if (QApplication::activePopupWidget() != nullptr)
        return false;
    auto *window = qobject_cast<QMainWindow *>(receiver->window());
    auto *menuBar = window != nullptr ? qobject_cast<QMenuBar *>(window->menuWidget()) : nullptr;
    if (menuBar == nullptr || !menuBar->isVisible() || menuBar->actions().isEmpty())
        return false;
    QKeyEvent altPressed(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &altPressed);
    QKeyEvent altReleased(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(menuBar, &altReleased);
    return true;
}

/// Whether the key would type a character into a text control.
bool typesCharacter(const QKeyEvent &key) {
    const QString text = key.text();
    return !text.isEmpty() && text.front().isPrint();
}

} // namespace

bool DesktopKeys::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *receiver = static_cast<QWidget *>(watched);
    const auto &key = *static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;

    if (isEnter(key) && modifiers == Qt::NoModifier)
        return pressButton(receiver, key);
    if (key.key() == Qt::Key_F10 && modifiers == Qt::NoModifier)
        return !key.isAutoRepeat() && enterMenuBar(receiver);
    // Ctrl+Alt is how some desktops write AltGr, which does type characters.
    if (modifiers.testFlag(Qt::AltModifier) &&
        !(modifiers & (Qt::ControlModifier | Qt::MetaModifier)) && typesCharacter(key))
        return qobject_cast<QMenu *>(receiver) == nullptr &&
               qobject_cast<QMenuBar *>(receiver) == nullptr;
    return false;
}

} // namespace quendral
