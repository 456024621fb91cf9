// The main window's keys as on the desktop it was designed for (Enter on buttons, the menu bar
// by F10 or a lone Alt, Alt with a letter typing nothing), the open dialog leaving nothing
// behind that takes the next click, and error boxes wide enough for their titles and naming
// the file that cannot be read. On the offscreen platform.

#include <Application.h>
#include <Memo.h>
#include <MessageBox.h>
#include <OpenDialog.h>
#include <Unit1.h>

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace quendral;

namespace {

// A relative name: it resolves in the temporary directory that initTestCase makes current, so the
// tests replace or remove this file there.
const QString defaultName = QString::fromUtf8(TForm1::DefaultDocument);
// The smallest document the tests load, paired with the pane text it must give. That text differs
// from the sample's map, so comparing the pane tells whether a load took place.
const QByteArray oneInput = "<n><input id=\"Z\"/></n>";
const QString oneInputMap = QStringLiteral("input;  id: Z\n\n");

/// Runs `answer` on the modal widget that shows up once `action` has opened it.
void whileModal(const std::function<void(QWidget *)> &answer, const std::function<void()> &action) {
    // The action is expected to block in the modal widget's own event loop, so the answer has to
    // run from a timer that ticks inside that loop. The answer must close the widget, or the
    // action does not return. Both callbacks may capture the caller's locals by reference, because
    // they finish before this function does.
    bool answered = false;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (QWidget *modal = QApplication::activeModalWidget(); modal != nullptr && !answered) {
            // Set, and the timer stopped, before the answer runs: the answer may itself process
            // events while it waits, and a further tick must not start it a second time on the
            // same widget.
            answered = true;
            timer.stop();
            answer(modal);
        }
    });
    timer.start();
    action();
    // Reached once the action has returned. A failure here is recorded for the running test but
    // returns only from this helper, so the caller's next lines still run.
    QVERIFY2(answered, "no modal window showed up");
}

/// The whole text of a control a key could type into: the Debug pane or a line edit.
QString typedText(QWidget *widget) {
    if (const auto *memo = qobject_cast<TMemo *>(widget))
        return memo->plainText();
    if (const auto *edit = qobject_cast<QLineEdit *>(widget))
        return edit->text();
    // Ends the program, which is why no value is returned for other kinds of widget.
    qFatal("%s has no text to read", qPrintable(widget->objectName()));
}

} // namespace

// Drives a real, shown main window with simulated keys and clicks and compares the pane, the focus
// and the boxes with what is expected. Qt Test runs initTestCase once, then init and cleanup
// around every data row, so each row starts with the sample as default document and builds its own
// form. The rows share only the temporary directory, which is also the current one, and the
// sample's map, which is what the pane shows until something else is loaded.
class TestDesktop : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void enterPressesTheBrowseButton();
    void enterInThePathFieldDoesNothing();
    void menuBarTakesTheKeyboard_data();
    void menuBarTakesTheKeyboard();
    void altWithALetterTypesNothing_data();
    void altWithALetterTypesNothing();

    void typedNameAndEnterLeaveNothingThatTakesTheNextClick();

    void boxIsWideEnoughForItsTitle_data();
    void boxIsWideEnoughForItsTitle();
    void unreadableFileIsNamedAsTyped_data();
    void unreadableFileIsNamedAsTyped();

private:
    // Puts a file in the temporary directory and returns its full path, ready for the path field.
    QString write(const QString &name, const QByteArray &content);
    /// Form1, shown and active, with the keyboard focus on the control `focus`.
    std::unique_ptr<TForm1> shownForm(const char *focus);
    template <typename T = QWidget> T *child(QWidget *window, const char *name) {
        // The search covers all descendants and matches the type as well as the object name, so a
        // control of another class counts as not found. Callers use the result without a null
        // check, because a miss ends the program.
        auto *found = window->findChild<T *>(QLatin1String(name));
        if (found == nullptr)
            qFatal("no child %s", name);
        return found;
    }
    QString pane(TForm1 &form) { return typedText(child(&form, "Memo1")); }

    QTemporaryDir dir_;
    // Read once from the examples and not changed afterwards; the expected pane text wherever no
    // other document was loaded.
    QString sampleMap_;
};

void TestDesktop::initTestCase() {
    QVERIFY(dir_.isValid());
    QFile map(QStringLiteral(QUENDRAL_SOURCE_DIR "/examples/network.map"));
    QVERIFY(map.open(QIODevice::ReadOnly));
    sampleMap_ = QString::fromUtf8(map.readAll());
    // From here on relative names, such as the default document's and "missing.xml", resolve in
    // the temporary directory and not where the test was started.
    QVERIFY(QDir::setCurrent(dir_.path()));
}

void TestDesktop::init() {
    // QFile::copy refuses to overwrite, so the copy left by the previous row has to go first. The
    // result is not checked: before the first row, and after the row that deletes the default
    // document, there is nothing to remove.
    QFile::remove(defaultName);
    QVERIFY(QFile::copy(QStringLiteral(QUENDRAL_SOURCE_DIR "/examples/network.xml"), defaultName));
}

void TestDesktop::cleanup() {
    // Drops a box recorded by this row, so that the next row's check for a box does not find it.
    MessageBox::takeLastShown();
    // The test function has returned by now and its form is destroyed, so any window still visible
    // was left behind by the row, which then fails with that window's name.
    for (QWidget *window : QApplication::topLevelWidgets())
        QVERIFY2(!window->isVisible(),
                 qPrintable(window->objectName() + QStringLiteral(" left open")));
}

QString TestDesktop::write(const QString &name, const QByteArray &content) {
    const QString path = dir_.filePath(name);
    QFile file(path);
    // Truncating lets several rows write the same name in turn. A short write counts as a failure
    // too. The file is closed when the function returns, so the content is on disk before the
    // caller loads it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

std::unique_ptr<TForm1> TestDesktop::shownForm(const char *focus) {
    auto form = std::make_unique<TForm1>();
    form->show();
    // Only a control in the active window can be the application's focus widget, so activation has
    // to come before the focus request.
    if (!QTest::qWaitForWindowActive(form.get()))
        qFatal("Form1 did not become active");
    QWidget *control = child(form.get(), focus);
    control->setFocus(Qt::TabFocusReason);
    // The keys under test depend on where the focus is, so the form is handed out only once the
    // focus has really arrived.
    if (!QTest::qWaitFor([&] { return QApplication::focusWidget() == control; }))
        qFatal("no focus on %s", focus);
    return form;
}

// ---- keys ----------------------------------------------------------------------------------

void TestDesktop::enterPressesTheFocusedButton_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("autoRepeat");
    // How many clicks the row's keys must cause; it also decides which map the pane must show. For
    // 1 the small document has been loaded, for 0 the sample is still there.
    QTest::addColumn<int>("clicks");
    QTest::newRow("Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << false << 1;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier)
                                  << false << 1;
    QTest::newRow("Space, as before")
        << int(Qt::Key_Space) << Qt::KeyboardModifiers() << false << 1;
    // Expects 0 because the row sends only the repeats of a held key, without the first press that
    // would give the one click.
    QTest::newRow("Enter held: one press, one click")
        << int(Qt::Key_Return) << Qt::KeyboardModifiers() << true << 0;
    QTest::newRow("Ctrl+Enter is no press")
        << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier) << false << 0;
}

void TestDesktop::enterPressesTheFocusedButton() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, autoRepeat);
    QFETCH(int, clicks);
    auto form = shownForm("Button1");
    auto *load = child<QPushButton>(form.get(), "Button1");
    // The path is set before the key, so a click loads this document and changes the pane from the
    // sample's map to "input;  id: Z" and a blank line.
    child<QLineEdit>(form.get(), "Edit1")->setText(write(QStringLiteral("one.xml"), oneInput));
    QSignalSpy clicked(load, &QPushButton::clicked);
    if (autoRepeat) {
        // The repeated presses of a held key, as the window system sends them.
        for (int i = 0; i < 3; ++i) {
            // Built by hand because QTest::keyClick sends an ordinary press and release, while
            // this case needs presses flagged as auto-repeat and no release between them.
            // sendEvent delivers at once and does not take ownership, so the event can live on the
            // stack.
            QKeyEvent press(QEvent::KeyPress, key, modifiers, QStringLiteral("\r"), true);
            QApplication::sendEvent(load, &press);
        }
    } else {
        QTest::keyClick(load, Qt::Key(key), modifiers);
    }
    QCOMPARE(clicked.size(), clicks);
    QCOMPARE(pane(*form), clicks == 1 ? oneInputMap : sampleMap_);
    QCOMPARE(MessageBox::takeLastShown().has_value(), false);
}

void TestDesktop::enterPressesTheBrowseButton() {
    auto form = shownForm("Button2");
    auto *edit = child<QLineEdit>(form.get(), "Edit1");
    // Has to come before the key press, which runs the browse action at once.
    TOpenDialog::setNextCancel();
    QTest::keyClick(child(form.get(), "Button2"), Qt::Key_Return);
    QCOMPARE(edit->text(), QString()); // the first browse was cancelled: the field is emptied
}

void TestDesktop::enterInThePathFieldDoesNothing() {
    auto form = shownForm("Edit1");
    auto *edit = child<QLineEdit>(form.get(), "Edit1");
    // The field names a document that would load, so a load started by Enter would show up as a
    // changed pane.
    edit->setText(write(QStringLiteral("one.xml"), oneInput));
    QSignalSpy load(child<QPushButton>(form.get(), "Button1"), &QPushButton::clicked);
    QSignalSpy browse(child<QPushButton>(form.get(), "Button2"), &QPushButton::clicked);
    // Counted after the form is up, so only boxes caused by the two Enter keys make a difference.
    const int boxes = MessageBox::shownCount();
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(load.size(), 0);
    QCOMPARE(browse.size(), 0);
    QCOMPARE(MessageBox::shownCount(), boxes);
    QCOMPARE(pane(*form), sampleMap_);
    QCOMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(edit->text(), dir_.filePath(QStringLiteral("one.xml")));
}

void TestDesktop::menuBarTakesTheKeyboard_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QByteArray>("from");
    QTest::newRow("F10 from the pane")
        << int(Qt::Key_F10) << Qt::KeyboardModifiers() << QByteArray("Memo1");
    QTest::newRow("F10 from a button")
        << int(Qt::Key_F10) << Qt::KeyboardModifiers() << QByteArray("Button1");
    QTest::newRow("Alt from the pane")
        << int(Qt::Key_Alt) << Qt::KeyboardModifiers(Qt::AltModifier) << QByteArray("Memo1");
    QTest::newRow("Alt from the path field")
        << int(Qt::Key_Alt) << Qt::KeyboardModifiers(Qt::AltModifier) << QByteArray("Edit1");
}

void TestDesktop::menuBarTakesTheKeyboard() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QByteArray, from);
    auto form = shownForm(from.constData());
    // Remembered before the menu bar takes the focus, because both ways out of the bar must bring
    // it back to this same control.
    QWidget *control = QApplication::focusWidget();
    auto *menuBar = child<QMenuBar>(form.get(), "MainMenu1");

    // In: the first menu highlighted, its menu not open, nothing typed.
    QTest::keyClick(control, Qt::Key(key), modifiers);
    QCOMPARE(QApplication::focusWidget(), menuBar);
    QVERIFY(menuBar->activeAction() != nullptr);
    QCOMPARE(menuBar->activeAction()->menu()->objectName(), QStringLiteral("Soubor1"));
    // Highlighting a menu must not open it; an open menu would be the active popup.
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    QCOMPARE(pane(*form), sampleMap_);

    // The same key again: out, the focus back where it was.
    QTest::keyClick(menuBar, Qt::Key(key), modifiers);
    QCOMPARE(QApplication::focusWidget(), control);
    QCOMPARE(menuBar->activeAction(), nullptr);

    // In again, the keyboard walks the menus: Right to "Nápověda", Down opens it.
    QTest::keyClick(control, Qt::Key(key), modifiers);
    QTest::keyClick(menuBar, Qt::Key_Right);
    QTest::keyClick(menuBar, Qt::Key_Down);
    // Waits, since the menu may need a turn of the event loop to appear; the next lines use the
    // popup pointer directly.
    QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
    QCOMPARE(QApplication::activePopupWidget()->objectName(), QStringLiteral("Npovda1"));
    // Two Escapes in this order: the first goes to the open menu and closes it, the second goes to
    // the menu bar and leaves it.
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QTest::keyClick(menuBar, Qt::Key_Escape);
    QTRY_COMPARE(QApplication::focusWidget(), control);
}

void TestDesktop::altWithALetterTypesNothing_data() {
    QTest::addColumn<QByteArray>("control");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("typed");
    const auto alt = Qt::KeyboardModifiers(Qt::AltModifier);
    // Crosses two controls with six keys into twelve rows, named like "Memo1: Alt+S".
    for (const char *control : {"Memo1", "Edit1"}) {
        auto row = [&](const char *name, Qt::Key key, Qt::KeyboardModifiers modifiers,
                       const char *typed) {
            QTest::addRow("%s: %s", control, name)
                << QByteArray(control) << int(key) << modifiers << QString::fromUtf8(typed);
        };
        // The one key without Alt. It shows that keys do reach the control, without which the
        // empty results of the other rows would prove nothing.
        row("s types s", Qt::Key_S, {}, "s");
        row("Alt+S", Qt::Key_S, alt, "");
        row("Alt+Shift+S", Qt::Key_S, alt | Qt::ShiftModifier, "");
        row("Alt+1", Qt::Key_1, alt, "");
        row("Alt+Space", Qt::Key_Space, alt, "");
        row("Alt+keypad 5", Qt::Key_5, alt | Qt::KeypadModifier, "");
    }
}

void TestDesktop::altWithALetterTypesNothing() {
    QFETCH(QByteArray, control);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, typed);
    auto form = shownForm(control.constData());
    QWidget *widget = child(form.get(), control.constData());
    // Puts the cursor at the end of the text either way, so a typed character is appended and the
    // comparison can be a plain join: "" and "s" give "s" in the path field, and the map followed
    // by "s" in the pane.
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        edit->clear();
    else
        QTest::keyClick(widget, Qt::Key_End, Qt::ControlModifier);
    const QString before = typedText(widget);
    QTest::keyClick(widget, Qt::Key(key), modifiers);
    QCOMPARE(typedText(widget), before + typed);
    QCOMPARE(QApplication::focusWidget(), widget);
    // An Alt that was used with another key must not count as a lone Alt, which would highlight a
    // menu.
    QCOMPARE(child<QMenuBar>(form.get(), "MainMenu1")->activeAction(), nullptr);
}

// ---- the open dialog -------------------------------------------------------------------------

void TestDesktop::typedNameAndEnterLeaveNothingThatTakesTheNextClick() {
    // Must exist before the dialog opens, since the completion list offers only names found in the
    // directory.
    write(QStringLiteral("b.xml"), oneInput);
    auto form = shownForm("Button2");
    auto *edit = child<QLineEdit>(form.get(), "Edit1");
    bool listShown = false;
    whileModal(
        [&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            QVERIFY(dialog != nullptr);
            // The completion and the typed bare name both depend on the dialog looking in the
            // temporary directory.
            dialog->setDirectory(dir_.path());
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name != nullptr);
            QTRY_COMPARE(QApplication::focusWidget(), name);
            // Typed as a user types it: the completion list opens under the box.
            QTest::keyClicks(name, QStringLiteral("b.x"));
            // Only noted here and checked after the dialog has closed: stopping at this point
            // would leave the dialog open and the click that opened it waiting. If the list does
            // not appear the wait gives up, and typing goes on.
            listShown = QTest::qWaitFor([&] { return name->completer()->popup()->isVisible(); });
            // Completes "b.x" to "b.xml". The receiver is looked up again for each call, because
            // the open list may have changed which widget holds the focus.
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ml"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        },
        [&] { QTest::mouseClick(child(form.get(), "Button2"), Qt::LeftButton); });
    QVERIFY2(listShown, "the completion list never showed; the case is not exercised");
    QCOMPARE(edit->text(), dir_.filePath(QStringLiteral("b.xml")));
    // A popup still open would take the next mouse click to close itself, and the button would not
    // see it.
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    // The first click on the load button loads.
    QTest::mouseClick(child(form.get(), "Button1"), Qt::LeftButton);
    QCOMPARE(pane(*form), oneInputMap);
}

// ---- error boxes -----------------------------------------------------------------------------

void TestDesktop::boxIsWideEnoughForItsTitle_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    // In the rows with a short text the title is the wider part, so the message alone would make
    // the box too narrow; in the last row the message is the long part.
    QTest::newRow("start-up report, short text")
        << QStringLiteral("Application Error") << QStringLiteral("x");
    QTest::newRow("long title") << QStringLiteral("A title far longer than the message below it")
                                << QStringLiteral("No.");
    QTest::newRow("program's title") << QStringLiteral("quendral") << QStringLiteral("x");
    QTest::newRow("long text") << QStringLiteral("quendral")
                               << QStringLiteral("Opening and ending tag mismatch: gate line 2 and "
                                                 "net\r\nLine: 3\r\n</net>");
}

void TestDesktop::boxIsWideEnoughForItsTitle() {
    QFETCH(QString, title);
    QFETCH(QString, text);
    whileModal(
        [&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box != nullptr);
            QTRY_VERIFY(box->isVisible());
            // Worked out while the box is up, because the helper needs the live box.
            const int needed = MessageBox::widthForTitle(title, *box);
            QVERIFY2(box->width() >= needed,
                     qPrintable(QStringLiteral("%1 < %2").arg(box->width()).arg(needed)));
            // At least the title in the title font, the icon and the close button.
            const QFontMetrics titleFont(QFontDatabase::systemFont(QFontDatabase::TitleFont));
            // A lower bound computed apart from the helper, so that a helper returning too small a
            // width cannot make the check above pass by itself.
            QVERIFY(needed > titleFont.horizontalAdvance(title) +
                                 2 * box->style()->pixelMetric(QStyle::PM_TitleBarHeight));
            // The message still shows whole.
            auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            QVERIFY(label != nullptr);
            QVERIFY(label->width() >= label->minimumSizeHint().width());
            // Comes last, after all measuring: it ends the box and lets showError return.
            box->button(QMessageBox::Ok)->click();
        },
        [&] { MessageBox::showError(title, text); });
}

void TestDesktop::unreadableFileIsNamedAsTyped_data() {
    QTest::addColumn<bool>("atStartUp");
    // A regular expression inside a C++ string, so a backslash in the message is written four
    // times: the source "C:\\\\Olvo" is the expression C:\\Olvo, which matches C:\Olvo. The
    // address in the start-up report varies between runs, so any eight upper-case hexadecimal
    // digits are accepted.
    QTest::addColumn<QString>("pattern");
    QTest::newRow("load button, ordinary box")
        << false
        << QStringLiteral("^Cannot open \"missing\\.xml\": No such file or directory\nLine: 0\n$");
    QTest::newRow("default document, Application Error")
        << true
        << QStringLiteral(
               "^Exception EDOMParseError in module tst_desktop at [0-9A-F]{8}\\.\n"
               "Cannot open \"C:\\\\Olvo\\\\nevnorene1\\.xml\": No such file or directory\n"
               "Line: 0\n\\.$");
}

void TestDesktop::unreadableFileIsNamedAsTyped() {
    QFETCH(bool, atStartUp);
    QFETCH(QString, pattern);
    std::unique_ptr<TForm1> form;
    // The start-up row removes the default document so that opening it fails, and leaves the form
    // null because Run is what starts the program there. The other row keeps the document, so its
    // form comes up normally and only the typed name fails. The next init puts the file back.
    if (atStartUp)
        QVERIFY(QFile::remove(defaultName));
    else
        form = shownForm("Edit1");
    QString shown;
    QString title;
    whileModal(
        [&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box != nullptr);
            QTRY_VERIFY(box->isVisible());
            // Copied while the box is alive and compared after it has closed, so that a mismatch
            // cannot leave the box open.
            shown = box->text();
            title = box->windowTitle();
            QVERIFY(box->width() >= MessageBox::widthForTitle(title, *box));
            box->button(QMessageBox::Ok)->click();
        },
        [&] {
            if (atStartUp) {
                // Run returns only after the box has been answered, and must then report the
                // failed start with 1.
                QCOMPARE(Run(*TApplication::instance()), 1);
            } else {
                auto *edit = child<QLineEdit>(form.get(), "Edit1");
                // A bare name with no directory: the message must repeat it just so, although the
                // file is looked for in the temporary directory.
                edit->setText(QStringLiteral("missing.xml"));
                child<QPushButton>(form.get(), "Button1")->click();
            }
        });
    QVERIFY2(QRegularExpression(pattern).match(shown).hasMatch(), qPrintable(shown));
    QCOMPARE(title,
             atStartUp ? QStringLiteral("Application Error") : TApplication::instance()->Title());
}

// Written out instead of using QTEST_MAIN because the tests need a TApplication: they pass its
// instance to Run and compare box titles with its Title. It is built before the test object and
// outlives it, and the exit code is nonzero when a test fails.
int main(int argc, char *argv[]) {
    TApplication application(argc, argv);
    TestDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktop.moc"
