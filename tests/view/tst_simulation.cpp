/*
 * Drives a real ViewWindow as a user would, opening small and large circuits, simulating them, and
 * comparing what the pane, the drawing, the exports and the truth table show. A test usually opens
 * a network, turns the simulation on, changes inputs through the pane's model or by mouse and key,
 * and then reads the results. Evaluation finishes some time after a change is made, so settle()
 * has to come between a change and the reading of values. The expected outputs of c17 come from a
 * plain function here that does not use the simulator, and the other circuits are checked by
 * properties or a few fixed values. All tests reach the window through one member, which is made
 * anew before each test and destroyed after it.
 */
#include "SchematicView.h"
#include "Simulation.h"
#include "TruthTable.h"
#include "ValuesPane.h"
#include "ViewWindow.h"
#include "ui_TruthTable.h"
#include "ui_ValuesPane.h"
#include "ui_ViewWindow.h"

#include <MessageBox.h>

#include <quendral/layout/Svg.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <array>
#include <memory>
#include <sstream>

using namespace quendral;
using namespace quendral::view;
using layout::none;
using sim::Logic;

namespace {

const QString circuits = QStringLiteral(QUENDRAL_CIRCUITS_DIR);
// The two pieces join into one literal at compile time, so the macro must expand to a quoted
// string.
const QString simData = QStringLiteral(QUENDRAL_SOURCE_DIR "/tests/data/sim");

// Opens a file and runs the event loop until the load reports its end, for at most 120 seconds.
// The spy is connected before the load starts. On a timeout wait() gives false and front() is not
// reached, so the empty list is never read; otherwise the signal's first argument tells whether
// the load succeeded.
bool openAndWait(ViewWindow &window, const QString &path) {
    QSignalSpy finished(&window, &ViewWindow::loadFinished);
    window.openFile(path);
    return finished.wait(120000) && finished.front().front().toBool();
}

/// c17, written out apart from the simulator: N22 and N23 of N1, N2, N3, N6, N7.
std::array<bool, 2> c17(const std::array<bool, 5> &in) {
    // With all five inputs at 0, n10, n11, n16 and n19 are all 1, so both outputs are nand(1, 1) =
    // 0. This is the state the tests below start from.
    auto nand = [](bool a, bool b) { return !(a && b); };
    const bool n10 = nand(in[0], in[2]);
    const bool n11 = nand(in[2], in[3]);
    const bool n16 = nand(in[1], n11);
    const bool n19 = nand(n11, in[4]);
    return {nand(n10, n16), nand(n16, n19)};
}

// The same text serves for typing a value into the pane and for comparing what the tables show.
QString valueText(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

/// The number of pixels of `image` in `colour`.
int pixelsOf(const QImage &image, const QColor &colour) {
    // Only exact matches count, so the blended pixels at anti-aliased edges are left out. That is
    // why the tests ask for a minimum number of pixels and not an exact one. Alpha plays no part,
    // as rgb() gives an opaque value for both sides.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y).rgb() == colour.rgb() ? 1 : 0;
    return count;
}

QColor colourOf(layout::Colour colour) {
    return QColor(colour.red, colour.green, colour.blue);
}

} // namespace

// Qt Test runs the private slots as tests, except init() and cleanup(), which it calls around each
// of them. Helpers must therefore stay out of that section, or they would run as tests too.
class SimulationTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void outputsFollowEveryInputVector();
    void clickingAnInputCyclesZeroOneUnknown();
    void drawingPaintsValuesOnlyWhileSimulating();
    void whyListsTheControllingValues();
    void coneTabsShareTheValues();
    void exportsCarryTheValues();
    void truthTableAndItsCsv();
    void truthTableRefusesTooManyInputs();
    void stepAndResetClockTheFlipFlops();
    void largeNetworkEvaluatesAsideAndKeepsEveryClick();

private:
    // Asks window_ on each call and keeps no reference, since init() replaces the window for every
    // test.
    Simulation &simulation() { return window_->simulation(); }
    Ui::ValuesPane &pane() { return window_->valuesPane().ui(); }
    /// Opens `path` and turns the simulation on; waits for its first values.
    void openSimulated(const QString &path);
    /// Waits until the simulation has done all that was asked.
    void settle();
    QString outputsText();

    std::unique_ptr<ViewWindow> window_;
};

// Gives each test its own window, so no inputs, tabs or selection carry over. The wait for
// exposure matters because later steps click, type and grab pixels.
void SimulationTest::init() {
    window_ = std::make_unique<ViewWindow>();
    window_->resize(1200, 800);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void SimulationTest::cleanup() {
    window_.reset();
}

// The network has to be loaded before the simulation is switched on, and the values exist only
// once settle() returns. Tests that need the state before simulating call openAndWait()
// themselves.
void SimulationTest::openSimulated(const QString &path) {
    QVERIFY(openAndWait(*window_, path));
    pane().actionSimulate->setChecked(true);
    settle();
    QVERIFY(simulation().values() != nullptr);
}

// Being idle is not enough: values must be there too, so this is for use only while the simulation
// is on; without values it would run into its 60 second limit. The check is repeated while events
// are processed, which lets queued work and its results arrive.
void SimulationTest::settle() {
    QTRY_VERIFY_WITH_TIMEOUT(!simulation().isBusy() && simulation().values() != nullptr, 60000);
}

QString SimulationTest::outputsText() {
    // As a user copies it out of the pane.
    pane().outputTable->setFocus();
    // The copied text has one line per output, with the name, a tab and the value, as in "N22,
    // tab, 0". Reading it this way checks the table's copy shortcut along with the values, and it
    // overwrites the clipboard.
    QTest::keyClick(pane().outputTable, Qt::Key_C, Qt::ControlModifier);
    return QGuiApplication::clipboard()->text();
}

void SimulationTest::outputsFollowEveryInputVector() {
    openSimulated(circuits + QStringLiteral("/iscas85/c17.bench"));
    QCOMPARE(pane().inputTable->model()->rowCount(), 5);
    // Inputs start at 0.
    QCOMPARE(outputsText(), QStringLiteral("N22\t0\nN23\t0\n"));
    auto *inputs = pane().inputTable->model();
    // Runs through all 2^5 = 32 input combinations, with N1 as the highest bit. Vector 20 is
    // 10100, so N1 = N3 = 1: N10 becomes 0, the other inner nets stay 1, and the outputs are N22 =
    // 1 and N23 = 0.
    for (unsigned vector = 0; vector < 32; ++vector) {
        std::array<bool, 5> in{};
        for (int i = 0; i < 5; ++i) {
            in[i] = (vector >> (4 - i) & 1) != 0;
            QVERIFY(inputs->setData(inputs->index(i, 1), valueText(in[i]), Qt::EditRole));
        }
        // Waits once after all five edits, so the outputs are compared for the whole vector and
        // not for a half-entered one.
        settle();
        const auto out = c17(in);
        QCOMPARE(outputsText(),
                 QStringLiteral("N22\t%1\nN23\t%2\n").arg(valueText(out[0]), valueText(out[1])));
    }
    // A typed value that is none is refused.
    QVERIFY(!inputs->setData(inputs->index(0, 1), QStringLiteral("2"), Qt::EditRole));
}

void SimulationTest::clickingAnInputCyclesZeroOneUnknown() {
    openSimulated(circuits + QStringLiteral("/iscas85/c17.bench"));
    auto &view = window_->schematic();
    const auto &loaded = *window_->shown();
    // N3 (the third input) feeds both halves: at X, with the others at 0, N10 and N11 are 1
    // (a NAND with a 0) and the outputs stay known; with N1 = N6 = 1 they become X.
    const std::uint32_t element =
        loaded.drawing->elementOf(loaded.netlist->inputTerminal(layout::PortIndex(2)));
    QVERIFY(element != none);
    // The click goes to the centre of the element that stands for the input, in the view's own
    // coordinates.
    const QPoint tag = view.elementCentre(element).toPoint();
    const auto n3 = loaded.netlist->netNamed("N3");
    const auto n10 = loaded.netlist->netNamed("N10");
    // Starts from 0, so three clicks pass through 1 and X and come back to 0. Each state is
    // checked both in the simulated values and in the pane, where row 2 is N3 and column 1 holds
    // the value.
    for (const auto &[value, shown] :
         {std::pair{layout::NetValue::One, "1"}, std::pair{layout::NetValue::Unknown, "X"},
          std::pair{layout::NetValue::Zero, "0"}}) {
        QTest::mouseClick(&view, Qt::LeftButton, {}, tag);
        settle();
        QCOMPARE(simulation().values()->net(n3), value);
        QCOMPARE(pane().inputTable->model()->index(2, 1).data().toString(),
                 QString::fromUtf8(shown));
    }
    // The click also chose the input's net.
    QCOMPARE(window_->selection().net(), std::uint32_t(n3));
    auto *inputs = pane().inputTable->model();
    QVERIFY(inputs->setData(inputs->index(0, 1), QStringLiteral("1"), Qt::EditRole));
    // A lower-case x is accepted as unknown. With N1 = 1 no input of N10 is 0 any more, so NAND(1,
    // X) stays X.
    QVERIFY(inputs->setData(inputs->index(2, 1), QStringLiteral("x"), Qt::EditRole));
    settle();
    QCOMPARE(simulation().values()->net(n10), layout::NetValue::Unknown);
    // A click on the value in the pane cycles it too: X → 0.
    const QRect cell = pane().inputTable->visualRect(inputs->index(2, 1));
    // An item view receives its mouse events on the viewport, and visualRect() is in viewport
    // coordinates, so the click must go there and not to the table itself.
    QTest::mouseClick(pane().inputTable->viewport(), Qt::LeftButton, {}, cell.center());
    settle();
    QCOMPARE(simulation().values()->net(n3), layout::NetValue::Zero);
    QCOMPARE(simulation().values()->net(n10), layout::NetValue::One);
}

void SimulationTest::drawingPaintsValuesOnlyWhileSimulating() {
    QVERIFY(openAndWait(*window_, circuits + QStringLiteral("/iscas85/c17.bench")));
    auto &view = window_->schematic();
    // Paints the whole drawing at three pixels per unit from a fixed origin, apart from the
    // window's zoom and scroll. Two pictures of the same state can thus be compared pixel by
    // pixel.
    auto picture = [&view] {
        const layout::Rect bounds = view.drawing()->bounds();
        QImage image(QSize(bounds.width * 3, bounds.height * 3), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        view.paintArea(painter, QPointF(bounds.x, bounds.y), image.size(), 3);
        return image;
    };
    const QColor zero = colourOf(layout::look::value0), one = colourOf(layout::look::value1),
                 unknown = colourOf(layout::look::valueUnknown);
    const QImage plain = picture();
    // Counts cannot be negative, so a sum of 0 means that none of the three colours occurs.
    QCOMPARE(pixelsOf(plain, zero) + pixelsOf(plain, one) + pixelsOf(plain, unknown), 0);
    pane().actionSimulate->setChecked(true);
    settle();
    const QImage allZero = picture();
    QVERIFY(pixelsOf(allZero, zero) > 50);
    QVERIFY(pixelsOf(allZero, one) > 50); // the NANDs of 0s give 1
    QCOMPARE(pixelsOf(allZero, unknown), 0);
    auto *inputs = pane().inputTable->model();
    // N3 is still 0, so N10 = NAND(X, 0) stays 1 and the unknown goes no further than the net of
    // N1. The limit on the next check is low for that reason.
    QVERIFY(inputs->setData(inputs->index(0, 1), QStringLiteral("x"), Qt::EditRole));
    settle();
    QVERIFY(pixelsOf(picture(), unknown) > 20);
    // The window shows a legend; turned off, the drawing's own colours come back.
    view.repaint();
    QVERIFY(pixelsOf(view.grab().toImage(), unknown) > 20);
    pane().actionSimulate->setChecked(false);
    QVERIFY(view.values() == nullptr);
    // The images must be equal in every pixel, so nothing of the values may remain once the
    // simulation is off.
    QCOMPARE(picture(), plain);
}

void SimulationTest::whyListsTheControllingValues() {
    openSimulated(circuits + QStringLiteral("/iscas85/c17.bench"));
    const auto &netlist = *window_->shown()->netlist;
    // Inputs at 0: N22 = NAND(N10, N16) is 0 as both are 1, each a NAND with a 0 input.
    window_->selection().chooseNet(netlist.netNamed("N22"), nullptr);
    settle();
    const auto &values = *simulation().values();
    QCOMPARE(values.explainedNet, std::uint32_t(netlist.netNamed("N22")));
    auto *why = pane().whyList->model();
    // At least five rows: N22 itself, N10 and N16 that make it 0, and an input at 0 behind each of
    // these.
    QVERIFY(why->rowCount() >= 5);
    // The expected texts are the Czech ones of the user interface, here "hradlo" for a gate and
    // below "vstup sítě" for a network input. Changing the wording there means changing it here.
    QVERIFY2(why->index(0, 0).data().toString().startsWith(QStringLiteral("N22 = 0  ← hradlo")),
             qPrintable(why->index(0, 0).data().toString()));
    QStringList rows;
    for (int row = 0; row < why->rowCount(); ++row)
        rows << why->index(row, 0).data().toString().trimmed();
    // The rows were trimmed above, so the pattern can be anchored at the start of the text.
    // Exactly one match means the net is listed once.
    QVERIFY(rows.filter(QRegularExpression(QStringLiteral("^N10 = 1 "))).size() == 1);
    QVERIFY(rows.filter(QRegularExpression(QStringLiteral("^N16 = 1 "))).size() == 1);
    QVERIFY(rows.filter(QStringLiteral("= 0  ← vstup sítě")).size() >= 2);
    QCOMPARE(pane().chosenValue->text(), QStringLiteral("Vybraná síť: N22 = 0"));
    // The chain is drawn over the wires; nothing chosen, nothing drawn.
    auto &view = window_->schematic();
    const QColor chain(0x00, 0x9E, 0x73);
    auto chainPixels = [&] {
        view.repaint();
        const QImage shot = view.grab().toImage();
        int count = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // Accepts shades around the chain's green, since blending at the edges changes the
                // exact colour. For 0, 158, 115 green leads red by 158 and blue by 43, so it
                // counts; white and greys have equal channels and never do.
                count += c.green() > c.red() + 60 && c.green() > c.blue() + 10 ? 1 : 0;
            }
        return count;
    };
    QVERIFY(chainPixels() > 100);
    // A chosen gate: its output's value.
    const auto n23 = netlist.netNamed("N23");
    // Goes from the net to its driving pin and on to that pin's gate, so choosing the gate must
    // explain N23 again.
    window_->selection().chooseGate(netlist.gateOfPin(netlist.drivers(n23).front()), nullptr);
    settle();
    QCOMPARE(simulation().values()->explainedNet, std::uint32_t(n23));
    QCOMPARE(pane().chosenValue->text(), QStringLiteral("Vybraná síť: N23 = 0"));
    window_->selection().clear(nullptr);
    settle();
    QCOMPARE(why->rowCount(), 0);
    QCOMPARE(chainPixels(), 0);
}

void SimulationTest::coneTabsShareTheValues() {
    openSimulated(circuits + QStringLiteral("/iscas85/c432.bench"));
    const auto &netlist = *window_->shown()->netlist;
    window_->selection().chooseNet(netlist.netOf(netlist.outputTerminal(layout::PortIndex(0))),
                                   nullptr);
    window_->openCone(layout::ConeDirection::FanIn);
    QTRY_COMPARE(window_->ui().tabs->count(), 2);
    auto *cone = window_->currentSchematic();
    QVERIFY(cone != &window_->schematic());
    // Compares pointers, so both sides must hold the very same values object and not just equal
    // contents. The check is repeated after new random inputs, for the cone and the main view
    // alike.
    QCOMPARE(cone->values(), simulation().values());
    simulation().randomInputs();
    settle();
    QCOMPARE(cone->values(), simulation().values());
    QCOMPARE(window_->schematic().values(), simulation().values());
}

void SimulationTest::exportsCarryTheValues() {
    QVERIFY(openAndWait(*window_, circuits + QStringLiteral("/iscas85/c17.bench")));
    QTemporaryDir folder;
    auto read = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // Without values the export is the drawing's own SVG, byte for byte.
    const QString plain = folder.filePath(QStringLiteral("plain.svg"));
    // The simulation has not been switched on yet, which makes this the export without values.
    window_->exportTo(plain, ExportPart::WholeDrawing);
    std::ostringstream own;
    layout::writeSvg(*window_->shown()->drawing, own);
    QCOMPARE(read(plain), QByteArray::fromStdString(own.str()));

    pane().actionSimulate->setChecked(true);
    settle();
    const QString valued = folder.filePath(QStringLiteral("valued.svg"));
    window_->exportTo(valued, ExportPart::WholeDrawing);
    const QByteArray text = read(valued);
    const int nets = static_cast<int>(text.count("<g class=\"net"));
    QVERIFY(nets > 0);
    // The two classes together must account for every net group, so with all inputs known no net
    // may be left without a value or be unknown.
    QCOMPARE(text.count("<g class=\"net v0\"") + text.count("<g class=\"net v1\""), nets);
    QVERIFY(text.contains("<g class=\"net v0\" data-net=\"N22\""));
    QVERIFY(text.contains("<g class=\"net v1\" data-net=\"N10\""));
    QVERIFY(text.contains("<circle class=\"pin v1\" data-dir=\"out\" data-net=\"N10\""));
    QVERIFY(text.contains(".v1 .wire,.v1 path.stub{stroke:#d55e00}"));
    QVERIFY(text.contains("<svg"));
    auto *inputs = pane().inputTable->model();
    // Row 1 is N2. Its X passes through N16, as N11 is 1, and reaches both outputs, which gives
    // the picture below its unknown colour.
    QVERIFY(inputs->setData(inputs->index(1, 1), QStringLiteral("x"), Qt::EditRole));
    settle();
    window_->exportTo(valued, ExportPart::VisiblePart);
    QVERIFY(read(valued).contains("<g class=\"net vx\" data-net=\"N2\""));
    // PNG: the values' colours and the legend.
    const QString png = folder.filePath(QStringLiteral("valued.png"));
    window_->exportTo(png, ExportPart::WholeDrawing);
    // If the file could not be read, the image would be empty, both counts would be 0 and the
    // checks below would fail.
    const QImage picture(png);
    QVERIFY(pixelsOf(picture, colourOf(layout::look::value1)) > 50);
    QVERIFY(pixelsOf(picture, colourOf(layout::look::valueUnknown)) > 20);
}

void SimulationTest::truthTableAndItsCsv() {
    openSimulated(circuits + QStringLiteral("/iscas85/c17.bench"));
    pane().actionTruthTable->trigger();
    TruthTable *table = nullptr;
    // The assignment is repeated at each try, so table is set as soon as the tab exists. The extra
    // parentheses keep it an assignment inside the comparison.
    QTRY_VERIFY((table = window_->findChild<TruthTable *>(QStringLiteral("truthTable"))) !=
                nullptr);
    QCOMPARE(window_->ui().tabs->currentWidget(), table);
    auto *model = table->ui().table->model();
    QCOMPARE(model->rowCount(), 32);
    QCOMPARE(model->columnCount(), 7);
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("N1"));
    QCOMPARE(model->headerData(6, Qt::Horizontal).toString(), QStringLiteral("N23"));
    QString expected = QStringLiteral("N1,N2,N3,N6,N7,N22,N23\n");
    // Rows count upwards with N1 as the highest bit, and the expected CSV is built from the same
    // loop. Row 1 has only N7 at 1, which makes N19 = 0 and N23 = 1, so its line is 0,0,0,0,1,0,1.
    for (int row = 0; row < 32; ++row) {
        std::array<bool, 5> in{};
        for (int i = 0; i < 5; ++i) {
            in[i] = (row >> (4 - i) & 1) != 0;
            QCOMPARE(model->index(row, i).data().toString(), valueText(in[i]));
            expected += valueText(in[i]) + QLatin1Char(',');
        }
        const auto out = c17(in);
        QCOMPARE(model->index(row, 5).data().toString(), valueText(out[0]));
        QCOMPARE(model->index(row, 6).data().toString(), valueText(out[1]));
        expected += valueText(out[0]) + QLatin1Char(',') + valueText(out[1]) + QLatin1Char('\n');
    }
    QTemporaryDir folder;
    const QString csv = folder.filePath(QStringLiteral("c17.csv"));
    table->exportCsv(csv);
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), expected);
    // A folder that does not exist must lead to an exception and not to a silent return.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             table->exportCsv(folder.filePath(QStringLiteral("no/such/c17.csv"))));
}

void SimulationTest::truthTableRefusesTooManyInputs() {
    // Both networks must be refused with the same opening words: one has many inputs, the other
    // holds flip-flops.
    for (const QString &path : {circuits + QStringLiteral("/iscas85/c432.bench"),
                                simData + QStringLiteral("/shift2.bench")}) {
        openSimulated(path);
        // The answer is set before the trigger, because the message comes up in the course of it.
        // The count of one tab at the end shows that no table was opened.
        MessageBox::setNextAnswer(QMessageBox::Ok);
        pane().actionTruthTable->trigger();
        const auto shown = MessageBox::takeLastShown();
        QVERIFY(shown.has_value());
        QVERIFY2(shown->text.contains(QStringLiteral("pravdivostní tabulka je jen pro")),
                 qPrintable(shown->text));
        QCOMPARE(window_->ui().tabs->count(), 1);
    }
}

void SimulationTest::stepAndResetClockTheFlipFlops() {
    openSimulated(simData + QStringLiteral("/shift2.bench"));
    QVERIFY(pane().actionStep->isEnabled());
    const auto &netlist = *window_->shown()->netlist;
    const auto q1 = netlist.netNamed("Q1"), q2 = netlist.netNamed("Q2");
    auto *inputs = pane().inputTable->model();
    QVERIFY(inputs->setData(inputs->index(0, 1), QStringLiteral("1"), Qt::EditRole));
    // Flip-flops start unknown; each step moves D one stage on.
    const std::array<std::pair<layout::NetValue, layout::NetValue>, 3> afterSteps{
        std::pair{layout::NetValue::Unknown, layout::NetValue::Unknown},
        {layout::NetValue::One, layout::NetValue::Unknown},
        {layout::NetValue::One, layout::NetValue::One}};
    for (std::size_t step = 0; step < afterSteps.size(); ++step) {
        // The first round does not step, so it checks the state at the start.
        if (step > 0)
            QTest::keyClick(window_.get(), Qt::Key_F8);
        settle();
        QCOMPARE(simulation().values()->net(q1), afterSteps[step].first);
        QCOMPARE(simulation().values()->net(q2), afterSteps[step].second);
    }
    pane().actionReset->trigger();
    settle();
    QCOMPARE(simulation().values()->net(q2), layout::NetValue::Unknown);
    QCOMPARE(outputsText(), QStringLiteral("Q2\tX\n"));
}

void SimulationTest::largeNetworkEvaluatesAsideAndKeepsEveryClick() {
    // Clicks queue while a job runs; the last values hold all of them.
    openSimulated(circuits + QStringLiteral("/epfl/hyp.aig"));
    const auto &netlist = *window_->shown()->netlist;
    QVERIFY(netlist.inputCount() == 256);
    // No events are processed between the calls, so they pile up faster than results can come in.
    // Each input goes one step from 0 to 1; a lost call would leave its input at 0 and fail the
    // check below.
    for (std::uint32_t i = 0; i < 256; ++i)
        simulation().cycleInput(layout::PortIndex(i));
    QVERIFY(simulation().isBusy());
    settle();
    const auto &values = *simulation().values();
    for (std::uint32_t i = 0; i < 256; ++i)
        QCOMPARE(values.inputs[i], Logic::One);
    // A new network while a job runs: its values never reach the new one.
    simulation().randomInputs();
    QVERIFY(openAndWait(*window_, circuits + QStringLiteral("/iscas85/c17.bench")));
    settle();
    // Asks the window for the shown network again, as netlist above was bound to the first one.
    // Sizes tell the two apart: c17 has 5 inputs, the large network 256.
    QCOMPARE(simulation().values()->nets.size(), window_->shown()->netlist->netCount());
    QCOMPARE(simulation().values()->inputs.size(), std::size_t{5});
}

// Supplies main() with the application object that widgets need. The include after it is required
// because a class with Q_OBJECT is declared in this source file.
QTEST_MAIN(SimulationTest)
#include "tst_simulation.moc"
