/*
 * Answers what lies under a point of the schematic and names it for the user. hitAt() takes a
 * widget point into drawing coordinates and tries targets in a fixed order, returning at the first
 * that matches, while problemAt() does the same for problem marks alone. The level of zoom decides
 * which targets count: stubs, terminals and nets when near, and the nearest element further out.
 * elementName() and describe() turn a found element into text, and need a drawing and a valid
 * element index.
 */
#include "SchematicView.h"

#include "DrawingPoints.h"

#include <QFont>
#include <QFontMetricsF>
#include <QStringList>

#include <cmath>
#include <vector>

namespace quendral::view {

using layout::Coord;
using layout::Drawing;
using layout::none;
using layout::Point;
using layout::Rect;
namespace geometry = layout::geometry;

// Problem marks come first, then stubs and labels, elements, and last terminals and nets, so the
// earlier kind wins where two overlap. Without a drawing, or with nothing near, the hit comes back
// as it was made.
SchematicView::Hit SchematicView::hitAt(QPointF widgetPoint) const {
    Hit hit;
    if (!drawing_)
        return hit;
    const QPointF at = toDrawing(widgetPoint);
    const Point point{clampCoord(std::round(at.x())), clampCoord(std::round(at.y()))};
    // Four pixels in drawing units, rounded up: 8 units at scale 0.5, 1 unit at scale 8.
    const Coord tolerance = std::max<Coord>(1, clampCoord(std::ceil(4 / scale_)));
    const Level level = this->level();
    hit.problem = problemAt(at);
    if (hit.problem != none)
        return hit;
    if (level == Level::Near) {
        // A stub or its label: the stub's net, and the terminal it stands for.
        std::vector<layout::NetIndex> nets;
        // A label can stretch far from the lines of its net, so candidates come from a square much
        // wider than the tolerance.
        const Coord reach = geometry::labelSize * 16;
        drawing_->netsIn({point.x - reach, point.y - reach, 2 * reach, 2 * reach}, nets);
        Drawing::NetGeometry geometry;
        // The font is sized in drawing units, so the measured width compares directly with drawing
        // coordinates at any zoom.
        const QFontMetricsF metrics([] {
            QFont font;
            font.setPixelSize(geometry::labelSize);
            return font;
        }());
        for (const std::uint32_t net : nets) {
            drawing_->geometryOfNet(layout::NetIndex(net), geometry);
            const double labelWidth =
                metrics.horizontalAdvance(textOf(drawing_->netlist().netId(layout::NetIndex(net))));
            for (const auto &stub : geometry.stubs) {
                // A stub may run leftwards or upwards, and widening works only on a normalized
                // rectangle. From (30,10) to (20,10) with tolerance 1 gives x 19 to 31 and y 9 to
                // 11; without the widening a level line would have no height to hit.
                const QRectF line = QRectF(pointOf(stub.line.from), pointOf(stub.line.to))
                                        .normalized()
                                        .adjusted(-tolerance, -tolerance, tolerance, tolerance);
                const QPointF anchor = pointOf(stub.label);
                // The anchor is at the foot of the text: the box reaches labelSize above it and
                // one unit below, and lies left of it when the label ends there.
                const QRectF label(stub.labelEndsAtAnchor ? anchor.x() - labelWidth : anchor.x(),
                                   anchor.y() - geometry::labelSize, labelWidth,
                                   geometry::labelSize + 1);
                if (line.contains(at) || label.contains(at)) {
                    hit.net = net;
                    hit.stubTerminal = stub.terminal;
                    return hit;
                }
            }
        }
    }
    hit.element = drawing_->elementAt(point);
    if (hit.element != none)
        return hit;
    if (level == Level::Near) {
        // A terminal is tried before the lines around it. One without a net falls through to
        // netAt().
        const layout::Terminal terminal = drawing_->terminalAt(point, tolerance);
        if (terminal != none) {
            hit.net = drawing_->netlist().netOf(terminal);
            if (hit.net != none)
                return hit;
        }
        hit.net = drawing_->netAt(point, tolerance);
        return hit;
    }
    // Further out, the gate nearest the point within a few pixels.
    std::vector<layout::ElementIndex> near;
    drawing_->elementsIn({point.x - tolerance, point.y - tolerance, 2 * tolerance, 2 * tolerance},
                         near);
    double best = 0;
    for (const std::uint32_t element : near) {
        const QPointF centre =
            rectOf(drawing_->element(layout::ElementIndex(element)).box).center();
        const double distance = std::hypot(centre.x() - at.x(), centre.y() - at.y());
        // The first candidate is taken whatever `best` holds; on equal distances the earlier one
        // stays.
        if (hit.element == none || distance < best) {
            hit.element = element;
            best = distance;
        }
    }
    return hit;
}

std::uint32_t SchematicView::problemAt(QPointF drawingPoint) const {
    if (!marksProblems() || level() == Level::Far)
        return none;
    // The mark's diamond, with a pixel to spare around it.
    const double reach = layout::look::problemMarkSize * markEnlargement(scale_) + 1 / scale_;
    // Rounded outwards so that the whole square covers the diamond: at x = 10.7 with reach 3.2 the
    // box is 4, and the search runs from 6 over 9 units.
    const Coord box = clampCoord(std::ceil(reach));
    std::vector<ProblemMark> near;
    loaded_->problems.marksIn({clampCoord(std::floor(drawingPoint.x())) - box,
                               clampCoord(std::floor(drawingPoint.y())) - box, 2 * box + 1,
                               2 * box + 1},
                              64, near);
    // The sum of both offsets gives the diamond: with reach 6, offsets 4 and 1 hit, 4 and 3 miss.
    // Marks come by x and then y, so where diamonds overlap the leftmost wins, not the nearest.
    for (const ProblemMark &mark : near)
        if (std::abs(mark.at.x - drawingPoint.x()) + std::abs(mark.at.y - drawingPoint.y()) <=
            reach)
            return mark.problem;
    return none;
}

QString SchematicView::elementName(std::uint32_t element) const {
    const auto e = drawing_->element(layout::ElementIndex(element));
    const auto &netlist = drawing_->netlist();
    // The element's index counts within its own kind, so it must be read as a gate or a port index
    // according to `kind`.
    switch (e.kind) {
    case Drawing::ElementKind::Gate:
        return tr("Hradlo %1 (%2)")
            .arg(netlist.gateNumber(layout::GateIndex(e.index)))
            .arg(textOf(netlist.gateType(layout::GateIndex(e.index))));
    case Drawing::ElementKind::Input:
        return tr("Vstup sítě %1")
            .arg(textOf(netlist.netId(layout::NetIndex(
                netlist.netOf(netlist.inputTerminal(layout::PortIndex(e.index)))))));
    case Drawing::ElementKind::Output:
        return tr("Výstup sítě %1")
            .arg(textOf(netlist.netId(layout::NetIndex(
                netlist.netOf(netlist.outputTerminal(layout::PortIndex(e.index)))))));
    }
    return {};
}

// Ports, and gates of a netlist without nets, get their name alone. A gate with inputs a, b and
// output y gets three lines: its name, "a, b" and "y".
QString SchematicView::describe(std::uint32_t element) const {
    const auto e = drawing_->element(layout::ElementIndex(element));
    const auto &netlist = drawing_->netlist();
    if (e.kind != Drawing::ElementKind::Gate || netlist.netCount() == 0)
        return elementName(element);
    QStringList inputs;
    QStringList outputs;
    for (layout::Terminal pin = netlist.firstPin(layout::GateIndex(e.index));
         pin < netlist.endPin(layout::GateIndex(e.index)); ++pin) {
        const std::uint32_t net = netlist.netOf(pin);
        // A pin without a net keeps its place in the list as a dash.
        const QString id =
            net == none ? QStringLiteral("—") : textOf(netlist.netId(layout::NetIndex(net)));
        (netlist.drives(pin) ? outputs : inputs).push_back(id);
    }
    QString text = elementName(element);
    if (!inputs.isEmpty())
        text += tr("\nVstupy: ") + inputs.join(QStringLiteral(", "));
    if (!outputs.isEmpty())
        text += tr("\nVýstupy: ") + outputs.join(QStringLiteral(", "));
    return text;
}

} // namespace quendral::view
