// The desktop shell on the offscreen platform: the windows' designs, the handlers and the state
// of the document component, the error reports (answered while modal), the browse dialog and
// the About box.

#include <Application.h>
#include <Memo.h>
#include <MessageBox.h>
#include <OpenDialog.h>
#include <Unit1.h>
#include <Unit3.h>

#include <QAction>
#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace quendral;

namespace {

// Runs the two windows and the application object through their widgets, as a user would, and
// compares texts, positions, state and error reports with expected values. Constructing the form
// already reads and lists the default document from the working directory, so initTestCase moves
// into a temporary directory and init puts a fresh sample there before each test. Error boxes and
// the browse dialog are handled in two ways: a test sets the next answer beforehand, or whileModal
// lets the real window open and answers it from a timer. Reports stay recorded until takeLastShown
// removes them, and cleanup drops any leftover so that the next test starts with none.
const QString defaultName = QString::fromUtf8(TForm1::DefaultDocument);

// The macro is joined to the slash at compile time, so it has to expand to a string literal.
QString sourcePath(const char *relative) {
    return QStringLiteral(QUENDRAL_SOURCE_DIR "/") + QLatin1String(relative);
}

// A file that cannot be opened and an empty file both give an empty array, so the caller has to
// check for content where it matters.
QByteArray readAll(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The second gate's y is not a number, which makes the listing fail after the document has been
// read. The expected pane holds both inputs but not the valid first gate, so a bad y anywhere must
// be met before any gate is listed.
const QByteArray twoInputsTwoGates =
    "<n><input id=\"A\"/><input id=\"B\"/>"
    "<gate y=\"1\" type=\"OR\"><input id=\"A\"/><output id=\"X\"/></gate>"
    "<gate y=\"abc\" type=\"NOT\"/><output id=\"X\"/></n>";
// Well formed and with one gate. Its y of 7 differs on purpose from the number 1 in the expected
// map, so the two cannot be confused.
const QByteArray oneGate =
    "<net><gate y=\"7\" type=\"XOR\"><input id=\"P\"/><output id=\"Q\"/></gate></net>";
// What the pane shows for oneGate: the gate is numbered 1 by its place in the list, and y does not
// appear.
const QByteArray oneGateMap = "1. gate;  typ: XOR\n          I:P\n          O:Q\n\n";
// The gate element is still open when the root's end tag comes, so parsing fails. The lines end in
// CR LF, which matters for the test that no carriage return reaches the error box.
const QByteArray broken = "<net>\r\n<gate y=\"1\" type=\"AND\">\r\n</net>\r\n";

/// Runs `answer` on the modal widget that shows up once `action` has opened it.
/// Polls from a timer, as the modal widget only exists while `action` waits in its own loop.
void whileModal(const std::function<void(QWidget *)> &answer, const std::function<void()> &action) {
    // The timer's lambda holds this variable by reference, so the timer must not outlive the call.
    bool answered = false;
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [&] {
        // Ticks before the window opens find no modal widget and do nothing; the timer then simply
        // tries again 10 ms later.
        if (QWidget *modal = QApplication::activeModalWidget(); modal != nullptr && !answered) {
            // The flag is set and the timer stopped before the answer runs, because simulated key
            // presses and clicks can process events, and another tick would answer the same window
            // twice.
            answered = true;
            timer->stop();
            answer(modal);
        }
    });
    timer->start();
    // Blocks until the modal window is closed, so `answer` has to close it.
    action();
    delete timer;
    // If `action` returns without having opened a modal window, this fails the test. A failed
    // check here leaves only this helper, and the calling test goes on with its next statement.
    QVERIFY2(answered, "no modal window showed up");
}

int distinctColours(const QImage &image) {
    // The set keeps one entry per value. A QRgb includes alpha, so two pixels that differ only in
    // transparency count as two colours.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return static_cast<int>(colours.size());
}

} // namespace

// Qt Test calls the private slots in the order declared: initTestCase once, then init and cleanup
// around every test and every data row. A slot ending in _data fills the table for the slot of the
// same name without the ending.
class TestShell : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void form1Design_data();
    void form1Design();
    void aboutBoxDesign_data();
    void aboutBoxDesign();
    void form1Settings();
    void tabMovesFocusInTheDesignedOrder();

    void startsWithTheDefaultDocumentsMap();
    void loadListsTheNamedDocument_data();
    void loadListsTheNamedDocument();
    void samePathIsNotReadAgain();
    void failedOpenLeavesPaneAndNextLoadRetries();
    void emptyPathIsReportedAndChangesNothing();
    void listingFailureKeepsTheLinesListedBeforeIt();
    void listingFailureDuringCreationIsReportedBeforeTheWindowShows();
    void errorBoxIsModalWithTitleIconAndLineBreaks();

    void fullStopRule_data();
    void fullStopRule();
    void applicationTitle_data();
    void applicationTitle();
    void applicationErrorText();

    void browsePutsTheDialogsChoiceIntoThePathField();
    void browseAnswersTheRealDialog();

    void aboutBoxShowsHidesAndKeepsItsPlace();
    void konecEndsTheProgramWithStatusZero();
    void closingTheMainWindowEndsTheProgram();
    void defaultDocumentMissingGivesApplicationErrorAndStatusOne();

private:
    QString write(const QString &name, const QByteArray &content);
    std::unique_ptr<TForm1> makeForm();
    // Searches the window's whole tree of children by type and object name. A missing child aborts
    // the run, so callers can use the result without a null check.
    template <typename T> T *child(QWidget *window, const char *name) {
        auto *found = window->findChild<T *>(QLatin1String(name));
        if (found == nullptr)
            qFatal("no child %s", name);
        return found;
    }
    // click() runs the handler before it returns, so the pane and the document can be checked on
    // the next line. A load that is expected to fail needs an answer set beforehand or whileModal
    // around it, as the report would otherwise wait for a user.
    void clickLoad(TForm1 &form) { child<QPushButton>(&form, "Button1")->click(); }
    QString pane(TForm1 &form) { return child<TMemo>(&form, "Memo1")->plainText(); }

    // Holds the files the tests write and serves as the working directory; it is deleted with the
    // test object.
    QTemporaryDir dir_;
    // The expected listing of the sample network, in UTF-8. It is read once and compared in many
    // tests, mostly to show that the pane was left alone.
    QByteArray sampleMap_;
};

void TestShell::initTestCase() {
    QVERIFY(dir_.isValid());
    sampleMap_ = readAll(sourcePath("examples/network.map"));
    // readAll gives an empty array on failure, so this check catches a missing sample map before
    // the tests compare against nothing.
    QVERIFY(!sampleMap_.isEmpty());
    // The program finds its default document in the working directory, under the design's name.
    QVERIFY(QDir::setCurrent(dir_.path()));
}

void TestShell::init() {
    // QFile::copy refuses to overwrite, and the previous test may have replaced the default
    // document, so the old copy goes first. The result is ignored because there may be nothing to
    // remove.
    QFile::remove(defaultName);
    QVERIFY(QFile::copy(sourcePath("examples/network.xml"), defaultName));
}

void TestShell::cleanup() {
    // A report nobody asked for would otherwise be taken by the next test, which may check that
    // none was shown.
    MessageBox::takeLastShown();
    // Forms held by a test's local variables are already destroyed here, so a window that is still
    // visible has outlived its test.
    for (QWidget *window : QApplication::topLevelWidgets())
        QVERIFY2(!window->isVisible(),
                 qPrintable(window->objectName() + QStringLiteral(" left open")));
}

// Creates the file or replaces its content. The directory is also the working directory, so
// writing under defaultName replaces the document that the next form reads.
QString TestShell::write(const QString &name, const QByteArray &content) {
    const QString path = dir_.filePath(name);
    QFile file(path);
    // A short write counts as a failure too. It aborts the run, since a test on a half-written
    // document would report something misleading.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The constructor opens and lists the default document, so a test that wants another one must
// write it before this call, and an error box can appear while the form is still being built.
std::unique_ptr<TForm1> TestShell::makeForm() {
    return std::make_unique<TForm1>();
}

// ---- designs -------------------------------------------------------------------------------

void TestShell::form1Design_data() {
    // The column names must match the QFETCH names in form1Design, which looks them up by text at
    // run time.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("text");
    // The texts go through fromUtf8 because the labels hold Czech letters. The object name also
    // serves as the row's name, so a failure says which control is off.
    auto row = [](const char *name, const char *parent, QRect place, const char *text) {
        QTest::newRow(name) << QString::fromUtf8(name) << QString::fromUtf8(parent) << place
                            << QString::fromUtf8(text);
    };
    // A place is x, y, width and height within the parent, not the window. Button2 at 144,24 in
    // GroupBox1, itself at 16,24, therefore sits at 160,48 in the client area.
    row("Label1", "ClientArea", {240, 8, 32, 13}, "Debug");
    row("Memo1", "ClientArea", {224, 24, 329, 537}, "");
    row("GroupBox1", "ClientArea", {16, 24, 185, 97}, "Mapa sítě");
    row("Edit1", "GroupBox1", {16, 24, 121, 21}, "C:\\Olvo\\nevnorene1.xml");
    row("Button2", "GroupBox1", {144, 24, 25, 25}, "...");
    row("Button1", "GroupBox1", {16, 56, 153, 25}, "Načíst hradlovou síť");
}

/// Text of any of the design's kinds of control.
static QString textOf(QWidget *widget) {
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        return edit->text();
    // The base class covers every button kind, so the push buttons need no case of their own.
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        return button->text();
    if (auto *box = qobject_cast<QGroupBox *>(widget))
        return box->title();
    if (qobject_cast<TMemo *>(widget) != nullptr)
        return QString(); // the design's pane is empty; the map is checked elsewhere
    // Marks a kind of control without a text of its own. The row for Panel1 expects exactly this.
    return QStringLiteral("?");
}

void TestShell::form1Design() {
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, place);
    QFETCH(QString, text);
    // Each row builds its own form, so no row can depend on what another did to the controls.
    auto form = makeForm();
    QCOMPARE(form->objectName(), QStringLiteral("Form1"));
    auto *widget = form->findChild<QWidget *>(name);
    QVERIFY(widget != nullptr);
    // Compares the direct parent, as findChild would also find a control placed in the wrong
    // container.
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    // The form is not shown here, so the geometry is what construction gave the control.
    QCOMPARE(widget->geometry(), place);
    QCOMPARE(textOf(widget), text);
}

void TestShell::aboutBoxDesign_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("text");
    auto row = [](const char *name, const char *parent, QRect place, const char *text) {
        QTest::newRow(name) << QString::fromUtf8(name) << QString::fromUtf8(parent) << place
                            << QString::fromUtf8(text);
    };
    // The panel is none of the kinds textOf knows, hence the question mark.
    row("Panel1", "AboutBox", {8, 8, 281, 113}, "?");
    // The icon is a label holding a picture, so its text is empty.
    row("ProgramIcon", "Panel1", {8, 8, 65, 57}, "");
    row("ProductName", "Panel1", {88, 24, 107, 13}, "Quendral");
    row("Copyright", "Panel1", {8, 80, 237, 13}, "Naprogramoval Jan Novák, Brno");
    // The button is centred under the panel: the panel runs from 8 to 289 and the button from 111
    // to 186, so both have their middle at 148.5.
    row("OKButton", "AboutBox", {111, 132, 75, 25}, "OK");
}

void TestShell::aboutBoxDesign() {
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, place);
    QFETCH(QString, text);
    // This box is built alone, without a form, which shows that its design does not depend on one.
    TAboutBox about;
    QCOMPARE(about.objectName(), QStringLiteral("AboutBox"));
    QCOMPARE(about.windowTitle(), QStringLiteral("About"));
    auto *widget = about.findChild<QWidget *>(name);
    QVERIFY(widget != nullptr);
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    QCOMPARE(widget->geometry(), place);
    QCOMPARE(textOf(widget), text);
}

void TestShell::form1Settings() {
    auto form = makeForm();
    QCOMPARE(form->windowTitle(), QStringLiteral("Quendral"));
    QCOMPARE(form->font().pointSize(), 8);
    form->show(); // the client area below the menu bar is laid out when the window shows
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCOMPARE(form->pos(), QPoint(271, 144));
    // The designed size is that of the client area alone; the menu bar comes on top of it, as the
    // next check confirms.
    QCOMPARE(form->centralWidget()->size(), QSize(569, 583));
    QCOMPARE(form->centralWidget()->y(), form->menuBar()->height());
    form->close();
    // value(0) gives an invalid size when the icon has no images, so that case fails the
    // comparison instead of reading past the list.
    QCOMPARE(form->windowIcon().availableSizes().value(0), QSize(32, 32));
    // The icon is limited to 16 colours, counted on its pixels at full size. A scaled or smoothed
    // icon would bring in blended colours and exceed that.
    QCOMPARE(distinctColours(form->windowIcon().pixmap(32, 32).toImage()) <= 16, true);

    // The pane's own settings (font, scroll bars, wrapping, Tab) are checked in tst_memo.
    auto *memo = child<TMemo>(form.get(), "Memo1");
    QVERIFY(!memo->isReadOnly());

    // Menus: Soubor > Konec, Nápověda > O programu.
    auto *menuBar = child<QMenuBar>(form.get(), "MainMenu1");
    QCOMPARE(form->menuBar(), menuBar);
    const auto menus = menuBar->actions();
    // A failed QCOMPARE leaves the test, so this check also guards the two indexed accesses below.
    QCOMPARE(menus.size(), 2);
    QCOMPARE(menus[0]->menu()->objectName(), QStringLiteral("Soubor1"));
    QCOMPARE(menus[0]->text(), QStringLiteral("Soubor"));
    QCOMPARE(menus[1]->menu()->objectName(), QStringLiteral("Npovda1"));
    QCOMPARE(menus[1]->text(), QString::fromUtf8("Nápověda"));
    QCOMPARE(menus[0]->menu()->actions().value(0)->objectName(), QStringLiteral("Konec1"));
    QCOMPARE(menus[0]->menu()->actions().value(0)->text(), QStringLiteral("Konec"));
    QCOMPARE(menus[1]->menu()->actions().value(0)->objectName(), QStringLiteral("Oprogramu1"));
    QCOMPARE(menus[1]->menu()->actions().value(0)->text(), QStringLiteral("O programu"));

    // The non-visual components.
    QCOMPARE(QString::fromStdString(form->XMLDocument1.FileName()), defaultName);
    QVERIFY(form->XMLDocument1.Active());
    auto *dialog = form->findChild<QFileDialog *>(QStringLiteral("OpenDialog1"));
    QVERIFY(dialog != nullptr);
    QCOMPARE(dialog->nameFilters(), QStringList(QStringLiteral("All Files (*)")));
    // AnyFile accepts the name of a file that does not exist, which browseAnswersTheRealDialog
    // relies on.
    QCOMPARE(dialog->fileMode(), QFileDialog::AnyFile);
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
}

void TestShell::tabMovesFocusInTheDesignedOrder() {
    auto form = makeForm();
    form->show();
    // Only the active window has a focus widget, so the keys would have no target before this.
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    auto *memo = child<QWidget>(form.get(), "Memo1");
    memo->setFocus();
    // The focus change may arrive through the event loop, so the comparison is retried for a
    // while.
    QTRY_COMPARE(QApplication::focusWidget(), memo);
    // Four steps lead back to the pane where the walk began, which proves that the order is a
    // closed ring over these four controls.
    for (const char *next : {"Button1", "Edit1", "Button2", "Memo1"}) {
        // The key goes to whichever widget has the focus now, so each step starts from the result
        // of the one before.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QLatin1String(next));
    }
    // The pane does not swallow Tab.
    QVERIFY(!pane(*form).contains(QLatin1Char('\t')));
    form->close();
}

// ---- handlers and state --------------------------------------------------------------------

void TestShell::startsWithTheDefaultDocumentsMap() {
    auto form = makeForm();
    QCOMPARE(pane(*form), QString::fromUtf8(sampleMap_));
    // Reading the sample must not raise a report. takeLastShown gives an empty optional when no
    // box has been shown since the last call.
    QCOMPARE(MessageBox::takeLastShown().has_value(), false);
}

void TestShell::loadListsTheNamedDocument_data() {
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QByteArray>("map");
    QTest::newRow("one gate") << oneGate << oneGateMap;
    // The form starts with the sample's map in the pane, so an empty result shows that the old
    // lines are removed even when there is nothing to put in their place.
    QTest::newRow("empty root clears the pane") << QByteArray("<net/>") << QByteArray();
    QTest::newRow("non-ASCII texts")
        << QByteArray("<n><input id=\"Čí\"/></n>") << QByteArray("input;  id: Čí\n\n");
}

void TestShell::loadListsTheNamedDocument() {
    QFETCH(QByteArray, document);
    QFETCH(QByteArray, map);
    auto form = makeForm();
    // The space and the non-ASCII letter in the file name take the path through every conversion
    // between QString and UTF-8 on its way to the document and back.
    const QString path = write(QStringLiteral("other ž.xml"), document);
    child<QLineEdit>(form.get(), "Edit1")->setText(path);
    clickLoad(*form);
    QCOMPARE(pane(*form), QString::fromUtf8(map));
    QCOMPARE(QString::fromStdString(form->XMLDocument1.FileName()), path);
    QCOMPARE(MessageBox::takeLastShown().has_value(), false);
}

void TestShell::samePathIsNotReadAgain() {
    auto form = makeForm();
    auto *memo = child<TMemo>(form.get(), "Memo1");
    // The load has to discard this text although it does not read the file, which tells a fresh
    // listing from a click that does nothing.
    memo->setText(QStringLiteral("edited by the user"));
    // The file changes on disk, but the open document is listed again from memory.
    write(defaultName, oneGate);
    // The field still names the open document, so the old map is expected even though the file now
    // holds one gate.
    clickLoad(*form);
    QCOMPARE(pane(*form), QString::fromUtf8(sampleMap_));
    // Re-pointed at another file and back, the default document is read afresh.
    child<QLineEdit>(form.get(), "Edit1")->setText(write(QStringLiteral("empty.xml"), "<n/>"));
    // Loading another file makes the document let go of the default one. Without this step the
    // next load would again be answered from memory.
    clickLoad(*form);
    child<QLineEdit>(form.get(), "Edit1")->setText(defaultName);
    clickLoad(*form);
    QCOMPARE(pane(*form), QString::fromUtf8(oneGateMap));
}

void TestShell::failedOpenLeavesPaneAndNextLoadRetries() {
    auto form = makeForm();
    const QString path = write(QStringLiteral("broken.xml"), broken);
    child<QLineEdit>(form.get(), "Edit1")->setText(path);
    // Answers the coming error box in advance, so the click below returns without a modal window.
    MessageBox::setNextAnswer(QMessageBox::Ok);
    clickLoad(*form);
    const auto shown = MessageBox::takeLastShown();
    QVERIFY(shown.has_value());
    // A parse error's report carries the place of the error on a line of its own.
    QVERIFY2(shown->text.contains(QStringLiteral("\nLine: ")), qPrintable(shown->text));
    QCOMPARE(pane(*form), QString::fromUtf8(sampleMap_));
    // After a failed open the document names the new file but is not active, while the pane still
    // shows the old map. This inactive state is what makes the next load of the same path try
    // again.
    QVERIFY(!form->XMLDocument1.Active());
    QCOMPARE(QString::fromStdString(form->XMLDocument1.FileName()), path);

    // The same path again tries to open the file again.
    write(QStringLiteral("broken.xml"), oneGate);
    // No answer is prepared this time, as the repaired file must load without a report.
    clickLoad(*form);
    QCOMPARE(MessageBox::takeLastShown().has_value(), false);
    QCOMPARE(pane(*form), QString::fromUtf8(oneGateMap));
}

void TestShell::emptyPathIsReportedAndChangesNothing() {
    auto form = makeForm();
    child<QLineEdit>(form.get(), "Edit1")->clear();
    MessageBox::setNextAnswer(QMessageBox::Ok);
    clickLoad(*form);
    const auto shown = MessageBox::takeLastShown();
    QVERIFY(shown.has_value());
    // The missing path is caught before the document is touched: unlike after a failed open, it
    // keeps its old name and stays active, as the checks below show.
    QCOMPARE(shown->text, QString::fromUtf8("Není zadán soubor s hradlovou sítí."));
    QCOMPARE(shown->icon, QMessageBox::Critical);
    QCOMPARE(pane(*form), QString::fromUtf8(sampleMap_));
    QVERIFY(form->XMLDocument1.Active());
    QCOMPARE(QString::fromStdString(form->XMLDocument1.FileName()), defaultName);
    QCOMPARE(child<QLineEdit>(form.get(), "Edit1")->text(), QString());
}

void TestShell::listingFailureKeepsTheLinesListedBeforeIt() {
    auto form = makeForm();
    child<QLineEdit>(form.get(), "Edit1")
        ->setText(write(QStringLiteral("bad-y.xml"), twoInputsTwoGates));
    // Taken while the box is still open, to show that the lines were in the pane before the report
    // and not added once it was closed.
    QString paneWhenShown;
    whileModal(
        [&](QWidget *box) {
            paneWhenShown = pane(*form);
            qobject_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click();
        },
        [&] { clickLoad(*form); });
    // Each input gives its line and an empty line after it. Nothing of the gates follows.
    const QString inputs = QStringLiteral("input;  id: A\n\ninput;  id: B\n\n");
    QCOMPARE(paneWhenShown, inputs);
    QCOMPARE(pane(*form), inputs);
    QCOMPARE(MessageBox::takeLastShown()->text,
             QStringLiteral("'abc' is not a valid integer value."));
    // The file itself was read without error and only its listing failed, so the document stays
    // open.
    QVERIFY(form->XMLDocument1.Active());
}

void TestShell::listingFailureDuringCreationIsReportedBeforeTheWindowShows() {
    // Replaces the sample that init put in place, before the form is constructed.
    write(defaultName, twoInputsTwoGates);
    // Starts as true so that the test also fails if the box never appears and the lambda never
    // runs.
    bool windowShownBeforeBox = true;
    std::unique_ptr<TForm1> form;
    whileModal(
        [&](QWidget *box) {
            windowShownBeforeBox = false;
            // Any visible top-level window other than the box counts, not just the form, whose
            // pointer is not assigned until its constructor returns.
            for (QWidget *window : QApplication::topLevelWidgets())
                windowShownBeforeBox |= window != box && window->isVisible();
            qobject_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click();
        },
        [&] { form = makeForm(); });
    QVERIFY(!windowShownBeforeBox);
    QCOMPARE(MessageBox::takeLastShown()->text,
             QStringLiteral("'abc' is not a valid integer value."));
    // The form outlives the failure in its constructor and keeps the lines listed up to then.
    QCOMPARE(pane(*form), QStringLiteral("input;  id: A\n\ninput;  id: B\n\n"));
}

void TestShell::errorBoxIsModalWithTitleIconAndLineBreaks() {
    auto form = makeForm();
    // The form is visible here so that the end of the test can show that it survives the report.
    form->show();
    child<QLineEdit>(form.get(), "Edit1")->setText(write(QStringLiteral("broken.xml"), broken));
    whileModal(
        [&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box != nullptr);
            QCOMPARE(box->objectName(), QLatin1String(MessageBox::objectName));
            QCOMPARE(box->windowTitle(), TApplication::instance()->Title());
            QCOMPARE(box->icon(), QMessageBox::Critical);
            QCOMPARE(box->standardButtons(), QMessageBox::Ok);
            QCOMPARE(box->windowModality(), Qt::ApplicationModal);
            QCOMPARE(box->textFormat(), Qt::PlainText);
            // The broken document has CR LF line ends, but the box must receive plain line feeds.
            QVERIFY(!box->text().contains(QLatin1Char('\r')));
            // Two line feeds make a report of three lines.
            QCOMPARE(box->text().count(QLatin1Char('\n')), 2);
            // Enter must reach OK as the default button, which also closes the box and lets
            // whileModal return.
            QTest::keyClick(box, Qt::Key_Return);
        },
        [&] { QTest::mouseClick(child<QPushButton>(form.get(), "Button1"), Qt::LeftButton); });
    // The wait allows for the box's closing to be finished by the event loop.
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    // The window carries on.
    QVERIFY(form->isVisible());
    QCOMPARE(pane(*form), QString::fromUtf8(sampleMap_));
    form->close();
}

// ---- the reports' texts --------------------------------------------------------------------

void TestShell::fullStopRule_data() {
    // The rows fit one rule: a full stop is added when the last byte sorts after the full stop,
    // 0x2E. A slash is 0x2F and gets one; a space, a closing parenthesis, a quote and a line feed
    // lie below and do not.
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("letter") << QByteArray("abc") << QByteArray("abc.");
    // There is no last character to look at, and the text must stay empty.
    QTest::newRow("empty") << QByteArray("") << QByteArray("");
    QTest::newRow("full stop") << QByteArray("abc.") << QByteArray("abc.");
    QTest::newRow("space") << QByteArray("abc ") << QByteArray("abc ");
    QTest::newRow("closing parenthesis") << QByteArray("f(x)") << QByteArray("f(x)");
    QTest::newRow("line break") << QByteArray("abc\r\n") << QByteArray("abc\r\n");
    QTest::newRow("slash sorts after") << QByteArray("a/") << QByteArray("a/.");
    QTest::newRow("digit") << QByteArray("Line: 3") << QByteArray("Line: 3.");
    QTest::newRow("quote") << QByteArray("'x'") << QByteArray("'x'");
    // The last letter ends in the byte 0xA5, which must be compared as 165. Read as a signed char
    // it would be negative and the full stop would be missing.
    QTest::newRow("non-ASCII") << QByteArray("síť") << QByteArray("síť.");
}

void TestShell::fullStopRule() {
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, shown);
    QCOMPARE(QByteArray::fromStdString(withFullStop(message.toStdString())), shown);
}

void TestShell::applicationTitle_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("program") << QStringLiteral("/usr/bin/quendral") << QStringLiteral("quendral");
    // The directory part has to go before the cut at the first stop, or this path would give an
    // empty title.
    QTest::newRow("relative") << QStringLiteral("./quendral") << QStringLiteral("quendral");
    QTest::newRow("cut at first stop")
        << QStringLiteral("/x/Project1.v2.exe") << QStringLiteral("Project1");
    QTest::newRow("lower case after first")
        << QStringLiteral("QUENDRAL") << QStringLiteral("Quendral");
    // Only a slash separates directories, so the backslash stays in the title and the letter after
    // it becomes lower case like all but the first.
    QTest::newRow("backslash is no separator")
        << QStringLiteral("a\\B.exe") << QStringLiteral("a\\b");
}

void TestShell::applicationTitle() {
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(applicationTitleFromPath(path), title);
}

void TestShell::applicationErrorText() {
    // The qualified name is needed because the test slot of the same name hides the function
    // inside the class.
    QCOMPARE(
        quendral::applicationErrorText("EDOMParseError", QStringLiteral("quendral"),
                                       QStringLiteral("0001ABCD"), "No such file"),
        QStringLiteral("Exception EDOMParseError in module quendral at 0001ABCD.\nNo such file."));
    QCOMPARE(quendral::applicationErrorText("EOleException", QStringLiteral("q"),
                                            QStringLiteral("0"), "Done."),
             QStringLiteral("Exception EOleException in module q at 0.\nDone."));
    // Differs from the rule in fullStopRule: here a text ending in a line break does get a full
    // stop after the break.
    QCOMPARE(quendral::applicationErrorText("E", QStringLiteral("q"), QStringLiteral("0"), "x\r\n"),
             QStringLiteral("Exception E in module q at 0.\nx\r\n."));
    // An empty message gets no full stop, and the line feed after the address remains.
    QCOMPARE(quendral::applicationErrorText("E", QStringLiteral("q"), QStringLiteral("0"), ""),
             QStringLiteral("Exception E in module q at 0.\n"));
    // The address changes with each build and run, so only its form is checked: exactly eight
    // upper-case hexadecimal digits, whatever the size of a pointer.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{8}$"))
                .match(codeAddress(reinterpret_cast<const void *>(&applicationTitleFromPath)))
                .hasMatch());
}

// ---- browse --------------------------------------------------------------------------------

void TestShell::browsePutsTheDialogsChoiceIntoThePathField() {
    auto form = makeForm();
    auto *edit = child<QLineEdit>(form.get(), "Edit1");
    // Decides the outcome in advance, so the click runs the handler without opening a dialog.
    TOpenDialog::setNextCancel();
    child<QPushButton>(form.get(), "Button2")->click();
    QCOMPARE(edit->text(), QString()); // a first cancel empties the field

    const QString chosen = write(QStringLiteral("chosen.xml"), oneGate);
    TOpenDialog::setNextFileName(chosen);
    child<QPushButton>(form.get(), "Button2")->click();
    QCOMPARE(edit->text(), chosen);

    // Typed text is not a choice made in the dialog, so the cancel below must overwrite it instead
    // of keeping it.
    edit->setText(QStringLiteral("typed"));
    TOpenDialog::setNextCancel();
    child<QPushButton>(form.get(), "Button2")->click();
    QCOMPARE(edit->text(), chosen); // a cancel puts back the last confirmed choice
    // Nothing is loaded.
    QCOMPARE(pane(*form), QString::fromUtf8(sampleMap_));
    // Browsing only fills the field. The document keeps its name until the load button is pressed.
    QCOMPARE(QString::fromStdString(form->XMLDocument1.FileName()), defaultName);
}

void TestShell::browseAnswersTheRealDialog() {
    auto form = makeForm();
    auto *edit = child<QLineEdit>(form.get(), "Edit1");
    // The file is never created: the dialog has to accept a name without a file behind it.
    const QString chosen = dir_.filePath(QStringLiteral("not yet there.xml"));
    whileModal(
        [&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            QVERIFY(dialog != nullptr);
            QCOMPARE(dialog->objectName(), QStringLiteral("OpenDialog1"));
            QVERIFY(dialog->isSizeGripEnabled());
            // Typed into the file-name box and confirmed with Enter, as a user would.
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            // This line edit belongs to Qt's own dialog, so the test also depends on that dialog
            // being used and not one of the platform.
            QVERIFY(name != nullptr);
            name->setText(chosen);
            QTest::keyClick(name, Qt::Key_Return);
        },
        [&] { child<QPushButton>(form.get(), "Button2")->click(); });
    QCOMPARE(edit->text(), chosen);

    // Next time the dialog starts from its own last choice, not from the path field.
    edit->setText(QStringLiteral("typed"));
    QString startedWith;
    whileModal(
        [&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            startedWith = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text();
            dialog->reject();
        },
        [&] { child<QPushButton>(form.get(), "Button2")->click(); });
    // The dialog shows only the file name, without its directory, whereas the path field holds the
    // full path.
    QCOMPARE(startedWith, QStringLiteral("not yet there.xml"));
    // Rejecting puts the last confirmed choice back in place of the typed text.
    QCOMPARE(edit->text(), chosen);
}

// ---- About box and the program's end ---------------------------------------------------------

void TestShell::aboutBoxShowsHidesAndKeepsItsPlace() {
    auto form = makeForm();
    TAboutBox about;
    // The form only points at this box, which lives on the test's stack and is destroyed before
    // the form; the pointer is therefore cleared at the end of the test.
    form->AboutBox = &about;
    QVERIFY(!about.isVisible());
    QVERIFY(about.windowFlags().testFlag(Qt::Tool));
    QVERIFY(child<QPushButton>(&about, "OKButton")->isDefault());
    QVERIFY(!child<QLabel>(&about, "ProgramIcon")->pixmap().isNull());
    QVERIFY(child<QLabel>(&about, "ProgramIcon")->hasScaledContents());

    auto *showAbout = child<QAction>(form.get(), "Oprogramu1");
    form->show();
    showAbout->trigger();
    QVERIFY(about.isVisible());
    // The box is modeless: trigger() returns with it open, and the form stays usable.
    QVERIFY(!about.isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    const QPoint centre = about.screen()->availableGeometry().center();
    // Whole pixels cannot always hit the exact middle, so a total of two pixels across and down is
    // allowed.
    QVERIFY2((about.frameGeometry().center() - centre).manhattanLength() <= 2,
             qPrintable(QStringLiteral("%1,%2")
                            .arg(about.frameGeometry().center().x())
                            .arg(about.frameGeometry().center().y())));

    // OK hides it; shown again, it stays where the user left it.
    about.move(about.pos() + QPoint(-50, 30));
    // Reads the position back after the move instead of computing it, so the later comparison is
    // with what the window system granted.
    const QPoint left = about.pos();
    child<QPushButton>(&about, "OKButton")->click();
    QVERIFY(!about.isVisible());
    showAbout->trigger();
    QVERIFY(about.isVisible());
    QCOMPARE(about.pos(), left);
    // Showing it while visible only keeps it up; Enter presses OK; closing hides it too.
    showAbout->trigger();
    QVERIFY(about.isVisible());
    // The key goes to the box itself, which passes Enter on to its default button.
    QTest::keyClick(&about, Qt::Key_Return);
    QVERIFY(!about.isVisible());
    showAbout->trigger();
    QVERIFY(about.close());
    QVERIFY(!about.isVisible());
    // Zero is QDialog::Rejected, so no accepted result is left behind.
    QCOMPARE(about.result(), 0);
    form->AboutBox = nullptr;
    form->close();
}

void TestShell::konecEndsTheProgramWithStatusZero() {
    auto form = makeForm();
    form->show();
    // The zero timer fires only once exec() is running, as a quit requested before the loop starts
    // would not end it. The form as context cancels the call if the form goes first.
    QTimer::singleShot(0, form.get(), [&] { child<QAction>(form.get(), "Konec1")->trigger(); });
    // Returns only if the menu item ends the loop; the value is the program's exit status.
    QCOMPARE(QApplication::exec(), 0);
    form->close();
}

void TestShell::closingTheMainWindowEndsTheProgram() {
    auto form = makeForm();
    TAboutBox about;
    form->AboutBox = &about;
    form->show();
    about.Show(); // an open About box does not keep the program going
    // Counts the signal to show that closing the form ends the program once and not a second time
    // for the About box.
    QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
    QTimer::singleShot(0, form.get(), [&] { form->close(); });
    QCOMPARE(QApplication::exec(), 0);
    QCOMPARE(quitting.size(), 1);
    about.hide();
}

void TestShell::defaultDocumentMissingGivesApplicationErrorAndStatusOne() {
    QVERIFY(QFile::remove(defaultName));
    // Neither 0 nor 1, so a Run that never returned a status cannot pass the check at the end.
    int status = -1;
    whileModal(
        [&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box != nullptr);
            QCOMPARE(box->windowTitle(), QStringLiteral("Application Error"));
            QCOMPARE(box->icon(), QMessageBox::Critical);
            // The module is the title derived from this test program's own name. The address is
            // matched only by its form, and the dot must also match line feeds because the
            // parser's message may have several lines.
            const QRegularExpression text(
                QStringLiteral(
                    "^Exception EDOMParseError in module tst_shell at [0-9A-F]{8}\\.\n.+$"),
                QRegularExpression::DotMatchesEverythingOption);
            QVERIFY2(text.match(box->text()).hasMatch(), qPrintable(box->text()));
            // No main window and no About box exist.
            for (QWidget *window : QApplication::topLevelWidgets())
                QVERIFY(window == box || (window->objectName() != QStringLiteral("Form1") &&
                                          window->objectName() != QStringLiteral("AboutBox")));
            box->button(QMessageBox::Ok)->click();
        },
        [&] { status = Run(*TApplication::instance()); });
    // Run itself returns once the box is answered, with 1 instead of the 0 of a normal end.
    QCOMPARE(status, 1);
}

int main(int argc, char *argv[]) {
    // Widgets need an application object, so it is created before the test object and the run.
    TApplication application(argc, argv);
    // closingTheMainWindowEndsTheProgram depends on this: the event loop ends when the last window
    // closes.
    QApplication::setQuitOnLastWindowClosed(true);
    TestShell test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shell.moc"
