/*
 * Drives a real ViewWindow through Qt Test: it opens network files, acts on the panes by mouse,
 * key or model index, and checks that the drawing, the map text, the problem table and the nets
 * pane agree on one selection. A load ends with the signal loadFinished, so a test waits for it,
 * mostly through openAndWait(), before it reads window_->shown(), whose netlist, drawing and
 * mapLines supply the expected values. The map pane may still be filling after that signal, so
 * tests that depend on its lines poll the line count first. Menus and modal dialogs run event
 * loops of their own, so their handlers are queued before the call that opens them. Expected
 * window texts are Czech.
 */
#include "DrawingPoints.h"
#include "MapFeed.h"
#include "Overview.h"
#include "RecentFiles.h"
#include "SchematicView.h"
#include "Translation.h"
#include "ViewWindow.h"
#include "ui_ViewWindow.h"

#include <FindDialog.h>
#include <Memo.h>
#include <MessageBox.h>
#include <OpenDialog.h>

#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <quendral/layout/Symbols.h>

#include <algorithm>

#include <memory>
#include <utility>

using namespace quendral;
using namespace quendral::view;
using layout::none;

namespace {

// The build must define both macros as string literals, because QStringLiteral accepts nothing
// else. Tests append paths that begin with a slash, such as "/iscas85/c17.bench".
const QString circuits = QStringLiteral(QUENDRAL_CIRCUITS_DIR);
const QString sources = QStringLiteral(QUENDRAL_SOURCE_DIR);

/// Opens `path` in `window` and waits until the reading ends; returns whether it was shown.
bool openAndWait(ViewWindow &window, const QString &path, bool keepPlace = false) {
    // The spy has to exist before openFile(), or an early signal would go unrecorded. wait()
    // counts only emissions that come after it is called, so this helper relies on loadFinished
    // arriving through the event loop and not from inside openFile().
    QSignalSpy finished(&window, &ViewWindow::loadFinished);
    window.openFile(path, keepPlace);
    // Two minutes are allowed because the larger circuits take their time. A timeout gives the
    // same false as a refused file, so a test that expects a refusal should also look at the
    // message box it brings.
    if (!finished.wait(120000))
        return false;
    // The spy's first entry is the first emission, and its first argument tells whether the
    // network was shown.
    return finished.front().front().toBool();
}

/// The element of the gate numbered `number` in the map.
std::uint32_t elementOfNumber(const ViewWindow &window, std::uint32_t number) {
    // The window must already show a network, since the pointer is dereferenced unchecked.
    // `number` is the number printed in the map, which starts at 1; gateNumbered() turns it into a
    // gate index and the drawing turns that into its element, so the three kinds of number must
    // not be mixed.
    const auto &loaded = *window.shown();
    return loaded.drawing->elementOfGate(layout::GateIndex(loaded.netlist->gateNumbered(number)));
}

// A failed QVERIFY returns from this helper only, so the calling test carries on. The file is
// closed when `file` goes out of scope, so the bytes are on disk before the caller opens the path
// in a window.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

// Qt Test runs the private slots as tests in the order of declaration, apart from init(),
// cleanup() and the _data slots. Those it calls around the tests: init() and cleanup() about each
// test or data row, and a _data slot ahead of the test whose name it carries.
class ViewTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void clickedGateScrollsTheMap();
    void mapCursorCentresTheGate();
    void problemSelectsItsGateOrNet();
    void chosenNetHighlightsDriverAndReaders();
    void hitTestingAtEachLevel_data();
    void hitTestingAtEachLevel();
    void levelsKeepFramesSmall();
    void reloadKeepsThePlace();
    void failureKeepsTheShownNetwork();
    void cancelKeepsTheShownNetwork();
    void exportWritesSvgAndPng();
    void svgExportAsideEndsWrittenOrStoppedWithNothingLeft();
    void overviewShowsWhereTheViewIsAndTakesClicks();
    void netsPaneFollowsTheOneSelection();
    void stubJumpSelectsTheGateAndMovesTheMap();
    void netSearchIgnoresCaseAndStartsAfreshPerNetwork();
    void zoomKeysWorkWhateverHasFocus();
    void findGoesToAGateOrANet();
    void chosenSymbolsStayReadableWithAHalo();
    void statusBarTellsCountsZoomAndChoice();
    void helpListsTheKeysAndOpenStartsBesideTheShownFile();
    void converterWarningsAreListedAmongTheProblems();
    void windowSpeaksCzechWhateverTheDesktopsLanguage();
    void networkTheMapCannotNumberStillShowsWithItsProblems();
    void fitShowsTheDensestPartOfAVeryWideNetwork();
    void fittedSmallNetworkShowsItsWires();
    void netsPaneListsDriversAndReadersOneClickAway();
    void problemMarksStandAtTheirPlacesAndChooseTheirRows();
    void verilogOpensWithItsLibrariesAndReopensWithThemFromRecentFiles();
    void mapPaneTakesItsTextInSlicesWhileTheWindowAnswers();
    void recentFilesAreWrittenAsideInTheOrderTheyCame();

private:
    // Holds a window only from init() to cleanup(); references taken from it, such as the view or
    // the panes, end with it.
    std::unique_ptr<ViewWindow> window_;
};

// Runs before each test and each data row, so no selection, search text or zoom carries over
// within a window. The size is fixed because several tests click or compare at pixel positions,
// and the window must be exposed before focus and painting can be relied on. If the check fails
// here, Qt Test skips the test itself.
void ViewTest::init() {
    window_ = std::make_unique<ViewWindow>();
    window_->resize(1000, 700);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

// Runs even after a failed check has returned early from the test, so the window is destroyed
// before the next init() makes another.
void ViewTest::cleanup() {
    window_.reset();
}

// Goes from the drawing to the map: a click on a gate must choose it and put the map's cursor on
// the first line of its block.
void ViewTest::clickedGateScrollsTheMap() {
    QVERIFY(openAndWait(*window_, circuits + QStringLiteral("/iscas85/c432.bench")));
    QTRY_VERIFY(window_->ui().map->lines() > 100); // the map pane is filled in turns
    auto &view = window_->schematic();
    const std::uint32_t element = elementOfNumber(*window_, 100);
    // The click goes to a point in widget coordinates, so the element is centred first; otherwise
    // its centre could lie outside the widget.
    view.centreOnElement(element);
    QTest::mouseClick(&view, Qt::LeftButton, {}, view.elementCentre(element).toPoint());
    const auto &loaded = *window_->shown();
    QCOMPARE(window_->selection().gate(), loaded.netlist->gateNumbered(100));
    int line = 0;
    int index = 0;
    window_->ui().map->getCursorPosition(&line, &index);
    // Gate numbers start at 1 and gateLine at 0, so gate 100 has its first line in gateLine[99].
    QCOMPARE(static_cast<std::uint32_t>(line), loaded.mapLines.gateLine[99]);
    // trimmed() drops the line's indentation and its line break, so only the words are compared.
    QCOMPARE(window_->ui().map->text(line).trimmed(),
             QStringLiteral("100. gate;  typ: ") +
                 QString::fromUtf8(loaded.netlist->gateType(
                     layout::GateIndex(loaded.netlist->gateNumbered(100)))));
}

// The way back from the map to the drawing: the cursor anywhere in a gate's block must choose that
// gate, centre it and zoom in far enough for the near level.
void ViewTest::mapCursorCentresTheGate() {
    QVERIFY(openAndWait(*window_, circuits + QStringLiteral("/iscas85/c432.bench")));
    const auto &loaded = *window_->shown();
    // gateLine[50] is the first line of gate 51, so once the pane has grown past it the whole
    // block of gate 50 is in and the cursor can be put there.
    QTRY_VERIFY(window_->ui().map->lines() > static_cast<int>(loaded.mapLines.gateLine[50]) + 2);
    // On the line of the gate's first pin, inside its block.
    window_->ui().map->setCursorPosition(static_cast<int>(loaded.mapLines.gateLine[49]) + 1, 2);
    // Polled rather than compared at once, so the selection may follow the cursor with a delay.
    // The position checks below rest on this having succeeded.
    QTRY_COMPARE(window_->selection().gate(), loaded.netlist->gateNumbered(50));
    auto &view = window_->schematic();
    const QPointF centre = view.elementCentre(elementOfNumber(*window_, 50));
    // Two widget pixels of tolerance on each axis leave room for rounding.
    QVERIFY(std::abs(centre.x() - view.width() / 2.0) < 2);
    QVERIFY(std::abs(centre.y() - view.height() / 2.0) < 2);
    QCOMPARE(view.level(), SchematicView::Level::Near);
}

// Choosing a row in the problem table must select what the problem is about. Both cases here end
// in a net, so the gate must be `none`; the third row points at nothing drawn and has its own
// check in netsPaneFollowsTheOneSelection().
void ViewTest::problemSelectsItsGateOrNet() {
    QVERIFY(openAndWait(*window_, sources + QStringLiteral("/examples/problems.xml")));
    const auto &netlist = *window_->shown()->netlist;
    auto *table = window_->ui().problemTable;
    QCOMPARE(table->model()->rowCount(), 3);
    struct Case {
        int row;
        std::uint32_t gate;
        std::uint32_t net;
    };
    const Case cases[] = {
        {0, none, netlist.netNamed("Cin")},   // unused input: its net
        {1, none, netlist.netNamed("Carry")}, // undriven net at a gate's pin: the net
    };
    for (const Case &c : cases) {
        // Making an index current stands for the user's choice of that row. Column 2 holds the
        // problem's text, after the severity in column 0 and the place in column 1.
        table->setCurrentIndex(table->model()->index(c.row, 2));
        QCOMPARE(window_->selection().gate(), c.gate);
        QCOMPARE(window_->selection().net(), c.net);
    }
    // Every row in Czech, with the place and code quendral-map --check prints.
    const QString rows[][3] = {
        {QStringLiteral("varování"), QStringLiteral("5:3"),
         QStringLiteral("vstup sítě \"Cin\" nic nečte [unused-input]")},
        {QStringLiteral("chyba"), QStringLiteral("13:5"),
         QStringLiteral("síť \"Carry\" se čte, ale nic ji nebudí [undriven-net]")},
        {QStringLiteral("varování"), QStringLiteral("16:3"),
         QStringLiteral("<Gate> se přeskakuje: názvy se porovnávají přesně [ignored-element]")},
    };
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            QCOMPARE(table->model()->index(row, column).data().toString(), rows[row][column]);
}

void ViewTest::chosenNetHighlightsDriverAndReaders() {
    QVERIFY(openAndWait(*window_, circuits + QStringLiteral("/iscas85/c17.bench")));
    auto *list = window_->ui().netList;
    const auto &netlist = *window_->shown()->netlist;
    // Without a search every net is listed, in order; choosing one selects it.
    QCOMPARE(list->model()->rowCount(), static_cast<int>(netlist.netCount()));
    // With an empty search box the row equals the net's index, which is why choosing row 3 below
    // must select net 3. Under a search that no longer holds, so N11 in row 0 is then looked up by
    // its id.
    for (std::uint32_t net = 0; net < netlist.netCount(); ++net)
        QCOMPARE(list->model()->index(static_cast<int>(net), 0).data().toString(),
                 QString::fromUtf8(netlist.netId(layout::NetIndex(net))));
    list->setCurrentIndex(list->model()->index(3, 0));
    QCOMPARE(window_->selection().net(), 3u);
    window_->ui().netSearch->setText(QStringLiteral("N11"));
    QCOMPARE(list->model()->rowCount(), 1);
    list->setCurrentIndex(list->model()->index(0, 0));
    QCOMPARE(window_->selection().net(), netlist.netNamed("N11"));
    // Clicking the net's driver in the drawing selects the gate; the list follows nets only.
    auto &view = window_->schematic();
    // A net's drivers are pins, and gateOfPin() leads from the pin to its gate. front() needs a
    // net that has a driver, and gateOfPin() one that is driven by a gate and not by a network
    // input; N11 meets both.
    const auto driver =
        netlist.gateOfPin(netlist.drivers(layout::NetIndex(netlist.netNamed("N11"))).front());
    const auto element = window_->shown()->drawing->elementOfGate(layout::GateIndex(driver));
    view.centreOnElement(element);
    QTest::mouseClick(&view, Qt::LeftButton, {}, view.elementCentre(element).toPoint());
    QCOMPARE(window_->selection().gate(), driver);
    QVERIFY(view.describe(element).contains(QStringLiteral("N11")));
}

// Picks a scale well inside each level instead of on a boundary. The middle row holds only while
// middleScale * 2 stays below nearScale, so the two constants must remain more than a factor of
// two apart.
void ViewTest::hitTestingAtEachLevel_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("level");
    QTest::newRow("far") << SchematicView::middleScale / 2 << int(SchematicView::Level::Far);
    QTest::newRow("middle") << SchematicView::middleScale * 2 << int(SchematicView::Level::Middle);
    QTest::newRow("near") << SchematicView::nearScale * 2 << int(SchematicView::Level::Near);
}

// Puts an element's centre in the middle of the widget and asks what lies under that point. This
// way setPlace(), the choice of level and hitAt() are checked together, whatever way a level finds
// its hits.
void ViewTest::hitTestingAtEachLevel() {
    QFETCH(double, scale);
    QFETCH(int, level);
    QVERIFY(openAndWait(*window_, circuits + QStringLiteral("/iscas85/c880.bench")));
    auto &view = window_->schematic();
    const auto &drawing = *window_->shown()->drawing;
    for (const std::uint32_t number : {1u, 77u, 300u}) {
        const std::uint32_t element = elementOfNumber(*window_, number);
        const auto box = drawing.element(layout::ElementIndex(element)).box;
        // The box is in drawing units, and setPlace() takes the drawing point that is to stand at
        // the widget's centre. hitAt() below takes widget pixels, so the same spot is half the
        // width and half the height.
        view.setPlace(scale, QPointF(box.x + box.width / 2.0, box.y + box.height / 2.0));
        QCOMPARE(int(view.level()), level);
        const auto hit = view.hitAt(QPointF(view.width() / 2.0, view.height() / 2.0));
        QCOMPARE(hit.element, element);
    }
    // Far from anything, nothing is hit.
    view.setPlace(scale, QPointF(drawing.bounds().x, drawing.bounds().bottom()));
    // The drawing's bottom left corner now stands at the widget's centre, and y grows downwards,
    // so the widget's bottom right corner lies below the whole drawing.
    QCOMPARE(view.hitAt(QPointF(view.width() - 2, view.height() - 2)).element, none);
}

// However many gates a network has, a frame must paint a bounded number of items. The test looks
// at the middle gate of a large circuit from far out to close up.
void ViewTest::levelsKeepFramesSmall() {
    QVERIFY(openAndWait(*window_, circuits + QStringLiteral("/epfl/div.aig")));
    auto &view = window_->schematic();
    const auto &loaded = *window_->shown();
    const auto &box = loaded.drawing
                          ->element(layout::ElementIndex(
                              elementOfNumber(*window_, loaded.netlist->gateCount() / 2)))
                          .box;
    const QPointF middle(box.x + box.width / 2.0, box.y + box.height / 2.0);
    const struct {
        double scale;
        SchematicView::Level level;
    } cases[] = {
        {1e-3, SchematicView::Level::Far},
        {SchematicView::middleScale * 1.5, SchematicView::Level::Middle},
        {SchematicView::nearScale, SchematicView::Level::Near},
        {8, SchematicView::Level::Near},
    };
    // setPlace() alone paints nothing; grab() forces a frame, and lastFrameLevel() and
    // lastFrameItems() then tell about that frame. A count above zero rules out passing the upper
    // bound with an empty picture. The case at exactly nearScale also fixes that this boundary
    // belongs to the near level.
    for (const auto &c : cases) {
        view.setPlace(c.scale, middle);
        view.grab();
        QCOMPARE(view.lastFrameLevel(), c.level);
        QVERIFY(view.lastFrameItems() > 0);
        QVERIFY(view.lastFrameItems() <= SchematicView::maxItems * 3);
    }
}

// Reloads a file whose content has changed and checks that the gate in view stays at its place on
// screen and at its scale, first by an explicit open with keepPlace and then by the window
// noticing the change on disk.
void ViewTest::reloadKeepsThePlace() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("net.bench"));
    QFile source(circuits + QStringLiteral("/iscas85/c432.bench"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray bench = source.readAll();
    writeFile(path, bench);
    QVERIFY(openAndWait(*window_, path));
    auto &view = window_->schematic();
    const auto &netlist = *window_->shown()->netlist;
    const std::uint32_t gate = netlist.gateNumbered(120);
    // endPin() is one past the gate's last pin, so minus one gives the last pin, here the one that
    // drives the gate's output net. The id is copied into a string of its own because it has to
    // identify the gate after another network has replaced this one; indices and numbers may have
    // shifted by then.
    const std::string net(netlist.netId(layout::NetIndex(
        netlist.netOf(layout::Terminal(netlist.endPin(layout::GateIndex(gate)) - 1)))));
    view.centreOnElement(window_->shown()->drawing->elementOfGate(layout::GateIndex(gate)));
    // Zooming about a point near the corner leaves the gate off centre and the scale at an odd
    // value. A reload that merely centred the gate again or reset the zoom would therefore be
    // caught.
    view.zoomBy(1.1, QPointF(10, 10));
    const double scale = view.scale();
    const QPointF before =
        view.elementCentre(window_->shown()->drawing->elementOfGate(layout::GateIndex(gate)));

    // A new output reading an existing net moves other gates, not the one in view.
    writeFile(path, bench + QByteArray("\nOUTPUT(") + QByteArray(net.c_str()) + ")\n");
    QVERIFY(openAndWait(*window_, path, true));
    const auto &after = *window_->shown();
    // Finds the gate again by the net it drives, since its index and number may differ in the new
    // network.
    const std::uint32_t sameGate = after.netlist->gateOfPin(
        after.netlist->drivers(layout::NetIndex(after.netlist->netNamed(net))).front());
    // Compared exactly: the reload must keep the scale as it is, not compute it anew.
    QCOMPARE(view.scale(), scale);
    const QPointF now =
        view.elementCentre(after.drawing->elementOfGate(layout::GateIndex(sameGate)));
    QVERIFY2((now - before).manhattanLength() < 2, "the gate stays where it was on screen");

    // A change on disk reloads by itself.
    writeFile(path, bench);
    // The file was written before this spy was made, but no event loop has run in between, so a
    // change notice cannot have been handled yet and the signal is not missed.
    QSignalSpy finished(window_.get(), &ViewWindow::loadFinished);
    QVERIFY(finished.wait(20000));
    QVERIFY(window_->shown().get() != &after);
}

// Files that cannot be shown must each bring one critical box with path and reason, and leave the
// earlier network and the recent files as they were.
void ViewTest::failureKeepsTheShownNetwork() {
    QVERIFY(openAndWait(*window_, circuits + QStringLiteral("/iscas85/c17.bench")));
    const auto shown = window_->shown();
    QTemporaryDir folder;
    const QString bad = folder.filePath(QStringLiteral("bad.bench"));
    // The AND on the second line lacks its closing parenthesis, hence the ":2" expected in the
    // reason.
    writeFile(bad, "INPUT(a)\nb = AND(a, c\n");
    // XML that is no network: nothing the map reads under its root.
    const QString foreign = folder.filePath(QStringLiteral("foreign.xml"));
    writeFile(foreign, "<?xml version=\"1.0\"?>\n<mime-info xmlns=\"http://www.freedesktop.org/"
                       "standards/shared-mime-info\">\n  <mime-type type=\"text/x-a\"/>\n"
                       "</mime-info>\n");
    const QString broken = folder.filePath(QStringLiteral("broken.xml"));
    writeFile(broken, "<?xml version=\"1.0\"?>\n<network>\n  <input id=\"a\">\n</network>\n");
    // Each reason in the window's words, with its place in the file where it has one.
    const struct {
        QString path;
        QString reason;
    } cases[] = {
        {bad, QStringLiteral(":2")},
        {folder.filePath(QStringLiteral("missing.xml")), QStringLiteral("Soubor neexistuje.")},
        {folder.path(), QStringLiteral("Je to složka")},
        {foreign, QStringLiteral("neobsahuje žádné vstupy, hradla ani výstupy")},
        {broken, QStringLiteral("\n4:")},
    };
    for (const auto &c : cases) {
        // The answer has to be set before the load, because the box comes up while the load is
        // being reported and nobody is there to press its button.
        MessageBox::setNextAnswer(QMessageBox::Ok);
        QVERIFY(!openAndWait(*window_, c.path));
        const auto box = MessageBox::takeLastShown();
        // This tells a refused file from a mere timeout, for which openAndWait() would return
        // false as well.
        QVERIFY(box.has_value());
        QVERIFY2(box->text.contains(c.path), qPrintable(box->text));
        QVERIFY2(box->text.contains(c.reason), qPrintable(box->text));
        QVERIFY2(!box->text.contains(QStringLiteral("Line:")), qPrintable(box->text));
        QCOMPARE(box->icon, QMessageBox::Critical);
        // Compares the pointers, so it must still be the very same network object and not an equal
        // one read again.
        QCOMPARE(window_->shown(), shown);
        const auto recent = window_->ui().menuRecent->actions();
        QVERIFY2(std::none_of(recent.begin(), recent.end(),
                              [&c](const QAction *a) { return a->text() == c.path; }),
                 "a file that was not shown is no recent file");
    }
}

// Cancelling must end the load at once, without a box, and leave the window ready for another
// file.
void ViewTest::cancelKeepsTheShownNetwork() {
    QVERIFY(openAndWait(*window_, circuits + QStringLiteral("/iscas85/c17.bench")));
    const auto shown = window_->shown();
    const int boxes = MessageBox::shownCount();
    QSignalSpy finished(window_.get(), &ViewWindow::loadFinished);
    // A large circuit is used, and no event loop runs between openFile() and cancelLoading(), so
    // the load is still under way when it is cancelled.
    window_->openFile(circuits + QStringLiteral("/epfl/hyp.aig"));
    QVERIFY(window_->isLoading());
    window_->cancelLoading();
    // Checked without waiting: cancelLoading() itself has to emit loadFinished, once and with
    // false.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.front().front().toBool(), false);
    // Gives a late result of the cancelled load time to arrive; it must neither replace the shown
    // network nor bring up a box.
    QTest::qWait(200);
    QCOMPARE(window_->shown(), shown);
    QCOMPARE(MessageBox::shownCount(), boxes);
    // The window takes the next file at once.
    QVERIFY(openAndWait(*window_, circuits + QStringLiteral("/iscas85/c432.bench")));
    QVERIFY(window_->shown() != shown);
}

// The file's ending chooses the format. The visible part must hold all six gates too, because c17
// is wholly in view after it has been opened.
void ViewTest::exportWritesSvgAndPng() {
    QVERIFY(openAndWait(*window_, circuits + QStringLiteral("/iscas85/c17.bench")));
    QTemporaryDir folder;
    for (const ExportPart part : {ExportPart::WholeDrawing, ExportPart::VisiblePart}) {
        // The number of the part goes into the name, so the second round cannot pass on files the
        // first one left.
        const QString svg = folder.filePath(QStringLiteral("out%1.svg").arg(int(part)));
        window_->exportTo(svg, part);
        QFile file(svg);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QCOMPARE(text.count("class=\"gate\""), 6);
        const QString png = folder.filePath(QStringLiteral("out%1.png").arg(int(part)));
        window_->exportTo(png, part);
        // QImage is null when the file is absent or cannot be decoded, so one check covers both.
        QVERIFY(!QImage(png).isNull());
    }
}

// The export that runs aside has two ends to check: a complete file, or, once stopped, neither the
// file nor its ".part" companion. One spy serves both exports, so the result is read from back(),
// the latest emission.
void ViewTest::svgExportAsideEndsWrittenOrStoppedWithNothingLeft() {
    QTemporaryDir folder;
    QSignalSpy finished(window_.get(), &ViewWindow::exportFinished);
    QVERIFY(openAndWait(*window_, circuits + QStringLiteral("/iscas85/c432.bench")));
    const QString written = folder.filePath(QStringLiteral("c432.svg"));
    window_->exportSvgAside(written, ExportPart::WholeDrawing);
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.back().front().toBool(), true);
    QFile file(written);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // c432 has 160 gates, so looking for the highest number checks for more than a file that was
    // merely begun.
    QVERIFY(file.readAll().contains("data-gate=\"160\""));

    QVERIFY(openAndWait(*window_, circuits + QStringLiteral("/epfl/hyp.aig")));
    const int boxes = MessageBox::shownCount();
    const QString stopped = folder.filePath(QStringLiteral("hyp.svg"));
    window_->exportSvgAside(stopped, ExportPart::WholeDrawing);
    // Looked up by object name straight after the call, so the dialog must exist by the time
    // exportSvgAside() returns.
    auto *progress = window_->findChild<QProgressDialog *>(QStringLiteral("exportProgress"));
    QVERIFY(progress != nullptr);
    emit progress->canceled(); // as its button does
    QVERIFY(finished.wait(20000));
    // Stopping is the user's own wish, so it must not be answered with a message box.
    QCOMPARE(MessageBox::shownCount(), boxes);
    QVERIFY(!QFile::exists(stopped));
    QVERIFY(!QFile::exists(stopped + QStringLiteral(".part")));
}

// The overview must be hidden while the whole drawing is in view, appear near the bottom right
// once it is not, and move the view when clicked.
void ViewTest::overviewShowsWhereTheViewIsAndTakesClicks() {
    QVERIFY(openAndWait(*window_, circuits + QStringLiteral("/iscas85/c432.bench")));
    auto &view = window_->schematic();
    auto *overview = view.findChild<Overview *>();
    QVERIFY(overview != nullptr);
    view.fit();
    QVERIFY2(overview->isHidden(), "the whole drawing in view needs no overview");
    const auto bounds = window_->shown()->drawing->bounds();
    // Puts the drawing's top left corner at the widget's centre, enlarged, so most of the drawing
    // is out of view and the later click has a long way to move it.
    view.setPlace(SchematicView::nearScale * 2, QPointF(bounds.x, bounds.y));
    QVERIFY(overview->isVisible());
    QCOMPARE(overview->geometry().right() < view.width(), true);
    QCOMPARE(overview->geometry().bottom() < view.height(), true);
    QVERIFY(overview->geometry().right() > view.width() - 40);
    // A click in the middle of the overview brings the middle of the drawing into view.
    QTest::mouseClick(overview, Qt::LeftButton, {}, overview->rect().center());
    const QPointF middle(bounds.x + bounds.width / 2.0, bounds.y + bounds.height / 2.0);
    // The overview is a reduced picture, where one pixel covers many drawing units, so the
    // tolerance is a share of the drawing: a tenth of its width here, a fifth of its height below.
    QVERIFY2(std::abs(view.centre().x() - middle.x()) < bounds.width / 10.0,
             qPrintable(QString::number(view.centre().x())));
    QVERIFY(std::abs(view.centre().y() - middle.y()) < bounds.height / 5.0);
}

/// The ids of the nets selected in the nets pane.
QStringList chosenNets(const ViewWindow &window) {
    // Reads the list's own selection model, not the window's selection, so a test can tell whether
    // the pane really follows. An empty list means that no row is selected.
    QStringList ids;
    for (const QModelIndex &index : window.ui().netList->selectionModel()->selectedIndexes())
        ids << index.data().toString();
    return ids;
}

// Walks from one problem to the next, to a row without a target and to empty canvas. Each
// comparison takes the whole list of chosen ids, so a row left selected from the step before would
// fail it.
void ViewTest::netsPaneFollowsTheOneSelection() {
    QVERIFY(openAndWait(*window_, sources + QStringLiteral("/examples/problems.xml")));
    auto *table = window_->ui().problemTable;
    QTRY_COMPARE(table->model()->rowCount(), 3);
    // 13:5 (Carry), then 5:3 (Cin): only Cin stays chosen.
    table->setCurrentIndex(table->model()->index(1, 2));
    QCOMPARE(chosenNets(*window_), QStringList{QStringLiteral("Carry")});
    table->setCurrentIndex(table->model()->index(0, 2));
    QCOMPARE(chosenNets(*window_), QStringList{QStringLiteral("Cin")});
    // A row that points at nothing drawn (<Gate>) clears the selection everywhere.
    table->setCurrentIndex(table->model()->index(2, 2));
    QCOMPARE(window_->selection().net(), none);
    QCOMPARE(chosenNets(*window_), QStringList{});
    // A click on empty canvas clears the list's choice too.
    table->setCurrentIndex(table->model()->index(0, 2));
    QCOMPARE(chosenNets(*window_), QStringList{QStringLiteral("Cin")});
    auto &view = window_->schematic();
    view.fit();
    // After fit() the drawing stands clear of the widget's corner, so a click at (2, 2) meets no
    // element.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(2, 2));
    QCOMPARE(window_->selection().net(), none);
    QCOMPARE(chosenNets(*window_), QStringList{});
}

// Clicking a stub offers a menu of the net's other ends; picking a gate there must choose it and
// move the map to its block.
void ViewTest::stubJumpSelectsTheGateAndMovesTheMap() {
    QVERIFY(openAndWait(*window_, circuits + QStringLiteral("/iscas85/c432.bench")));
    const auto &loaded = *window_->shown();
    QTRY_VERIFY(window_->ui().map->lines() > static_cast<int>(loaded.mapLines.gateLine.back()));
    // A net drawn with stubs whose other ends include a gate.
    const auto &drawing = *loaded.drawing;
    const auto &netlist = *loaded.netlist;
    layout::Drawing::NetGeometry geometry;
    std::uint32_t stubNet = none;
    layout::Terminal stubTerminal = layout::Terminal::nothing();
    // Searches for the first net with a stub at a gate pin that reads the net, not one that drives
    // it. The inner break leaves only the loop over the stubs; the outer loop ends because stubNet
    // is no longer `none`.
    for (std::uint32_t net = 0; net < netlist.netCount() && stubNet == none; ++net) {
        drawing.geometryOfNet(layout::NetIndex(net), geometry);
        for (const auto &stub : geometry.stubs)
            if (netlist.terminalKind(stub.terminal) == layout::Netlist::TerminalKind::GatePin &&
                !netlist.drives(stub.terminal)) {
                stubNet = net;
                stubTerminal = stub.terminal;
                break;
            }
    }
    QVERIFY(stubNet != none);
    QString chosen;
    // Queued before the signal is emitted, because the menu runs its own event loop and the emit
    // does not return until it closes. A failed QVERIFY in here leaves only the lambda, so the
    // test checks `chosen` again afterwards.
    QTimer::singleShot(0, this, [&chosen] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu != nullptr);
        for (QAction *action : menu->actions())
            if (action->text().contains(QStringLiteral("Hradlo"))) {
                chosen = action->text();
                action->trigger();
                break;
            }
        // Closes the menu when no entry fitted, so that its event loop ends either way.
        menu->close();
    });
    auto &view = window_->schematic();
    // Emits the view's signal directly, which spares the test from hitting a stub's pixels. The
    // menu's position is given in screen coordinates, hence mapToGlobal().
    emit view.stubClicked(stubNet, stubTerminal, view.mapToGlobal(QPoint(50, 50)));
    QVERIFY2(!chosen.isEmpty(), "the menu offers a gate");
    const std::uint32_t gate = window_->selection().gate();
    QVERIFY(gate != none);
    const std::uint32_t number = netlist.gateNumber(layout::GateIndex(gate));
    // The blank after the number matters: without it "Hradlo 1" would also be found in "Hradlo
    // 12".
    QVERIFY2(chosen.contains(QStringLiteral("Hradlo %1 ").arg(number)), qPrintable(chosen));
    int line = 0;
    int index = 0;
    window_->ui().map->getCursorPosition(&line, &index);
    QCOMPARE(static_cast<std::uint32_t>(line), loaded.mapLines.gateLine[number - 1]);
}

// Covers letter case, the exact id coming first, selection within a filtered list, and the search
// being cleared by the next network.
void ViewTest::netSearchIgnoresCaseAndStartsAfreshPerNetwork() {
    QVERIFY(openAndWait(*window_, circuits + QStringLiteral("/iscas85/c17.bench")));
    auto *list = window_->ui().netList;
    auto *search = window_->ui().netSearch;
    struct Case {
        const char *text;
        // Compared from the top and may be shorter than `rows`. For example "N1" matches N1, N10,
        // N11, N16 and N19, so there are five rows, of which only the first two have their order
        // checked.
        QStringList firstRows;
        int rows;
    };
    // c17's nets: N1 N2 N3 N6 N7 N22 N23 N10 N11 N16 N19.
    const Case cases[] = {
        {"n11", {QStringLiteral("N11")}, 1},
        {"N1", {QStringLiteral("N1"), QStringLiteral("N10")}, 5}, // the exact id first
        {"n2", {QStringLiteral("N2"), QStringLiteral("N22")}, 3},
        {"x", {}, 0},
    };
    for (const Case &c : cases) {
        search->setText(QString::fromLatin1(c.text));
        QCOMPARE(list->model()->rowCount(), c.rows);
        for (int row = 0; row < c.firstRows.size(); ++row)
            QCOMPARE(list->model()->index(row, 0).data().toString(), c.firstRows[row]);
    }
    // The chosen net's row is found among the reordered rows.
    search->setText(QStringLiteral("n1"));
    // Only five rows are listed now, while N19 stands at index 10 in the order above, so a list
    // that used the net's index as its row would select nothing.
    window_->selection().chooseNet(window_->shown()->netlist->netNamed("N19"));
    QCOMPARE(chosenNets(*window_), QStringList{QStringLiteral("N19")});
    // Another network starts with every net listed.
    QVERIFY(openAndWait(*window_, sources + QStringLiteral("/examples/problems.xml")));
    QCOMPARE(search->text(), QString());
    QCOMPARE(list->model()->rowCount(), static_cast<int>(window_->shown()->netlist->netCount()));
}

// Plus and minus must zoom from each pane that takes no text, yet remain ordinary characters in
// the search box.
void ViewTest::zoomKeysWorkWhateverHasFocus() {
    QVERIFY(openAndWait(*window_, circuits + QStringLiteral("/iscas85/c432.bench")));
    auto &view = window_->schematic();
    QWidget *const focusTargets[] = {window_->ui().tabs->tabBar(), window_->ui().netList,
                                     window_->ui().problemTable, &view};
    for (QWidget *target : focusTargets) {
        target->setFocus();
        // Focus may arrive only with later events, so it is polled; a key sent too early would go
        // to another widget.
        QTRY_VERIFY(target->hasFocus());
        const double before = view.scale();
        // The key goes to whatever has focus at this moment, as a real key press would. On failure
        // the class name in the message tells which pane swallowed it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Plus);
        QVERIFY2(view.scale() > before, target->metaObject()->className());
        const double larger = view.scale();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Minus);
        QVERIFY2(view.scale() < larger, target->metaObject()->className());
    }
    // Typing in the search box types.
    window_->ui().netSearch->setFocus();
    const double before = view.scale();
    QTest::keyClicks(window_->ui().netSearch, QStringLiteral("+-"));
    QCOMPARE(window_->ui().netSearch->text(), QStringLiteral("+-"));
    QCOMPARE(view.scale(), before);
}

// The find box takes a gate's number or a net's id. The ids in c17 begin with N, so the typed "5"
// cannot mean a net.
void ViewTest::findGoesToAGateOrANet() {
    QVERIFY(openAndWait(*window_, circuits + QStringLiteral("/iscas85/c17.bench")));
    const auto &loaded = *window_->shown();
    QTRY_VERIFY(window_->ui().map->lines() > static_cast<int>(loaded.mapLines.gateLine.back()));
    auto *box = window_->findChild<QLineEdit *>(QStringLiteral("findBox"));
    QVERIFY(box != nullptr);
    struct Case {
        QString typed;
        std::uint32_t gate;
        std::uint32_t net;
    };
    const auto &netlist = *loaded.netlist;
    const Case cases[] = {
        {QStringLiteral("5"), netlist.gateNumbered(5), none},
        {QStringLiteral("N22"), none, netlist.netNamed("N22")},
        {QStringLiteral("n16"), none, netlist.netNamed("N16")}, // any letter case
    };
    for (const Case &c : cases) {
        // Ctrl+F depends on the focus: in the map pane it opens that pane's own find dialog, as
        // the end of this test checks. The drawing therefore gets the focus before each round.
        window_->schematic().setFocus();
        QTest::keyClick(window_.get(), Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(box->hasFocus());
        QTest::keyClicks(box, c.typed);
        // Typing may open a list of completions. Left open it would take the Return key and could
        // replace the typed text.
        if (QApplication::activePopupWidget() != nullptr)
            QApplication::activePopupWidget()->close(); // Enter goes to what is typed
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(window_->selection().gate(), c.gate);
        QCOMPARE(window_->selection().net(), c.net);
        box->clear();
    }
    // Gate 5 also moves the map to its block and shows it in the drawing.
    QTest::keyClicks(box, QStringLiteral("5"));
    QTest::keyClick(box, Qt::Key_Return);
    int line = 0;
    int index = 0;
    window_->ui().map->getCursorPosition(&line, &index);
    // Gate 5 begins at gateLine[4], as the array counts from 0.
    QCOMPARE(static_cast<std::uint32_t>(line), loaded.mapLines.gateLine[4]);
    QCOMPARE(window_->schematic().level(), SchematicView::Level::Near);
    // A number beyond the gates and an unknown id find nothing and say so.
    for (const QString &typed : {QStringLiteral("99"), QStringLiteral("nothing")}) {
        // c17 has six gates, so 99 is out of range. The message must repeat what was typed, which
        // also tells it from a message left by the round before.
        box->clear();
        QTest::keyClicks(box, typed);
        if (QApplication::activePopupWidget() != nullptr)
            QApplication::activePopupWidget()->close();
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(window_->statusBar()->currentMessage().contains(typed));
    }
    // In the map pane Ctrl+F opens the pane's own find box.
    window_->ui().map->setFocus();
    QTRY_VERIFY(window_->ui().map->hasFocus());
    QTest::keyClick(window_.get(), Qt::Key_F, Qt::ControlModifier);
    auto *mapFind = window_->findChild<TFindDialog *>();
    QVERIFY(mapFind != nullptr);
    QTRY_VERIFY(mapFind->isVisible());
    mapFind->close();
}

// Compares two pictures of the same place, before and after a net is chosen: the symbols of its
// gates must look the same inside and gain a halo outside.
void ViewTest::chosenSymbolsStayReadableWithAHalo() {
    QVERIFY(openAndWait(*window_, circuits + QStringLiteral("/iscas85/c17.bench")));
    auto &view = window_->schematic();
    const auto &loaded = *window_->shown();
    const auto &netlist = *loaded.netlist;
    // N11 is driven by one gate and read by others.
    const std::uint32_t net = netlist.netNamed("N11");
    const std::uint32_t driver = netlist.gateOfPin(netlist.drivers(layout::NetIndex(net)).front());
    const std::uint32_t reader = netlist.gateOfPin(netlist.readers(layout::NetIndex(net)).front());
    // centreOnElement() is used only for the place it finds; setPlace() then keeps that centre and
    // sets a scale large enough for single pixels inside a symbol to be probed.
    const QImage plain = [&] {
        view.centreOnElement(loaded.drawing->elementOfGate(layout::GateIndex(driver)));
        view.setPlace(SchematicView::nearScale * 3, view.centre());
        return view.grab().toImage();
    }();
    window_->selection().chooseNet(net, &view); // the view stays where it is
    const QImage chosen = view.grab().toImage();
    for (const std::uint32_t gate : {driver, reader}) {
        // Turns the element's box from drawing units into widget pixels, corner by corner, because
        // the probes below are pixel positions in the pictures.
        const QRectF box = [&] {
            const auto b = loaded.drawing
                               ->element(layout::ElementIndex(
                                   loaded.drawing->elementOfGate(layout::GateIndex(gate))))
                               .box;
            return QRectF(view.toWidget(QPointF(b.x, b.y)),
                          view.toWidget(QPointF(b.right(), b.bottom())));
        }();
        // The driver is centred, but a reader may lie partly outside the view, where there are no
        // pixels to compare.
        if (!QRectF(view.rect()).contains(box))
            continue;
        // The body's middle (a little left of its centre, clear of the type's text) is unchanged;
        // just outside its left edge the halo shows.
        const QPoint inside(static_cast<int>(box.left() + box.width() * 0.2),
                            static_cast<int>(box.top() + box.height() * 0.25));
        QCOMPARE(chosen.pixel(inside), plain.pixel(inside));
        // Three pixels left of the box at half its height: outside the symbol, yet near enough to
        // fall within the halo.
        const QPoint outside(static_cast<int>(box.left()) - 3, static_cast<int>(box.center().y()));
        QVERIFY2(chosen.pixel(outside) != plain.pixel(outside), "a halo around the chosen gate");
    }
}

void ViewTest::statusBarTellsCountsZoomAndChoice() {
    QVERIFY(openAndWait(*window_, sources + QStringLiteral("/examples/problems.xml")));
    // A label that is missing yields "(none)", so the comparison fails with a readable text
    // instead of following a null pointer.
    auto label = [this](const char *name) {
        auto *found = window_->statusBar()->findChild<QLabel *>(QString::fromLatin1(name));
        return found != nullptr ? found->text() : QStringLiteral("(none)");
    };
    QCOMPARE(label("statusCounts"),
             QStringLiteral("Hradla: 2  Sítě: 6  Vstupy: 3  Výstupy: 2  Problémy: 3"));
    QCOMPARE(window_->statusBar()->currentMessage(), QStringLiteral("Načteno"));
    const auto &netlist = *window_->shown()->netlist;
    window_->selection().chooseGate(netlist.gateNumbered(1));
    QCOMPARE(label("statusChosen"), QStringLiteral("Hradlo 1 (XOR)"));
    window_->selection().chooseNet(netlist.netNamed("Carry"));
    // Carry is the net that the problem table reports as read but not driven, so the status bar
    // has to name the lack of a driver instead of a gate.
    QCOMPARE(label("statusChosen"), QStringLiteral("Síť Carry, bez budiče"));
    window_->selection().chooseNet(netlist.netNamed("Cout"));
    QCOMPARE(label("statusChosen"), QStringLiteral("Síť Cout, budí hradlo 2"));
    auto &view = window_->schematic();
    // The zoom is the scale in per cent, so 2 reads 200 % and 0.5 reads 50 %. The word in brackets
    // changes with the level: symbols at the first, outlines at the second.
    view.setPlace(2, view.centre());
    QCOMPARE(label("statusZoom"), QStringLiteral("Zvětšení: 200 % (symboly)"));
    view.setPlace(0.5, view.centre());
    QCOMPARE(label("statusZoom"), QStringLiteral("Zvětšení: 50 % (obrysy)"));
}

void ViewTest::helpListsTheKeysAndOpenStartsBesideTheShownFile() {
    QString keys;
    // trigger() blocks in the modal box, so the function that reads and closes it must be waiting
    // in the event queue beforehand. The text is copied out and checked once the box is gone.
    QTimer::singleShot(0, this, [&keys] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        keys = box->text();
        box->close();
    });
    window_->ui().actionKeys->trigger();
    for (const QString &key : {QStringLiteral("Ctrl+F"), QStringLiteral("Ctrl+0"),
                               QStringLiteral("F5"), QStringLiteral("Ctrl+E")})
        QVERIFY2(keys.contains(key), qPrintable(keys));

    QVERIFY(openAndWait(*window_, circuits + QStringLiteral("/iscas85/c17.bench")));
    QString folder;
    QString firstFilter;
    // The same pattern for the open dialog: its folder and first filter are noted, and reject()
    // closes it without opening a file.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<TOpenDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog != nullptr);
        folder = dialog->directory().absolutePath();
        firstFilter = dialog->nameFilters().value(0);
        dialog->reject();
    });
    window_->ui().actionOpen->trigger();
    // Both sides go through absolutePath(), so a different spelling of the same folder makes no
    // difference.
    QCOMPARE(folder, QDir(circuits + QStringLiteral("/iscas85")).absolutePath());
    QVERIFY2(firstFilter.startsWith(QStringLiteral("Všechny podporované soubory")) &&
                 firstFilter.contains(QStringLiteral("*.bench")) &&
                 firstFilter.contains(QStringLiteral("*.xml")),
             qPrintable(firstFilter));
}

void ViewTest::converterWarningsAreListedAmongTheProblems() {
    // Two names that the converter writes alike once their bytes that are not UTF-8 are
    // replaced: it keeps them apart and warns.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("names.bench"));
    // Each hex escape ends at the "s" that follows it. A letter from a to f or a digit there would
    // be read as part of the escape, so take care when changing these names.
    writeFile(path, QByteArray("INPUT(v\xFDstup)\nINPUT(v\xE1stup)\nOUTPUT(y)\n"
                               "y = XOR(v\xFDstup, v\xE1stup)\n"));
    QVERIFY(openAndWait(*window_, path));
    auto *model = window_->ui().problemTable->model();
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("varování"));
    QCOMPARE(model->index(0, 1).data().toString(), QString());
    const QString text = model->index(0, 2).data().toString();
    // In the window's words, with the converter's place and the names as it quotes them.
    QVERIFY2(text.startsWith(path + QStringLiteral(":2: název 'v\\xE1stup' je zapsán jako ")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral(" je už id názvu 'v\\xFDstup' (řádek 1); text není "
                                          "v UTF-8")),
             qPrintable(text));
    QVERIFY(text.endsWith(QStringLiteral("[netlist-warning]")));
}

void ViewTest::windowSpeaksCzechWhateverTheDesktopsLanguage() {
    // The default locale belongs to the whole process, so it is kept here and put back at the end
    // for the tests that follow.
    const QLocale desktops = QLocale();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(chosenLanguage(), QStringLiteral("cs"));
    QVERIFY(installTranslations(*QCoreApplication::instance(), chosenLanguage()));
    // The window's catalogue holds the texts of its own code and of its form.
    QCOMPARE(QCoreApplication::translate("quendral::view::ViewWindow", "Načteno"),
             QStringLiteral("Načteno"));
    // translate() returns the source text when it finds no translation, and the source is already
    // Czech, so the check above would pass without a catalogue. A QTranslator asked directly
    // returns a null string for a missing entry, which does prove that the text is in the
    // catalogue.
    QTranslator catalogue;
    QVERIFY(catalogue.load(QStringLiteral("quendral-view_cs"), QStringLiteral(":/i18n")));
    QCOMPARE(catalogue.language(), QStringLiteral("cs_CZ"));
    for (const auto &[context, text] :
         {std::pair{"quendral::view::ViewWindow", "Načteno"},
          std::pair{"quendral::view::Failures", "Soubor neexistuje."},
          std::pair{"quendral::view::Help", "O programu"}, std::pair{"ViewWindow", "&Soubor"}})
        QCOMPARE(catalogue.translate(context, text), QString::fromUtf8(text));
    // Qt's own texts follow the window, not the desktop.
    QMessageBox box(QMessageBox::NoIcon, QString(), QString(), QMessageBox::Close);
    // This text belongs to Qt, so it is Czech only if Qt's own translations were installed along
    // with the window's.
    QCOMPARE(box.button(QMessageBox::Close)->text(), QStringLiteral("Zavřít"));
    QLocale::setDefault(desktops);
}

// A gate with a missing or broken y or type keeps the map from being numbered, but the network
// must still open: drawing and problems are shown, and the reason stands in the map pane and the
// status bar.
void ViewTest::networkTheMapCannotNumberStillShowsWithItsProblems() {
    QTemporaryDir folder;
    const QByteArray head =
        "<?xml version=\"1.0\"?>\n<network>\n  <input id=\"a\"/>\n"
        "  <gate y=\"2\" type=\"NOT\"><input id=\"a\"/><output id=\"b\"/></gate>\n";
    // The head takes up four lines and the faulty gate follows on the fifth, indented by two
    // blanks, so each expected place is 5:3.
    const struct {
        const char *name;
        QByteArray faultyGate;
        QString problem; ///< the problem row's place and text
        QString reason;  ///< in the map pane, with its place
    } cases[] = {
        {"bady", "  <gate y=\"1.5\" type=\"NOT\"><input id=\"b\"/><output id=\"c\"/></gate>\n",
         QStringLiteral("5:3 y hradla \"1.5\" není celé číslo [bad-y]"),
         QStringLiteral("5:3: y hradla „1.5“ není celé číslo")},
        {"notype", "  <gate y=\"1\"><input id=\"b\"/><output id=\"c\"/></gate>\n",
         QStringLiteral("5:3 <gate> nemá atribut \"type\" [missing-attribute]"),
         QStringLiteral("5:3: Prvku chybí atribut")},
        {"noy", "  <gate type=\"NOT\"><input id=\"b\"/><output id=\"c\"/></gate>\n",
         QStringLiteral("5:3 <gate> nemá atribut \"y\" [missing-attribute]"),
         QStringLiteral("5:3: Prvku chybí atribut")},
    };
    for (const auto &c : cases) {
        const QString path = folder.filePath(QString::fromLatin1(c.name) + QStringLiteral(".xml"));
        writeFile(path, head + c.faultyGate + "  <output id=\"c\"/>\n</network>\n");
        const int boxes = MessageBox::shownCount();
        QVERIFY2(openAndWait(*window_, path), c.name);
        // Unlike a file that cannot be read, such a network is shown, so no message box may
        // appear.
        QCOMPARE(MessageBox::shownCount(), boxes);
        // The drawing shows both gates, numbered in document order.
        const auto &netlist = *window_->shown()->netlist;
        QVERIFY(!netlist.mapNumbered());
        QCOMPARE(netlist.gateCount(), std::size_t{2});
        // Without the map's numbering a gate's number is its place in the document plus one. The
        // faulty gate is the second, index 1, and so gets 2, although the first gate carries
        // y="2".
        QCOMPARE(netlist.gateNumber(layout::GateIndex(1)), 2u);
        QCOMPARE(window_->shown()->drawing->netlist().gateCount(), std::size_t{2});
        // The problems pane lists the document's problems with their places.
        const auto *problems = window_->ui().problemTable->model();
        // Joins place and text of each row in the form used by `problem` above. The faulty gate
        // may bring further problems, so the row is searched for, not expected alone.
        QStringList rows;
        for (int row = 0; row < problems->rowCount(); ++row)
            rows << problems->index(row, 1).data().toString() + QLatin1Char(' ') +
                        problems->index(row, 2).data().toString();
        QVERIFY2(rows.contains(c.problem), qPrintable(rows.join(QLatin1Char('\n'))));
        const QString map = window_->ui().map->plainText();
        QVERIFY2(map.contains(c.reason), qPrintable(map));
        QVERIFY2(window_->statusBar()->currentMessage().contains(c.reason),
                 qPrintable(window_->statusBar()->currentMessage()));
    }
}

void ViewTest::fitShowsTheDensestPartOfAVeryWideNetwork() {
    // A chain of a thousand gates, a column each, and sixty gates reading the middle one's net:
    // fitted whole it would be a thin line.
    QByteArray xml = "<network>\n<input id=\"n0\"/>\n";
    constexpr int chain = 1000;
    // Gate i reads n(i-1) and drives n(i), so each gate depends on the one before and has to stand
    // in a column further on. The first arg() fills both places marked %1, the second the one
    // marked %2.
    for (int i = 1; i <= chain; ++i)
        xml += QStringLiteral("<gate y=\"%1\" type=\"BUF\"><input id=\"n%2\"/><output id=\"n%1\"/>"
                              "</gate>\n")
                   .arg(i)
                   .arg(i - 1)
                   .toUtf8();
    // All sixty gates read n500 and so crowd together in the drawing. Their y values continue at
    // 1001 and run to 1060, which are also their gate numbers below.
    for (int i = 0; i < 60; ++i)
        xml += QStringLiteral("<gate y=\"%1\" type=\"NOT\"><input id=\"n500\"/><output "
                              "id=\"m%1\"/></gate>\n<output id=\"m%1\"/>\n")
                   .arg(chain + 1 + i)
                   .toUtf8();
    xml += "<output id=\"n1000\"/>\n</network>\n";
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("wide.xml"));
    writeFile(path, xml);
    QVERIFY(openAndWait(*window_, path));
    auto &view = window_->schematic();
    // A place set by hand must drop the record of fitted columns, so that what is found after the
    // action comes from the action.
    view.setPlace(1, view.centre());
    QVERIFY(!view.fittedColumns().has_value());
    window_->findChild<QAction *>(QStringLiteral("actionFit"))->trigger();
    const auto fitted = view.fittedColumns();
    QVERIFY(fitted.has_value());
    QVERIFY(!fitted->whole());
    // Ensures that only a small part of the columns was fitted: fewer than a quarter of them.
    QVERIFY(fitted->end - fitted->first < fitted->count / 4);
    // The sixty readers are in view, large enough to be told apart.
    const auto &drawing = *window_->shown()->drawing;
    const layout::Rect shown = view.visibleArea();
    // Gates 1001 and 1060 are the first and the last of the sixty readers; both boxes must lie
    // wholly within the visible area.
    for (const std::uint32_t number : {chain + 1u, chain + 60u}) {
        const layout::Rect box =
            drawing.element(layout::ElementIndex(elementOfNumber(*window_, number))).box;
        QVERIFY(box.x >= shown.x && box.x + box.width <= shown.x + shown.width);
        QVERIFY(box.y >= shown.y && box.y + box.height <= shown.y + shown.height);
    }
    QVERIFY(view.level() != SchematicView::Level::Far);
    const QString zoom =
        window_->statusBar()->findChild<QLabel *>(QStringLiteral("statusZoom"))->text();
    // `first` counts from 0 and `end` is one past the last column, so only `first` needs one added
    // for display: a range from 10 to 30 reads "11–30".
    QVERIFY2(zoom.contains(QStringLiteral("nejhustší část, sloupce %1–%2 z %3")
                               .arg(fitted->first + 1)
                               .arg(fitted->end)
                               .arg(fitted->count)),
             qPrintable(zoom));
}

void ViewTest::fittedSmallNetworkShowsItsWires() {
    QVERIFY(openAndWait(*window_, circuits + QStringLiteral("/iscas85/c432.bench")));
    auto &view = window_->schematic();
    view.fit();
    QVERIFY(view.fittedColumns()->whole());
    QCOMPARE(view.level(), SchematicView::Level::Middle);
    // Paints a frame for the two checks below. level() follows from the scale and says middle, but
    // the frame itself may be painted at the near level, so level() and lastFrameLevel() can
    // differ.
    view.grab();
    // Symbols and wires, not boxes alone: more items than elements.
    QCOMPARE(view.lastFrameLevel(), SchematicView::Level::Near);
    QVERIFY(view.lastFrameItems() > window_->shown()->drawing->elements().size());
}

void ViewTest::netsPaneListsDriversAndReadersOneClickAway() {
    QVERIFY(openAndWait(*window_, circuits + QStringLiteral("/iscas85/c17.bench")));
    const auto &loaded = *window_->shown();
    QTRY_VERIFY(window_->ui().map->lines() > static_cast<int>(loaded.mapLines.gateLine.back()));
    const auto &netlist = *loaded.netlist;
    auto *ends = window_->ui().netEnds;
    // Holds only for nets driven by a gate. A network input such as N3 has a port as its driver,
    // which is no gate's pin.
    auto gateDriving = [&netlist](const char *net) {
        return netlist.gateOfPin(netlist.drivers(netlist.netNamed(net)).front());
    };
    // The row is scrolled into view first, since a click needs a visible rectangle, and it is sent
    // to the viewport, which is the widget that receives an item view's mouse events.
    auto clickRow = [ends](int row) {
        const QModelIndex index = ends->model()->index(row, 0);
        ends->scrollTo(index);
        QTest::mouseClick(ends->viewport(), Qt::LeftButton, {}, ends->visualRect(index).center());
    };
    auto rowText = [ends](int row) { return ends->model()->index(row, 0).data().toString(); };
    auto numberOf = [&netlist](layout::GateIndex gate) {
        return QString::number(netlist.gateNumber(gate));
    };

    // N11 is driven by one gate and read by the gates of N16 and N19.
    window_->selection().chooseNet(netlist.netNamed("N11"));
    // One driver and two readers give three rows, the driver first.
    QCOMPARE(ends->model()->rowCount(), 3);
    QCOMPARE(rowText(0),
             QStringLiteral("budí: hradlo %1 (NAND)").arg(numberOf(gateDriving("N11"))));
    QCOMPARE(rowText(1), QStringLiteral("čte: hradlo %1 (NAND)").arg(numberOf(gateDriving("N16"))));
    QCOMPARE(rowText(2), QStringLiteral("čte: hradlo %1 (NAND)").arg(numberOf(gateDriving("N19"))));
    // Each reader is one click away: chosen in the drawing and the map; the ends stay listed.
    for (const auto &[row, net] : {std::pair{1, "N16"}, std::pair{2, "N19"}, std::pair{0, "N11"}}) {
        // Choosing a gate would normally leave no net and so empty this pane. A click inside the
        // pane is the exception: the gate is chosen, yet the rows and the current row stay, so the
        // next end remains one click away.
        clickRow(row);
        const layout::GateIndex gate = gateDriving(net);
        QCOMPARE(window_->selection().gate(), gate);
        QCOMPARE(ends->model()->rowCount(), 3);
        QCOMPARE(ends->currentIndex().row(), row);
        int line = 0;
        int index = 0;
        window_->ui().map->getCursorPosition(&line, &index);
        QCOMPARE(static_cast<std::uint32_t>(line),
                 loaded.mapLines.gateLine[netlist.gateNumber(gate) - 1]);
        auto &view = window_->schematic();
        const QPointF centre = view.elementCentre(loaded.drawing->elementOfGate(gate));
        QVERIFY(std::abs(centre.x() - view.width() / 2.0) < 2);
    }

    // A network port: the drawing goes to it and its net stays chosen.
    const layout::NetIndex n22 = netlist.netNamed("N22");
    // N22 is read by the network's output alone, so there is one driver and one reader. A port is
    // no gate, which is why the net itself remains the selection after the click.
    window_->selection().chooseNet(n22);
    QCOMPARE(ends->model()->rowCount(), 2);
    QCOMPARE(rowText(1), QStringLiteral("čte: výstup sítě N22"));
    clickRow(1);
    QCOMPARE(window_->selection().net(), n22);
    auto &view = window_->schematic();
    const QPointF port =
        view.elementCentre(loaded.drawing->elementOf(netlist.readers(n22).front()));
    QVERIFY(std::abs(port.x() - view.width() / 2.0) < 2);
    QCOMPARE(rowText(0).left(5), QStringLiteral("budí:"));
    window_->selection().chooseNet(netlist.netNamed("N3"));
    QCOMPARE(rowText(0), QStringLiteral("budí: vstup sítě N3"));

    // A gate chosen anywhere else leaves no net, so no ends.
    window_->selection().chooseGate(gateDriving("N10"));
    // The counterpart to the clicks above: here the gate is chosen from outside the pane, so its
    // list must be emptied.
    QCOMPARE(ends->model()->rowCount(), 0);
}

void ViewTest::problemMarksStandAtTheirPlacesAndChooseTheirRows() {
    QVERIFY(openAndWait(*window_, sources + QStringLiteral("/tests/data/view/problem-marks.xml")));
    const auto &loaded = *window_->shown();
    const auto &problems = loaded.problems;
    // Every problem at a pin or port is marked there; a whole gate's is not.
    const std::pair<std::string_view, bool> marked[] = {
        {"unused-input", true},  {"empty-id", true},          {"multiple-drivers", true},
        {"unread-output", true}, {"missing-attribute", true}, {"same-y", false},
        {"undriven-net", true},
    };
    // The table above lists the codes in the order of the rows, so file and table have to be
    // changed together.
    QCOMPARE(problems.size(), std::size(marked));
    std::size_t marks = 0;
    for (std::size_t row = 0; row < problems.size(); ++row) {
        QCOMPARE(problems[row].code, marked[row].first);
        // Looks for the mark whose `problem` equals this row number. Problems without a mark leave
        // a gap, so a mark's position in marks() is not its row.
        const auto mark = std::ranges::find(problems.marks(), static_cast<std::uint32_t>(row),
                                            &ProblemMark::problem);
        QCOMPARE(mark != problems.marks().end(), marked[row].second);
        if (mark == problems.marks().end())
            continue;
        ++marks;
        QCOMPARE(mark->at, loaded.drawing->terminalPosition(problems[row].target.terminal));
        QCOMPARE(loaded.drawing->elementOf(problems[row].target.terminal),
                 layout::ElementIndex(problems[row].target.element));
    }
    // Every mark found above belongs to a row; equal counts rule out a surplus mark or a second
    // one for the same row.
    QCOMPARE(problems.marks().size(), marks);

    // Painted in the severity's colour, at the near and the middle level.
    auto &view = window_->schematic();
    // Row 6 is the undriven net, an error, and row 0 the unused input, a warning. The results are
    // dereferenced unchecked, which relies on the loop above having found a mark for both.
    const ProblemMark undriven =
        *std::ranges::find(problems.marks(), std::uint32_t{6}, &ProblemMark::problem);
    const ProblemMark unused =
        *std::ranges::find(problems.marks(), std::uint32_t{0}, &ProblemMark::problem);
    const QColor errorColour(layout::look::errorMark.red, layout::look::errorMark.green,
                             layout::look::errorMark.blue);
    const QColor warningColour(layout::look::warningMark.red, layout::look::warningMark.green,
                               layout::look::warningMark.blue);
    for (const double scale : {3.0, 0.5})
        for (const auto &[mark, colour] :
             {std::pair{undriven, errorColour}, std::pair{unused, warningColour}}) {
            // With the mark's place at the widget's centre, the pixel there must have exactly the
            // severity's colour, so nothing may be painted over the middle of a mark.
            view.setPlace(scale, pointOf(mark.at));
            const QImage picture = view.grab().toImage();
            QCOMPARE(picture.pixelColor(view.toWidget(pointOf(mark.at)).toPoint()), colour);
        }

    // A click on a mark chooses its row, and the row's net; the drawing stays where it is.
    view.setPlace(3, pointOf(undriven.at) + QPointF(5, 5));
    // The view was set five drawing units aside, 15 pixels at scale 3, so that a click which
    // wrongly centred the mark would change this centre.
    const QPointF centre = view.centre();
    QTest::mouseClick(&view, Qt::LeftButton, {}, view.toWidget(pointOf(undriven.at)).toPoint());
    auto *table = window_->ui().problemTable;
    QCOMPARE(table->currentIndex().row(), 6);
    QCOMPARE(view.chosenProblem(), 6u);
    QCOMPARE(window_->selection().net(), loaded.netlist->netNamed("nowhere"));
    QCOMPARE(view.centre(), centre);
    // A row chooses its mark, and the drawing goes there.
    table->setCurrentIndex(table->model()->index(0, 2));
    QCOMPARE(view.chosenProblem(), 0u);
    QCOMPARE(window_->selection().net(), loaded.netlist->netNamed("unused"));
    // Whatever else is chosen leaves neither row nor mark chosen.
    window_->selection().chooseGate(loaded.netlist->gateNumbered(1), &view);
    // A gate chosen elsewhere must clear the chosen mark and the table's current row alike, or the
    // two would still point at a problem that is no longer selected.
    QCOMPARE(view.chosenProblem(), none);
    QVERIFY(!table->currentIndex().isValid());
}

// Follows a netlist together with its library through four loads: refused without the library,
// opened by the dialog, reopened from the recent files and reloaded.
void ViewTest::verilogOpensWithItsLibrariesAndReopensWithThemFromRecentFiles() {
    const QString netlist = sources + QStringLiteral("/tests/data/sim/cells.v");
    const QString library = sources + QStringLiteral("/tests/data/liberty/small.lib");
    // Without its library the netlist's cells are unknown: a box says so, nothing is shown.
    MessageBox::setNextAnswer(QMessageBox::Ok);
    QVERIFY(!openAndWait(*window_, netlist));
    QVERIFY(!window_->shown());
    const auto box = MessageBox::takeLastShown();
    QVERIFY(box.has_value());
    QVERIFY2(box->text.contains(QStringLiteral("NAND2")), qPrintable(box->text));

    // The dialog: the netlist typed, the library picked with the open dialog, the top module.
    bool filled = false;
    // Runs inside the modal dialog that the action opens further down. The checks on the OK button
    // show that it stays disabled until a netlist is given.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog != nullptr);
        QCOMPARE(dialog->objectName(), QStringLiteral("OpenWithLibrary"));
        auto *ok = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttons"))
                       ->button(QDialogButtonBox::Ok);
        QVERIFY(!ok->isEnabled()); // no netlist yet
        dialog->findChild<QLineEdit *>(QStringLiteral("netlistPath"))->setText(netlist);
        // Sets the answer of the next open dialog, which the click on the add button calls up; it
        // must be set before the click, since no one is there to choose a file.
        TOpenDialog::setNextFileName(library);
        dialog->findChild<QPushButton *>(QStringLiteral("libertyAdd"))->click();
        QCOMPARE(dialog->findChild<QListWidget *>(QStringLiteral("libertyList"))->count(), 1);
        dialog->findChild<QLineEdit *>(QStringLiteral("topModule"))
            ->setText(QStringLiteral("cells"));
        QVERIFY(ok->isEnabled());
        // Set only once every check in the lambda has passed, because a failed one returns from
        // the lambda alone; the test looks at the flag afterwards.
        filled = true;
        ok->click();
    });
    // Made before the action is triggered, as the load begins when the dialog is accepted, inside
    // trigger().
    QSignalSpy finished(window_.get(), &ViewWindow::loadFinished);
    window_->ui().actionOpenWithLibrary->trigger();
    QVERIFY(filled);
    QVERIFY(finished.wait(60000));
    QVERIFY(finished.front().front().toBool());
    const auto &netlistShown = *window_->shown()->netlist;
    QCOMPARE(netlistShown.gateCount(), std::size_t{5});
    QVERIFY(netlistShown.gateType(netlistShown.gateNumbered(1)).find(" pins=") !=
            std::string_view::npos);

    // Another file, then the netlist again from the recent files: with its library.
    QVERIFY(openAndWait(*window_, circuits + QStringLiteral("/iscas85/c17.bench")));
    QAction *recent = nullptr;
    // The menu may be brought up to date later than the load, so the search is repeated until the
    // entry appears. The assignment inside the condition keeps the action that was found.
    QTRY_VERIFY((recent = [this, &netlist]() -> QAction * {
                    for (QAction *action : window_->ui().menuRecent->actions())
                        if (action->text() == netlist)
                            return action;
                    return nullptr;
                }()) != nullptr);
    QVERIFY2(recent->toolTip().contains(library), qPrintable(recent->toolTip()));
    // Each load gets a spy of its own, so front() is the result of that load and not of an earlier
    // one.
    QSignalSpy reopened(window_.get(), &ViewWindow::loadFinished);
    recent->trigger();
    QVERIFY(reopened.wait(60000));
    QVERIFY(reopened.front().front().toBool());
    QCOMPARE(window_->shown()->netlist->gateCount(), std::size_t{5});
    // A reload (F5, or the file changed on disk) reads it with its library too.
    QSignalSpy reloaded(window_.get(), &ViewWindow::loadFinished);
    window_->reload();
    QVERIFY(reloaded.wait(60000));
    QVERIFY(reloaded.front().front().toBool());
    QCOMPARE(window_->shown()->netlist->gateCount(), std::size_t{5});
}

// Feeds a large text to the map pane through a MapFeed of its own and checks that the event loop
// gets its turn in between, that the end is reported once, and that a feed can be stopped and
// replaced.
void ViewTest::mapPaneTakesItsTextInSlicesWhileTheWindowAnswers() {
    TMemo &memo = *window_->ui().map;
    MapFeed feed(memo, nullptr);
    // 16 MiB of lines in 64 pieces: far more than one slice takes.
    constexpr int pieceCount = 64;
    constexpr int linesPerPiece = 8192;
    std::vector<std::string> pieces;
    std::size_t bytes = 0;
    for (int piece = 0; piece < pieceCount; ++piece) {
        std::string text;
        for (int line = 0; line < linesPerPiece; ++line)
            text += "piece " + std::to_string(piece) + " line " + std::to_string(line) +
                    std::string(8, '.') + '\n';
        bytes += text.size();
        pieces.push_back(std::move(text));
    }
    int doneCalls = 0;
    const TMemo::TextMaker makeText = memo.textMaker();
    // The maker is given one byte more than the text holds; the small text below follows the same
    // rule, with 8 bytes and 9 passed.
    feed.start(makeText(bytes + 1), pieces, [&doneCalls] { ++doneCalls; });
    QVERIFY(feed.feeding());
    // 64 pieces of 8192 lines make 524288 lines; fewer than that right after start() shows that it
    // returns before the whole text is in.
    QVERIFY(memo.lines() < pieceCount * linesPerPiece);
    // Events are handled between the slices.
    bool answered = false;
    bool feedingWhenAnswered = false;
    // The timer can fire only when control is back in the event loop. Finding the feed still at
    // work then shows that its slices give way to other events.
    QTimer::singleShot(0, this, [&] {
        answered = true;
        feedingWhenAnswered = feed.feeding();
    });
    QTRY_VERIFY(answered);
    QVERIFY(feedingWhenAnswered);
    QTRY_VERIFY_WITH_TIMEOUT(doneCalls == 1, 60000);
    QVERIFY(!feed.feeding());
    QCOMPARE(memo.lines(), pieceCount * linesPerPiece + 1);
    QCOMPARE(memo.text(pieceCount * linesPerPiece - 1),
             QStringLiteral("piece 63 line 8191........\n"));
    QVERIFY(memo.isReadOnly());

    // A feed stopped part-way keeps what is in, and never calls its end; a new one replaces it.
    feed.start(makeText(bytes + 1), pieces, [&doneCalls] { ++doneCalls; });
    feed.stop();
    // Leaves time for a slice that was already queued; after stop() it must not add the rest.
    QTest::qWait(50);
    QVERIFY(memo.lines() < pieceCount * linesPerPiece);
    const std::vector<std::string> small{"one\n", "two\n"};
    feed.start(makeText(9), small, [&doneCalls] { ++doneCalls; });
    // One call came from the first feed and one from this one, so the stopped feed made none.
    // There is no wait before the check: for a small text the end is called before start()
    // returns.
    QCOMPARE(doneCalls, 2); // a small text goes in at once
    QCOMPARE(memo.text(), QStringLiteral("one\ntwo\n"));
}

void ViewTest::recentFilesAreWrittenAsideInTheOrderTheyCame() {
    auto titles = [](const QMenu &menu) {
        QStringList texts;
        for (const QAction *action : menu.actions())
            texts.append(action->text());
        // Keeps the first three entries, so whatever else the menu holds further down does not
        // affect the comparison.
        return texts.mid(0, 3);
    };
    const QString first = QStringLiteral("/recent/first.v");
    const QString second = QStringLiteral("/recent/second.aig");
    const QStringList newestFirst{first, second, QStringLiteral("/recent/third.aig")};
    QMenu menu;
    {
        RecentFiles recent(menu, nullptr);
        // Added in the order third, first, second, first. Adding a file again moves it to the
        // front instead of listing it twice, which gives first, second, third.
        recent.add({newestFirst[2], {}, {}, {}});
        recent.add({first, {QStringLiteral("/lib/cells.lib")}, {}, {}});
        recent.add({second, {}, {}, {}});
        recent.add({first, {QStringLiteral("/lib/cells.lib")}, {}, {}});
        // Polled, because the menu changes only after the list has been written aside and the
        // result has come back.
        QTRY_COMPARE(titles(menu), newestFirst);
        QVERIFY(menu.actions().front()->toolTip().contains(QStringLiteral("/lib/cells.lib")));
        recent.add({second, {}, {}, {}});
    } // gone before its last change could come back: the change is still written
    QMenu again;
    RecentFiles reread(again, nullptr);
    // The last add() before the scope ended put second in front of first, and a new object must
    // read that order. First is now at position 1 and still has to carry its library.
    QCOMPARE(titles(again), (QStringList{second, first, newestFirst[2]}));
    QVERIFY(again.actions().at(1)->toolTip().contains(QStringLiteral("/lib/cells.lib")));
}

// Supplies main() with a QApplication, which widgets need. The class with Q_OBJECT is defined in
// this source, so the moc file has to be included after it.
QTEST_MAIN(ViewTest)
#include "tst_view.moc"
