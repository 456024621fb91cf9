// The window paints a drawing as its SVG shows it: the same area, painted by the window's painter
// and rendered from quendral-draw's SVG, agrees pixel for pixel up to anti-aliasing and text.

#include "SchematicView.h"
#include "Selection.h"
#include "Simulation.h"

#include <quendral/layout/Layout.h>
#include <quendral/layout/Svg.h>
#include <quendral/netlist/Netlist.h>
#include <quendral/sim/Simulator.h>

#include <quendral/convert/NetworkFile.h>

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

#include <sstream>

using namespace quendral;

namespace {

const QString sources = QStringLiteral(QUENDRAL_SOURCE_DIR);

/// Pixels whose colour differs by more than this in a channel count as different.
constexpr int channelTolerance = 96;
/// The share of pixels that may differ: the edges of anti-aliased lines and the texts, which the
/// window and the SVG renderer place and hint each in their own way.
constexpr double differingShare = 0.03;

/// The values of `netlist`'s nets with its inputs at 0, 1, X, 0, 1, X, …
std::shared_ptr<const view::SimulatedValues> valuesOf(const netlist::Netlist &netlist) {
    const sim::Circuit circuit = sim::Circuit::compile(netlist);
    sim::Simulator simulator(circuit);
    for (std::uint32_t i = 0; i < circuit.inputCount(); ++i)
        simulator.setInput(sim::InputIndex(i), i % 3 == 0   ? sim::Word::known(0)
                                               : i % 3 == 1 ? sim::Word::known(~0ull)
                                                            : sim::Word::allUnknown());
    simulator.update();
    auto values = std::make_shared<view::SimulatedValues>();
    for (std::uint32_t net = 0; net < circuit.netCount(); ++net)
        values->nets.push_back(view::netValueOf(simulator.net(sim::NetIndex(net)).at(0)));
    return values;
}

int channelDifference(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

} // namespace

class LookTest : public QObject {
    Q_OBJECT

private slots:
    void windowPaintsWhatTheSvgShows_data();
    void windowPaintsWhatTheSvgShows();
};

void LookTest::windowPaintsWhatTheSvgShows_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("cone");   ///< a net whose fan-in cone is drawn, or none
    QTest::addColumn<bool>("simulated"); ///< with values: inputs 0, 1, X, 0, …
    const QString c17 = QStringLiteral("/tests/data/circuits/iscas85/c17.bench");
    const QString c432 = QStringLiteral("/tests/data/circuits/iscas85/c432.bench");
    QTest::newRow("c17") << c17 << QString() << false;
    QTest::newRow("c432") << c432 << QString() << false;
    QTest::newRow("hyp cone") << QStringLiteral("/tests/data/circuits/epfl/hyp.aig")
                              << QStringLiteral("5000") << false;
    QTest::newRow("c17 simulated") << c17 << QString() << true;
    QTest::newRow("c432 simulated") << c432 << QString() << true;
}

void LookTest::windowPaintsWhatTheSvgShows() {
    QFETCH(QString, file);
    QFETCH(QString, cone);
    QFETCH(bool, simulated);
    const convert::NetworkFile network = convert::readNetworkFile((sources + file).toStdString());
    const auto netlist = netlist::Netlist::fromDocument(network.document);
    std::shared_ptr<const layout::Drawing> drawing;
    if (cone.isEmpty()) {
        drawing = std::make_shared<layout::Drawing>(layout::layoutNetwork(netlist));
    } else {
        const std::string start = cone.toStdString();
        drawing = std::make_shared<layout::Drawing>(
            layout::layoutCone(netlist, layout::findConeStart(netlist, {start, true}), 8,
                               layout::ConeDirection::FanIn));
    }
    // The top left part of the drawing at the near level.
    const double scale = 3;
    const layout::Rect bounds = drawing->bounds();
    const layout::Rect area{bounds.x, bounds.y, std::min<layout::Coord>(bounds.width, 240),
                            std::min<layout::Coord>(bounds.height, 160)};
    const QSize size(static_cast<int>(area.width * scale), static_cast<int>(area.height * scale));

    view::Selection selection;
    view::SchematicView view(selection);
    view.setDrawing(nullptr, drawing);
    const auto values = simulated ? valuesOf(netlist) : nullptr;
    view.setValues(values);
    QImage painted(size, QImage::Format_ARGB32);
    painted.fill(Qt::white);
    {
        QPainter painter(&painted);
        painter.setRenderHint(QPainter::Antialiasing);
        view.paintArea(painter, QPointF(area.x, area.y), size, scale);
    }
    QCOMPARE(view.lastFrameLevel(), view::SchematicView::Level::Near);

    std::ostringstream svg;
    layout::writeSvg(*drawing, svg, &area,
                     values ? layout::NetValues(values->nets) : layout::NetValues());
    // Qt SVG drops the font size a text has by its class once the text carries a style of its
    // own (as a driver's stub label does, for its anchor); browsers keep both. Saying the size
    // there too keeps the renderer to what the SVG means.
    QByteArray markup = QByteArray::fromStdString(svg.str());
    markup.replace("style=\"text-anchor:start\"", "style=\"text-anchor:start;font-size:4px\"");
    QSvgRenderer renderer(markup);
    QVERIFY(renderer.isValid());
    QImage rendered(size, QImage::Format_ARGB32);
    rendered.fill(Qt::white);
    {
        QPainter painter(&rendered);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }

    qsizetype differing = 0, inked = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const QRgb a = painted.pixel(x, y), b = rendered.pixel(x, y);
            differing += channelDifference(a, b) > channelTolerance;
            inked += a != qRgb(255, 255, 255) || b != qRgb(255, 255, 255);
        }
    const QString name =
        QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
    painted.save(QStringLiteral("look-%1-window.png").arg(name));
    rendered.save(QStringLiteral("look-%1-svg.png").arg(name));
    const double share = static_cast<double>(differing) / std::max<qsizetype>(inked, 1);
    qInfo("%lld of %lld drawn pixels differ (%.2f%%)", static_cast<long long>(differing),
          static_cast<long long>(inked), 100 * share);
    QVERIFY2(inked > size.width() * size.height() / 50, "hardly anything is drawn");
    QVERIFY2(share <= differingShare,
             qPrintable(QStringLiteral("%1 of %2 drawn pixels differ (%3%)")
                            .arg(differing)
                            .arg(inked)
                            .arg(100 * share, 0, 'f', 2)));
}

QTEST_MAIN(LookTest)
#include "tst_look.moc"
