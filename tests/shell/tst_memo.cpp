// The Debug pane Memo1 and its find box on the offscreen platform: the pane's settings, when it
// wraps, appending and clearing, what undo holds, copying, the wait cursor of a load, and the
// find box driven by its keys.

#include <Application.h>
#include <FindDialog.h>
#include <Memo.h>
#include <MessageBox.h>
#include <Unit1.h>

#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>
#include <thread>
#include <tuple>

using namespace quendral;

namespace {

// Evaluated at load time, before main runs. A relative name resolves against the current
// directory, which initTestCase moves to dir_, so init and makeForm then write their copies there.
const QString defaultName = QString::fromUtf8(TForm1::DefaultDocument);

// The macro must expand to a string literal, because the preprocessor joins it to the slash.
// Sources are reached through it since the current directory is no longer the one the test was
// started in.
QString sourcePath(const char *relative) {
    return QStringLiteral(QUENDRAL_SOURCE_DIR "/") + QLatin1String(relative);
}

/// A long run of words, far wider than the pane.
const std::string longLine = [] {
    // Built once: "slovo0 " to "slovo9 " take 7 characters each and "slovo10 " to "slovo39 " take
    // 8, so the line holds 70 + 240 = 310, with a space at its end.
    std::string line;
    for (int i = 0; i < 40; ++i)
        line += "slovo" + std::to_string(i) + ' ';
    return line;
}();

// Fixes the argument types to unsigned long and long, so a plain 0 selects the numeric overload of
// SendScintilla. Messages that fill a buffer are sent on the memo directly.
long send(TMemo *memo, unsigned int message, unsigned long wParam = 0, long lParam = 0) {
    return memo->SendScintilla(message, wParam, lParam);
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data supplies the rows for the slot
// of the same name, init and cleanup run around each row, and initTestCase runs once before them
// all. The tests share the current directory, the default document in it and the clipboard, so
// each sets up what it reads.
class TestMemo : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void paneSettings();
    void editorOnlyKeysDoNothing_data();
    void editorOnlyKeysDoNothing();
    void wrapsOnlyWhenALineIsWiderThanThePane_data();
    void wrapsOnlyWhenALineIsWiderThanThePane();
    void typedLongLineWraps();
    void rowBreaksAreNoPartOfTheText();
    void appendsWholeLinesAndClears();
    void takesATextMadeOnAnotherThread();
    void contextMenuIsCzech();
    void undoHoldsOnlyTheUsersEdits();
    void copyHandsTheWholeTextToTheClipboard();
    void loadShowsTheWaitCursorUntilItEnds();

    void findInThePane_data();
    void findInThePane();
    void findBoxKeys();
    void findScrollsTheMatchIntoView();

private:
    // The caller owns the form and shows it itself when it needs a laid-out pane.
    std::unique_ptr<TForm1> makeForm(const QByteArray &document);
    // Searches the whole tree below the window by object name and type. A missing child ends the
    // run, so callers use the pointer without a null check; the window still owns the widget.
    template <typename T> T *child(QWidget *window, const char *name) {
        auto *found = window->findChild<T *>(QLatin1String(name));
        if (found == nullptr)
            qFatal("no child %s", name);
        return found;
    }
    QString selected(TMemo *memo) { return memo->selectedText(); }
    // A failing check inside it marks the test as failed but returns only from this helper, and
    // the caller goes on.
    void checkRows(TMemo *memo, const QByteArray &document, bool breaks);

    // Lives as long as the test object, and the directory is removed with it. It is also the
    // current directory during the run.
    QTemporaryDir dir_;
};

// Must come before the first init, which copies the default document to a name taken relative to
// the current directory.
void TestMemo::initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY(QDir::setCurrent(dir_.path()));
}

// QFile::copy refuses to overwrite, so the old file goes first; the result of remove is ignored
// because there is none before the first test. This also undoes what makeForm wrote for an earlier
// row.
void TestMemo::init() {
    QFile::remove(defaultName);
    QVERIFY(QFile::copy(sourcePath("examples/network.xml"), defaultName));
}

// Runs after failed tests too. Taking the last shown box keeps a later takeLastShown from
// answering with this test's message.
void TestMemo::cleanup() {
    MessageBox::takeLastShown();
    for (QWidget *window : QApplication::topLevelWidgets())
        window->hide();
}

// The form lists the default document while it is being constructed, so the file has to be
// complete on disk before make_unique. Errors end the run through qFatal, since QVERIFY returns
// without a value and cannot be used in a function that returns one.
std::unique_ptr<TForm1> TestMemo::makeForm(const QByteArray &document) {
    QFile::remove(defaultName);
    QFile file(defaultName);
    if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size())
        qFatal("cannot write the default document");
    // Flushes the buffered bytes; the form would otherwise read a short or empty file.
    file.close();
    return std::make_unique<TForm1>();
}

void TestMemo::paneSettings() {
    TForm1 form;
    auto *memo = child<TMemo>(&form, "Memo1");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The window's font, in the one style the pane has.
    char family[64] = {};
    // Scintilla writes the name into the buffer, which must hold it with its closing zero. The
    // call bypasses send, whose last argument is a number.
    memo->SendScintilla(TMemo::SCI_STYLEGETFONT, TMemo::STYLE_DEFAULT, family);
    QCOMPARE(QString::fromUtf8(family), form.font().family());
    QCOMPARE(send(memo, TMemo::SCI_STYLEGETSIZE, TMemo::STYLE_DEFAULT), 8);
    // With this option the document stores no style per character, so all of the text is drawn
    // alike.
    QCOMPARE(send(memo, TMemo::SCI_GETDOCUMENTOPTIONS), long(TMemo::SC_DOCUMENTOPTION_STYLES_NONE));
    QVERIFY(memo->isUtf8());
    for (int margin = 0; margin < 5; ++margin)
        QCOMPARE(memo->marginWidth(margin), 0);
    // A vertical scroll bar always, even for a few lines; never a horizontal one.
    QVERIFY(memo->verticalScrollBar()->isVisible());
    QVERIFY(!memo->horizontalScrollBar()->isVisible());
    // The bar being invisible could come merely from short lines; the setting shows that it is
    // turned off.
    QCOMPARE(send(memo, TMemo::SCI_GETHSCROLLBAR), 0);
    QVERIFY(!memo->isReadOnly());
    // Typed line breaks are line feeds, as the map's.
    QCOMPARE(send(memo, TMemo::SCI_GETEOLMODE), long(TMemo::SC_EOL_LF));
    // Tab moves the focus on and types nothing.
    memo->setFocus();
    // Focus arrives through window events, so it is waited for; the Tab key below has to reach the
    // memo.
    QTRY_COMPARE(QApplication::focusWidget(), memo);
    const QString before = memo->text();
    QTest::keyClick(memo, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Button1"));
    QCOMPARE(memo->text(), before);
}

// These are key bindings Scintilla has by default. The rows cover changes to the text as well as
// zooming, and the test checks both after every key.
void TestMemo::editorOnlyKeysDoNothing_data() {
    QTest::addColumn<QKeySequence>("keys");
    QTest::newRow("line cut") << QKeySequence(Qt::CTRL | Qt::Key_L);
    QTest::newRow("line delete") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L);
    QTest::newRow("line copy") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T);
    QTest::newRow("line transpose") << QKeySequence(Qt::CTRL | Qt::Key_T);
    QTest::newRow("duplicate") << QKeySequence(Qt::CTRL | Qt::Key_D);
    QTest::newRow("lower case") << QKeySequence(Qt::CTRL | Qt::Key_U);
    QTest::newRow("upper case") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U);
    QTest::newRow("zoom in") << QKeySequence(Qt::CTRL | Qt::Key_Plus);
    QTest::newRow("zoom out") << QKeySequence(Qt::CTRL | Qt::Key_Minus);
}

void TestMemo::editorOnlyKeysDoNothing() {
    QFETCH(QKeySequence, keys);
    TForm1 form;
    auto *memo = child<TMemo>(&form, "Memo1");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    memo->setFocus();
    // The case keys act on a selection, so without one their rows would pass even if the keys were
    // still bound.
    memo->setSelection(1, 0, 1, 5); // some selected text on the second line
    const QString before = memo->text();
    QTest::keySequence(memo, keys);
    QCOMPARE(memo->text(), before);
    QCOMPARE(send(memo, TMemo::SCI_GETZOOM), 0);
    // Nor does Control with the wheel zoom.
    QWheelEvent wheel(QPointF(50, 50), memo->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    // Sent to the viewport, where a scroll area takes its wheel events, and handled before the
    // call returns. The delta of 120 is one notch of an ordinary wheel.
    QApplication::sendEvent(memo->viewport(), &wheel);
    QCOMPARE(send(memo, TMemo::SCI_GETZOOM), 0);
}

void TestMemo::wrapsOnlyWhenALineIsWiderThanThePane_data() {
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("breaks");
    QTest::newRow("short lines") << QByteArray("<n><input id=\"A\"/><output id=\"B\"/></n>")
                                 << false;
    // Together with the wide letters below, this shows that the drawn width decides and not the
    // count: both rows hold a few dozen characters, yet only the wide ones break.
    QTest::newRow("many characters that fit")
        << QByteArray("<n><input id=\"iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii\"/></n>")
        << false;
    // The long text stands in two elements, so more than one line has to be broken.
    QTest::newRow("words") << (QByteArray("<n><input id=\"A\"/><input id=\"") +
                               QByteArray::fromStdString(longLine) + "\"/><output id=\"" +
                               QByteArray::fromStdString(longLine) + "\"/></n>")
                           << true;
    // There is no space to break at, so the break must fall inside the word.
    QTest::newRow("one long word")
        << QByteArray("<n><input id=\"" + QByteArray(300, 'W') + "\"/></n>") << true;
    QTest::newRow("wide letters")
        << QByteArray("<n><input id=\"ŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽ\"/></n>") << true;
}

void TestMemo::wrapsOnlyWhenALineIsWiderThanThePane() {
    QFETCH(QByteArray, document);
    QFETCH(bool, breaks);
    const QString path = dir_.filePath(QStringLiteral("wide.xml"));
    QFile file(path);
    // The rows share this file name, so what the row before wrote is truncated.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(document);
    file.close();
    TForm1 form;
    auto *memo = child<TMemo>(&form, "Memo1");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Through the load button, as the map of the window's first document was listed before the
    // window was laid out: both must break alike.
    for (int load = 0; load < 2; ++load) {
        if (load == 0) {
            // Lives only for this pass. It is shown and exposed before the check, because
            // checkRows measures against the width the viewport has by then.
            auto created = makeForm(document);
            created->show();
            QVERIFY(QTest::qWaitForWindowExposed(created.get()));
            memo = child<TMemo>(created.get(), "Memo1");
            checkRows(memo, document, breaks);
        } else {
            child<QLineEdit>(&form, "Edit1")->setText(path);
            // The rows are checked right after click(), so the load has to be finished when it
            // returns.
            child<QPushButton>(&form, "Button1")->click();
            checkRows(child<TMemo>(&form, "Memo1"), document, breaks);
        }
    }
    // The first pass pointed memo into a form that has since been destroyed, so it is fetched
    // again from the one still alive.
    memo = child<TMemo>(&form, "Memo1");
    // Copying gives the map's own lines.
    memo->selectAll();
    memo->copy();
    QCOMPARE(QApplication::clipboard()->text(), memo->plainText());
    // The next load of short lines has no row breaks any more.
    child<QLineEdit>(&form, "Edit1")->setText(sourcePath("examples/network.xml"));
    child<QPushButton>(&form, "Button1")->click();
    // A carriage return in text() stands for a row break here, while plainText() leaves such
    // breaks out.
    QVERIFY(!memo->text().contains(QLatin1Char('\r')));
    QVERIFY(memo->verticalScrollBar()->isVisible());
}

void TestMemo::checkRows(TMemo *memo, const QByteArray &, bool breaks) {
    // Every row fits the pane as Scintilla draws it; a broken line shows on more rows than the
    // map has lines, and its text is whole.
    const long right = memo->viewport()->width() - send(memo, TMemo::SCI_GETMARGINRIGHT);
    for (int line = 0; line < memo->lines(); ++line) {
        // The line end position lies before the line end characters, so only drawn text is
        // measured. POINTXFROMPOSITION takes the position as its second argument and ignores the
        // first.
        const long end = send(memo, TMemo::SCI_GETLINEENDPOSITION, line);
        QVERIFY2(send(memo, TMemo::SCI_POINTXFROMPOSITION, 0, end) <= right,
                 qPrintable(memo->text(line)));
    }
    const QString plain = memo->plainText();
    // A lone carriage return ends a line for Scintilla, so lines() counts rows, while the line
    // feeds count the map's lines. For "ab\rcd\nx\n" that is 4 rows against 2 + 1 = 3 lines, so
    // the text is broken.
    QCOMPARE(memo->lines() > plain.count(QLatin1Char('\n')) + 1, breaks);
    QCOMPARE(memo->text().contains(QLatin1Char('\r')), breaks);
    QVERIFY(!plain.contains(QLatin1Char('\r')));
    // A listed text gets its rows from the breaks stored in it and not from the editor's own
    // wrapping, which typing turns on.
    QVERIFY(!memo->wrapping());
    if (breaks)
        QVERIFY(plain.contains(QString::fromStdString(longLine)) ||
                plain.contains(QStringLiteral("WWWWWWWWWW")) ||
                plain.contains(QString::fromUtf8("ŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽŽ")));
}

void TestMemo::typedLongLineWraps() {
    TForm1 form;
    auto *memo = child<TMemo>(&form, "Memo1");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(!memo->wrapping());
    memo->setFocus();
    // The first 30 characters, up to "slovo3 sl", still fit the pane, so the number of keys typed
    // does not turn wrapping on.
    QTest::keyClicks(memo, QString::fromStdString(longLine.substr(0, 30)));
    QVERIFY(!memo->wrapping());
    QTest::keyClicks(memo, QString::fromStdString(longLine));
    // Waited for, as wrapping need not be on by the time the last key has been handled.
    QTRY_VERIFY(memo->wrapping());
}

void TestMemo::rowBreaksAreNoPartOfTheText() {
    TMemo memo;
    // The flag tells that a lone carriage return is a row break; the pair "\r\n" stays a line end
    // of the text.
    memo.appendLines("ab\rcd\nline\r\nend\n", true);
    QCOMPARE(memo.lines(), 5); // "ab", "cd", "line", "end" and the empty last line
    QCOMPARE(memo.plainText(), QStringLiteral("abcd\nline\r\nend\n"));
    // Found across the break, in either case mode; the match covers it.
    for (const bool matchCase : {false, true}) {
        // The search starts at the caret, so the caret goes back to the top for the second case
        // mode to find the same match.
        memo.SendScintilla(TMemo::SCI_GOTOPOS, 0);
        QVERIFY(memo.find(QStringLiteral("bc"), matchCase, true));
        // In "ab\rcd" b is at 1, the break at 2 and c at 3, so the match for "bc" runs from 1 to
        // 4: three positions for two letters.
        QCOMPARE(send(&memo, TMemo::SCI_GETSELECTIONSTART), 1L);
        QCOMPARE(send(&memo, TMemo::SCI_GETSELECTIONEND), 4L);
    }
    // Copying leaves the break out, and keeps the line ends that are text.
    memo.selectAll();
    memo.copy();
    QCOMPARE(QApplication::clipboard()->text(), memo.plainText());
    memo.clear();
    // The same character is now text. Breaks in what the memo held before clear() must not make
    // plainText() drop it.
    memo.appendLines("x\ry\n", false);
    QCOMPARE(memo.plainText(), QStringLiteral("x\ry\n")); // a carriage return the text holds
}

void TestMemo::contextMenuIsCzech() {
    TForm1 form;
    auto *memo = child<TMemo>(&form, "Memo1");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    memo->setSelection(0, 0, 0, 5);
    QStringList texts;
    QList<bool> enabled;
    // Armed before the event is sent: the lists it fills are compared straight after sendEvent, so
    // it has to run while the menu is open inside that call, and it closes the menu so the call
    // can return.
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // Separators are actions too, with an empty text and enabled, so they count in the index:
        // 0 and 1 are undo and redo, 2 is a separator, 3 is cut and 4 is copy.
        for (QAction *action : menu->actions()) {
            texts << action->text();
            enabled << action->isEnabled();
        }
        // "Kopírovat" copies the selection.
        menu->actions().value(4)->trigger();
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20),
                            memo->viewport()->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(memo->viewport(), &event);
    QCOMPARE(texts, QStringList({QString::fromUtf8("&Zpět"), QStringLiteral("&Znovu"), QString(),
                                 QStringLiteral("Vyj&mout"), QString::fromUtf8("&Kopírovat"),
                                 QString::fromUtf8("V&ložit"), QStringLiteral("&Odstranit"),
                                 QString(), QString::fromUtf8("Vybrat &vše")}));
    // Nothing has been edited, so undo and redo are off. Cut, copy and delete are on because of
    // the selection made above.
    QCOMPARE(enabled, QList<bool>({false, false, true, true, true, true, true, true, true}));
    QCOMPARE(QApplication::clipboard()->text(), memo->text().left(5));
    form.close();
}

void TestMemo::appendsWholeLinesAndClears() {
    TMemo memo;
    memo.appendLines("a\n", false);
    memo.appendLines("b\n", false);
    QCOMPARE(memo.text(), QStringLiteral("a\nb\n"));
    // A last line the user left open is closed before the next lines.
    memo.setText(QStringLiteral("typed"));
    memo.appendLines("x\n", false);
    QCOMPARE(memo.text(), QStringLiteral("typed\nx\n"));
    // An empty text adds nothing, not even a line feed.
    memo.appendLines("", false);
    QCOMPARE(memo.text(), QStringLiteral("typed\nx\n"));
    // Appending leaves the caret where it was.
    memo.setCursorPosition(0, 2);
    memo.appendLines("y\n", false);
    int line = -1, index = -1;
    memo.getCursorPosition(&line, &index);
    QCOMPARE(line, 0);
    QCOMPARE(index, 2);
    memo.clear();
    QCOMPARE(memo.text(), QString());
    // The setText and the appends above leave no history behind once the pane is cleared.
    QVERIFY(!memo.isUndoAvailable());
}

void TestMemo::takesATextMadeOnAnotherThread() {
    TMemo memo;
    // Set first, so that both appendLines and takeText are tried on a pane the user cannot edit.
    memo.setReadOnly(true);
    memo.appendLines("old\n", false);
    QString expected;
    std::string lines;
    for (int i = 0; i < 20000; ++i) {
        lines += "řádek " + std::to_string(i) + '\n';
        expected += QStringLiteral("řádek %1\n").arg(i);
    }
    // Taken on the memo's own thread. The worker below uses just the maker and its texts, never
    // the memo.
    const TMemo::TextMaker maker = memo.textMaker();
    TMemoText text;
    // Joined in the same statement, so the locals captured by reference outlive the thread and
    // text is finished before takeText reads it.
    std::thread([&] {
        text = maker(lines.size());
        // The cut at byte 1000 falls inside a line: 10 lines of 10 bytes and 81 of 11 make 991,
        // and 9 bytes more end after the first digit of "řádek 91". The pieces must therefore be
        // joined as they are, with no line end added between them.
        text.append(std::string_view(lines).substr(0, 1000));
        text.append(std::string_view(lines).substr(1000));
        TMemoText unshown = maker(10); // dropped without being shown
        unshown.append("x\n");
    }).join();
    memo.takeText(std::move(text));
    // The new text replaces "old" and is not put after it.
    QCOMPARE(memo.text(), expected);
    // The 20000 listed lines and the empty one after the last line feed.
    QCOMPARE(memo.lines(), 20001);
    QVERIFY(memo.isReadOnly()); // the pane's settings stay
    QVERIFY(memo.isUtf8());
    QVERIFY(!memo.isUndoAvailable());
    QVERIFY(memo.find(QStringLiteral("řádek 19999"), true, true));
    QCOMPARE(memo.selectedText(), QStringLiteral("řádek 19999"));
    // Edits after it are the user's own again: undone one by one.
    memo.setReadOnly(false);
    memo.setCursorPosition(0, 0);
    memo.setFocus();
    QTest::keyClicks(&memo, QStringLiteral("xy"));
    QVERIFY(memo.text().startsWith(QStringLiteral("xyřádek 0\n")));
    // Scintilla joins letters typed one after another into one undo step, so a single undo removes
    // both.
    memo.undo();
    QCOMPARE(memo.text(), expected);
    // An empty text empties the pane.
    memo.takeText(TMemoText());
    QCOMPARE(memo.text(), QString());
}

void TestMemo::undoHoldsOnlyTheUsersEdits() {
    TForm1 form;
    auto *memo = child<TMemo>(&form, "Memo1");
    // The form has not been shown; its constructor has already listed the document.
    const QString map = memo->text();
    QVERIFY(!map.isEmpty());
    QVERIFY(!memo->isUndoAvailable()); // the listing is not an edit
    memo->setFocus();
    memo->setCursorPosition(0, 0);
    QTest::keyClicks(memo, QStringLiteral("xy"));
    QCOMPARE(memo->text(), QStringLiteral("xy") + map);
    memo->undo();
    QCOMPARE(memo->text(), map);
    memo->undo(); // nothing more to undo: the map stays
    QCOMPARE(memo->text(), map);
    // Leaves an edit in the history, so the load below has something to forget.
    QTest::keyClicks(memo, QStringLiteral("z"));
    // A load clears the pane and its history; undo cannot bring back the old text.
    child<QPushButton>(&form, "Button1")->click();
    QCOMPARE(memo->text(), map);
    QVERIFY(!memo->isUndoAvailable());
}

void TestMemo::copyHandsTheWholeTextToTheClipboard() {
    TForm1 form;
    auto *memo = child<TMemo>(&form, "Memo1");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    memo->setFocus();
    const QString map = memo->text();
    for (const QKeySequence &keys :
         {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)}) {
        // Emptied on each pass, so the second key cannot pass on what the first one copied.
        QApplication::clipboard()->clear();
        QTest::keySequence(memo, QKeySequence(Qt::CTRL | Qt::Key_A));
        QTest::keySequence(memo, keys);
        QCOMPARE(QApplication::clipboard()->text(), map);
        // The raw bytes must be plain UTF-8, with nothing before or after the text.
        QCOMPARE(QApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain")),
                 map.toUtf8());
    }
    // The copy is what was selected then, whatever the pane holds afterwards.
    QTest::keyClick(memo, Qt::Key_Delete);
    // The whole text was still selected from the last Ctrl+A, so Delete empties the pane.
    QCOMPARE(memo->text(), QString());
    QCOMPARE(QApplication::clipboard()->text(), map);
    // Brings the map back, so that there is something to cut.
    memo->undo();
    // Cut: the selection goes to the clipboard and out of the pane.
    memo->setSelection(0, 0, 0, 5);
    QTest::keySequence(memo, QKeySequence(Qt::CTRL | Qt::Key_X));
    QCOMPARE(QApplication::clipboard()->text(), map.left(5));
    QCOMPARE(memo->text(), map.mid(5));
    form.close();
}

void TestMemo::loadShowsTheWaitCursorUntilItEnds() {
    TForm1 form;
    auto *memo = child<TMemo>(&form, "Memo1");
    QList<Qt::CursorShape> whileListing;
    // Runs inside each change the load makes to the text and notes the cursor of that moment; no
    // override cursor is noted as the arrow.
    connect(memo, &TMemo::SCN_MODIFIED, this, [&] {
        whileListing << (QApplication::overrideCursor() ? QApplication::overrideCursor()->shape()
                                                        : Qt::ArrowCursor);
    });
    child<QPushButton>(&form, "Button1")->click();
    QVERIFY(!whileListing.isEmpty());
    QCOMPARE(whileListing.last(), Qt::WaitCursor);
    // A null cursor means that every override set during the load was taken off again.
    QCOMPARE(QApplication::overrideCursor(), nullptr);

    // A failing load puts the cursor back before its error box shows.
    QFile bad(dir_.filePath(QStringLiteral("bad.xml")));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    // The first gate is good and the second has a y that is no number, so the load fails partway
    // through the map.
    bad.write("<n><gate y=\"1\" type=\"A\"/><gate y=\"x\" type=\"B\"/></n>");
    bad.close();
    child<QLineEdit>(&form, "Edit1")->setText(bad.fileName());
    // Starts as true, so the check below fails if the timer never gets to look.
    bool cursorWhileBoxShown = true;
    // click() does not return while the modal box is open. The timer is set beforehand, runs in
    // the box's event loop, notes the cursor and presses OK.
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
        cursorWhileBoxShown = QApplication::overrideCursor() != nullptr;
        qobject_cast<QMessageBox *>(QApplication::activeModalWidget())
            ->button(QMessageBox::Ok)
            ->click();
    });
    child<QPushButton>(&form, "Button1")->click();
    QVERIFY(!cursorWhileBoxShown);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QVERIFY(MessageBox::takeLastShown().has_value());
}

// ---- find ---------------------------------------------------------------------------------

void TestMemo::findInThePane_data() {
    // The pane holds "input;  id: Ab\n\ninput;  id: ab\n\ninput;  id: Čá\n\n".
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("found"); // where the selected match starts, in bytes; -1: none
    // Offsets are bytes. The first two blocks take 16 each and the third 18, since "Č" and "á"
    // take two bytes apiece, which gives 50 in all. "id" therefore starts at 8, 24 and 40, and the
    // values at 12, 28 and 44.
    QTest::newRow("from the top") << 0 << "ab" << false << true << 12;
    // The cursor stands after the "A" at 12, so that match is behind it and the next is at 28.
    QTest::newRow("from the cursor") << 13 << "ab" << false << true << 28;
    QTest::newRow("matching case") << 0 << "ab" << true << true << 28;
    QTest::newRow("wraps at the end") << 45 << "id" << false << true << 8;
    QTest::newRow("previous") << 30 << "id" << false << false << 24;
    // No "id" starts before 5, so the search goes on from the end and takes the last one.
    QTest::newRow("previous wraps at the top") << 5 << "id" << false << false << 40;
    QTest::newRow("non-ASCII, any case") << 0 << "čÁ" << false << true << 44;
    QTest::newRow("non-ASCII, matching case") << 0 << "čá" << true << true << -1;
    QTest::newRow("not there") << 0 << "xyz" << false << true << -1;
    QTest::newRow("only match is the selection's") << 44 << "Čá" << true << true << 44;
    // "á" starts at 46 and the two line feeds end at 50, so the match reaches the last byte of the
    // text.
    QTest::newRow("at the very end") << 0 << "á\n\n" << false << true << 46;
}

void TestMemo::findInThePane() {
    QFETCH(int, cursor);
    QFETCH(QString, text);
    QFETCH(bool, matchCase);
    QFETCH(bool, forward);
    QFETCH(int, found);
    TMemo memo;
    memo.appendLines("input;  id: Ab\n\ninput;  id: ab\n\ninput;  id: Čá\n\n", false);
    memo.SendScintilla(TMemo::SCI_GOTOPOS, cursor);
    QCOMPARE(memo.find(text, matchCase, forward), found >= 0);
    if (found >= 0) {
        QCOMPARE(send(&memo, TMemo::SCI_GETSELECTIONSTART), long(found));
        // Compared without case, because the pane's spelling may differ from the searched one, as
        // "Ab" does from "ab".
        QCOMPARE(memo.selectedText().compare(text, Qt::CaseInsensitive), 0);
    } else {
        QCOMPARE(send(&memo, TMemo::SCI_GETSELECTIONSTART), long(cursor)); // nothing moved
    }
}

void TestMemo::findBoxKeys() {
    TForm1 form;
    auto *memo = child<TMemo>(&form, "Memo1");
    form.show();
    // Keyboard focus needs an active window, so being exposed is not enough here.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    memo->setFocus();
    memo->setCursorPosition(0, 0);
    auto *box = form.findChild<TFindDialog *>();
    QVERIFY(box != nullptr);
    // The count so far; it must be the same after a search that finds nothing.
    const int boxesBefore = MessageBox::shownCount();
    QVERIFY(!box->isVisible());

    // F3 with nothing searched yet opens the box, as Ctrl+F does.
    QTest::keyClick(memo, Qt::Key_F3);
    QTRY_VERIFY(box->isVisible());
    QCOMPARE(box->windowTitle(), QString::fromUtf8("Najít"));
    QVERIFY(!box->isModal());
    QCOMPARE(child<QPushButton>(box, "FindNext")->text().remove(QLatin1Char('&')),
             QString::fromUtf8("Najít další"));
    QCOMPARE(child<QPushButton>(box, "CloseButton")->text(), QString::fromUtf8("Zavřít"));
    auto *matchCase = child<QCheckBox>(box, "MatchCase");
    QCOMPARE(matchCase->text().remove(QLatin1Char('&')),
             QString::fromUtf8("Rozlišovat velká a malá písmena"));
    QVERIFY(!matchCase->isChecked());
    auto *notFound = child<QLabel>(box, "NotFound");
    QVERIFY(!notFound->isVisible());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    // Typed and Enter: the first match after the cursor is selected; Enter again, the next.
    auto *field = child<QLineEdit>(box, "FindText");
    QVERIFY(QTest::qWaitForWindowActive(box));
    QTRY_COMPARE(QApplication::focusWidget(), field);
    // Typed in capitals while the map has "id", so the first searches depend on the case box being
    // unticked and the later one on it being ticked.
    QTest::keyClicks(field, QStringLiteral("ID"));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(selected(memo), QStringLiteral("id"));
    int line1 = 0, index = 0;
    memo->getCursorPosition(&line1, &index);
    // The keypad's Enter, which has to work like the Return key above.
    QTest::keyClick(field, Qt::Key_Enter);
    int line2 = 0;
    memo->getCursorPosition(&line2, &index);
    QVERIFY(line2 > line1);
    // F3 in the box finds on, Shift+F3 back.
    QTest::keyClick(field, Qt::Key_F3);
    int line3 = 0;
    memo->getCursorPosition(&line3, &index);
    // The example map must have "id" on at least three lines for the searches to move down each
    // time without wrapping.
    QVERIFY(line3 > line2);
    QTest::keyClick(field, Qt::Key_F3, Qt::ShiftModifier);
    memo->getCursorPosition(&line3, &index);
    QCOMPARE(line3, line2);

    // Ticked, "ID" is not in the map: the box says so, no message box.
    QTest::mouseClick(matchCase, Qt::LeftButton, {}, QPoint(5, matchCase->height() / 2));
    QVERIFY(matchCase->isChecked());
    QTest::mouseClick(child<QPushButton>(box, "FindNext"), Qt::LeftButton);
    QVERIFY(notFound->isVisible());
    QCOMPARE(notFound->text(), QString::fromUtf8("Text nebyl nalezen."));
    QCOMPARE(MessageBox::shownCount(), boxesBefore);
    QCOMPARE(selected(memo), QStringLiteral("id")); // the last match stays selected
    // Unticked again, or F3 below would not find "ID". The click goes near the left edge, where
    // the tick box is, as the widget may be wider than its label.
    QTest::mouseClick(matchCase, Qt::LeftButton, {}, QPoint(5, matchCase->height() / 2));

    // Esc closes the box; F3 and Shift+F3 go on finding from the main window.
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(!box->isVisible());
    // The box was the active window, so the form has to be activated before its memo can take the
    // keys.
    form.activateWindow();
    memo->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), memo);
    memo->getCursorPosition(&line1, &index);
    QTest::keyClick(memo, Qt::Key_F3);
    // Now there is a text to search for, so F3 finds at once and does not open the box as it did
    // at first.
    QVERIFY(!box->isVisible());
    memo->getCursorPosition(&line2, &index);
    QVERIFY(line2 > line1);
    QCOMPARE(selected(memo), QStringLiteral("id"));
    QTest::keyClick(memo, Qt::Key_F3, Qt::ShiftModifier);
    memo->getCursorPosition(&line3, &index);
    QCOMPARE(line3, line1);
    // Ctrl+F opens it again with the last text selected; Zavřít closes it.
    QTest::keyClick(memo, Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(box->isVisible());
    // The old text is selected, so typing replaces it.
    QCOMPARE(field->selectedText(), QStringLiteral("ID"));
    child<QPushButton>(box, "CloseButton")->click();
    QVERIFY(!box->isVisible());
    form.close();
}

void TestMemo::findScrollsTheMatchIntoView() {
    TForm1 form;
    auto *memo = child<TMemo>(&form, "Memo1");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    std::string lines;
    for (int i = 0; i < 3000; ++i)
        lines += "line " + std::to_string(i) + '\n';
    memo->clear();
    memo->appendLines(lines, false);
    for (const auto &[text, forward, line] : {std::tuple{"line 2900", true, 2900},
                                              {"line 100\n", false, 100},
                                              {"LINE 2999", false, 2999}}) {
        QVERIFY(memo->find(QString::fromUtf8(text), false, forward));
        const long first = send(memo, TMemo::SCI_GETFIRSTVISIBLELINE);
        const long rows = send(memo, TMemo::SCI_LINESONSCREEN);
        QVERIFY2(first <= line && line < first + rows, qPrintable(QString::number(first)));
        QCOMPARE(memo->SendScintilla(TMemo::SCI_LINEFROMPOSITION,
                                     send(memo, TMemo::SCI_GETSELECTIONSTART)),
                 long(line));
    }
}

// The application object must exist before a test makes its first widget and must outlive them
// all. The exit code is that of qExec, which is zero only when no test failed.
int main(int argc, char *argv[]) {
    TApplication application(argc, argv);
    TestMemo test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_memo.moc"
