#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace quendral {

/// The application's title made from the program file's name: the part after the last path
/// separator, cut at its first full stop, every character after the first in lower case.
QString applicationTitleFromPath(const QString &programPath);

/// A failure's message as the error reports show it: a full stop is appended when the message
/// is not empty and its last character sorts after "." (so ".", " ", ")" or a line break get
/// none). UTF-8 is compared byte-wise, which orders like Unicode here.
std::string withFullStop(std::string message);

/// Text of the start-up failure report:
/// "Exception <kind> in module <module> at <address>.\n<message>" plus a full stop when the
/// message is not empty and does not end in one.
QString applicationErrorText(std::string_view kind, const QString &module, const QString &address,
                             std::string_view message);

/// Where a failure arose, as 8 upper-case hexadecimal digits: the offset of `code` within the
/// program module that holds it.
QString codeAddress(const void *code);

/// The application object: owns the event loop and is the one place where failures become
/// message boxes. A failure raised by a handler or by an event's processing is caught where the
/// event was dispatched (`notify`, and `guard` around every connected handler, so no exception
/// ever unwinds through Qt's own frames), shown in the ordinary error box, and the program
/// carries on. It also gives every window the keys of the desktop they were designed for
/// (DesktopKeys).
class TApplication final : public QApplication {
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);

    /// The current application object, or nullptr.
    static TApplication *instance() noexcept;

    /// The title used by the error reports (from the program file's name).
    const QString &Title() const noexcept { return title_; }
    /// The program file's name (after the last separator), as the start-up report names it.
    const QString &ModuleName() const noexcept { return moduleName_; }

    bool notify(QObject *receiver, QEvent *event) override;

    /// Shows the ordinary error box for a failure: its message with the full-stop rule, the
    /// application's title, the error icon, OK, modal to the application.
    static void ShowException(const std::exception &failure) noexcept;
    /// Catches whatever the running handler lets out and reports it: the one door.
    static void HandleException() noexcept;

    /// Runs `handler`, reporting a failure through HandleException.
    template <typename Handler> static void guard(Handler &&handler) noexcept {
        try {
            std::forward<Handler>(handler)();
        } catch (...) {
            HandleException();
        }
    }

    /// Connects `signal` of `sender` to the handler method `handler` of `receiver`, which runs
    /// guarded, so that its failures reach the one error report.
    template <typename Sender, typename Signal, typename Receiver>
    static QMetaObject::Connection connectHandler(Sender *sender, Signal signal, Receiver *receiver,
                                                  void (Receiver::*handler)()) {
        return QObject::connect(sender, signal, receiver,
                                [receiver, handler] { guard([&] { (receiver->*handler)(); }); });
    }

private:
    QString title_;
    QString moduleName_;
};

} // namespace quendral
