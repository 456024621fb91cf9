#include "SchematicView.h"

#include "Density.h"
#include "DrawingPoints.h"
#include "Overview.h"
#include "Selection.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace quendral::view {

using layout::Coord;
using layout::Drawing;
using layout::none;
using layout::Point;
using layout::Rect;
namespace geometry = layout::geometry;

namespace {

const QColor paper(255, 255, 255);
const QColor ink(40, 40, 48);
const QColor gateFill(255, 249, 228);
const QColor portFill(226, 238, 255);
const QColor wireColour(30, 90, 60);
const QColor stubColour(30, 70, 170);
const QColor densityColour(40, 60, 120);
const QColor chosenFill(255, 196, 110);
const QColor chosenWire(220, 40, 30);
const QColor readerFill(150, 210, 255);

constexpr int densityCell = 2; ///< pixels per side of a density cell

/// The columns that meet [left, right].
std::pair<std::size_t, std::size_t> columnsIn(const Drawing &drawing, Coord left, Coord right) {
    const auto columns = drawing.columns();
    const auto first =
        std::partition_point(columns.begin(), columns.end(),
                             [left](const Drawing::Column &c) { return c.right < left; });
    const auto last = std::partition_point(
        first, columns.end(), [right](const Drawing::Column &c) { return c.x <= right; });
    return {static_cast<std::size_t>(first - columns.begin()),
            static_cast<std::size_t>(last - columns.begin())};
}

} // namespace

QImage densityImage(const std::vector<std::uint32_t> &counts, int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const std::uint32_t most = counts.empty() ? 0 : *std::ranges::max_element(counts);
    if (most == 0)
        return image;
    const double logMost = std::log1p(static_cast<double>(most));
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const std::uint32_t count = counts[static_cast<std::size_t>(y) * width + x];
            if (count == 0)
                continue;
            const double share = std::log1p(static_cast<double>(count)) / logMost;
            const int alpha = 70 + static_cast<int>(185 * share);
            line[x] = qPremultiply(
                qRgba(densityColour.red(), densityColour.green(), densityColour.blue(), alpha));
        }
    }
    return image;
}

void SchematicView::paintEvent(QPaintEvent *) {
    QElapsedTimer timer;
    timer.start();
    QPainter painter(this);
    painter.fillRect(rect(), paper);
    if (!drawing_) {
        painter.setPen(QColor(110, 110, 120));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap,
                         tr("Otevřete hradlovou síť nebo netlist: Soubor → Otevřít (Ctrl+O), "
                            "Nedávné soubory, nebo sem přetáhněte soubor."));
        return;
    }
    paintArea(painter, toDrawing(QPointF(0, 0)), size(), scale_);
    lastFrameMs_ = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    static bool traced = false;
    if (!traced && std::getenv("QUENDRAL_VIEW_TRACE") != nullptr) {
        traced = true;
        std::fprintf(stderr, "quendral-view: first drawing painted\n");
        std::fflush(stderr);
    }
    emit painted();
}

void SchematicView::paintArea(QPainter &painter, QPointF origin, QSize size, double scale) {
    const Level level = levelAt(scale);
    const Rect area{clampCoord(std::floor(origin.x())), clampCoord(std::floor(origin.y())),
                    clampCoord(std::ceil(size.width() / scale)) + 1,
                    clampCoord(std::ceil(size.height() / scale)) + 1};
    lastFrameLevel_ = level;
    lastFrameItems_ = 0;
    found_.clear();
    if (level != Level::Far)
        drawing_->elementsIn(area, found_);
    if (level == Level::Far || found_.size() > maxItems) {
        paintDensity(painter, origin, size, scale);
        lastFrameLevel_ = Level::Far;
        lastFrameItems_ = 1;
    } else if (level == Level::Middle && drawing_->elements().size() <= fewElements)
        lastFrameLevel_ = Level::Near; // few enough to show the symbols and their wires
    painter.save();
    painter.scale(scale, scale);
    painter.translate(-origin);
    if (lastFrameLevel_ == Level::Middle)
        lastFrameItems_ = paintBoxes(painter, found_, scale);
    else if (lastFrameLevel_ == Level::Near)
        lastFrameItems_ = paintNear(painter, found_, area, scale);
    paintSelection(painter, area, scale);
    painter.restore();
}

void SchematicView::paintDensity(QPainter &painter, QPointF origin, QSize size, double scale) {
    const int width = std::max(1, (size.width() + densityCell - 1) / densityCell);
    const int height = std::max(1, (size.height() + densityCell - 1) / densityCell);
    std::vector<std::uint32_t> counts(static_cast<std::size_t>(width) * height);
    const double cellsPerUnit = scale / densityCell;
    const Coord top = clampCoord(std::floor(origin.y()));
    const Coord bottom = clampCoord(std::ceil(origin.y() + size.height() / scale));
    const auto [firstColumn, endColumn] =
        columnsIn(*drawing_, clampCoord(std::floor(origin.x())),
                  clampCoord(std::ceil(origin.x() + size.width() / scale)));
    const auto columns = drawing_->columns();
    // A million elements pass here for the whole of a large drawing: the cell of a coordinate
    // is found without floor() (a library call), the same as clamping its floor.
    const double left = origin.x();
    const double upper = origin.y();
    auto cell = [cellsPerUnit](double offset, int last) {
        const double at = offset * cellsPerUnit;
        return at <= 0 ? 0 : at >= last ? last : static_cast<int>(at);
    };
    for (std::size_t c = firstColumn; c < endColumn; ++c) {
        const auto [first, end] = drawing_->elementsOfColumnBetween(columns[c], top, bottom);
        for (std::uint32_t e = first; e < end; ++e) {
            const Rect box = drawing_->element(layout::ElementIndex(e)).box;
            const int x0 = cell(box.x - left, width - 1);
            const int x1 = std::max(x0, cell(box.right() - left, width - 1));
            const int y0 = cell(box.y - upper, height - 1);
            const int y1 = std::max(y0, cell(box.bottom() - upper, height - 1));
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                    ++counts[static_cast<std::size_t>(y) * width + x];
        }
    }
    painter.drawImage(QRect(0, 0, width * densityCell, height * densityCell),
                      densityImage(counts, width, height));
}

std::size_t SchematicView::paintBoxes(QPainter &painter,
                                      std::span<const layout::ElementIndex> elements,
                                      double scale) {
    std::vector<QRectF> gates;
    std::vector<QRectF> ports;
    gates.reserve(elements.size());
    for (const std::uint32_t e : elements) {
        const auto element = drawing_->element(layout::ElementIndex(e));
        (element.kind == Drawing::ElementKind::Gate ? gates : ports).push_back(rectOf(element.box));
    }
    painter.setPen(scale * geometry::bodyWidth >= 8 ? QPen(ink, 0) : QPen(Qt::NoPen));
    painter.setBrush(gateFill.darker(115));
    painter.drawRects(gates.data(), static_cast<int>(gates.size()));
    painter.setBrush(portFill.darker(115));
    painter.drawRects(ports.data(), static_cast<int>(ports.size()));
    return elements.size();
}

void SchematicView::paintSymbol(QPainter &painter, const Drawing::Element &element) {
    const QRectF box = rectOf(element.box);
    const auto &netlist = drawing_->netlist();
    if (element.bubble) {
        painter.setBrush(paper);
        painter.drawEllipse(box);
        return;
    }
    if (element.kind != Drawing::ElementKind::Gate) {
        // A port: an arrow pointing into the network (inputs) or out of it (outputs).
        const double tip = std::min(box.height() / 2, box.width() / 3);
        QPainterPath arrow;
        arrow.moveTo(box.topLeft());
        arrow.lineTo(box.right() - tip, box.top());
        arrow.lineTo(box.right(), box.center().y());
        arrow.lineTo(box.right() - tip, box.bottom());
        arrow.lineTo(box.bottomLeft());
        arrow.closeSubpath();
        painter.setBrush(portFill);
        painter.drawPath(arrow);
        const auto terminal = element.kind == Drawing::ElementKind::Input
                                  ? netlist.inputTerminal(element.port())
                                  : netlist.outputTerminal(element.port());
        const std::uint32_t net = netlist.netOf(terminal);
        if (net != none)
            painter.drawText(box.adjusted(1, 0, -tip, 0), Qt::AlignCenter | Qt::TextSingleLine,
                             painter.fontMetrics().elidedText(
                                 textOf(netlist.netId(layout::NetIndex(net))), Qt::ElideRight,
                                 static_cast<int>(box.width() - tip)));
        return;
    }
    const auto symbol = drawing_->gateSymbol(element.gate());
    using layout::Symbol;
    const bool inverted = symbol == Symbol::Nand || symbol == Symbol::Nor ||
                          symbol == Symbol::Xnor || symbol == Symbol::Not;
    const double bubble = inverted ? geometry::bubble : 0;
    const QRectF body = box.adjusted(0, 0, -bubble, 0);
    const double midY = body.center().y();
    QPainterPath path;
    switch (symbol) {
    case Symbol::And:
    case Symbol::Nand: {
        const double round = std::min(body.width() / 2, body.height() / 2);
        path.moveTo(body.topLeft());
        path.lineTo(body.right() - round, body.top());
        path.arcTo(QRectF(body.right() - 2 * round, body.top(), 2 * round, body.height()), 90,
                   -180);
        path.lineTo(body.bottomLeft());
        path.closeSubpath();
        break;
    }
    case Symbol::Or:
    case Symbol::Nor:
    case Symbol::Xor:
    case Symbol::Xnor: {
        const double back = body.width() * 0.22;
        path.moveTo(body.topLeft());
        path.quadTo(body.left() + body.width() * 0.6, body.top(), body.right(), midY);
        path.quadTo(body.left() + body.width() * 0.6, body.bottom(), body.left(), body.bottom());
        path.quadTo(body.left() + back, midY, body.left(), body.top());
        path.closeSubpath();
        if (symbol == Symbol::Xor || symbol == Symbol::Xnor) {
            path.moveTo(body.left() - 2.5, body.bottom());
            path.quadTo(body.left() - 2.5 + back, midY, body.left() - 2.5, body.top());
        }
        break;
    }
    case Symbol::Not:
    case Symbol::Buf:
        path.moveTo(body.topLeft());
        path.lineTo(body.right(), midY);
        path.lineTo(body.bottomLeft());
        path.closeSubpath();
        break;
    case Symbol::Box:
        path.addRect(body);
        break;
    }
    painter.setBrush(gateFill);
    painter.drawPath(path);
    if (inverted) {
        painter.setBrush(paper);
        painter.drawEllipse(QRectF(body.right(), midY - bubble / 2, bubble, bubble));
    }
    const QString type =
        textOf(layout::boxLabel(netlist.gateType(layout::GateIndex(element.index))));
    // Centred, so that the text stays clear of an OR's curved back.
    painter.drawText(
        body.adjusted(2, 0, -2, 0), Qt::AlignCenter | Qt::TextSingleLine,
        painter.fontMetrics().elidedText(type, Qt::ElideRight, static_cast<int>(body.width() - 4)));
}

std::size_t SchematicView::paintNear(QPainter &painter,
                                     std::span<const layout::ElementIndex> elements,
                                     const Rect &area, double scale) {
    std::size_t items = 0;
    QFont font = painter.font();
    font.setPixelSize(geometry::labelSize);
    painter.setFont(font);
    const bool texts = scale * geometry::labelSize >= 5;

    // Wires, stubs and junctions of the nets in view.
    std::vector<layout::NetIndex> nets;
    drawing_->netsIn(area, nets);
    std::vector<QLineF> wires;
    std::vector<QLineF> stubs;
    std::vector<QPointF> junctions;
    struct Label {
        QPointF anchor;
        bool endsAtAnchor;
        std::uint32_t net;
    };
    std::vector<Label> labels;
    for (const std::uint32_t net : nets) {
        drawing_->geometryOfNet(layout::NetIndex(net), geometry_);
        for (const auto &segment : geometry_.wires)
            wires.emplace_back(pointOf(segment.from), pointOf(segment.to));
        for (const auto &stub : geometry_.stubs) {
            stubs.emplace_back(pointOf(stub.line.from), pointOf(stub.line.to));
            labels.push_back({pointOf(stub.label), stub.labelEndsAtAnchor, net});
        }
        for (const auto &junction : geometry_.junctions)
            junctions.push_back(pointOf(junction));
        if (wires.size() + stubs.size() + junctions.size() > maxItems)
            break;
    }
    painter.setPen(QPen(wireColour, 0.5));
    painter.drawLines(wires.data(), static_cast<int>(wires.size()));
    painter.setPen(QPen(stubColour, 0.5));
    painter.drawLines(stubs.data(), static_cast<int>(stubs.size()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(wireColour);
    for (const QPointF &junction : junctions)
        painter.drawEllipse(junction, 1.2, 1.2);
    items += wires.size() + stubs.size() + junctions.size();
    if (texts) {
        painter.setPen(stubColour);
        const QFontMetricsF metrics(font);
        for (const Label &label : labels) {
            const QString id = textOf(drawing_->netlist().netId(layout::NetIndex(label.net)));
            const double width = metrics.horizontalAdvance(id);
            const QPointF at = label.endsAtAnchor ? label.anchor - QPointF(width, 0) : label.anchor;
            painter.drawText(at, id);
        }
        items += labels.size();
    }

    // Symbols, their pins' leads and the marks of unconnected inputs.
    font.setPixelSize(4);
    painter.setFont(font);
    const auto &netlist = drawing_->netlist();
    std::vector<QLineF> leads;
    std::vector<QPointF> openPins;
    for (const std::uint32_t e : elements) {
        const auto element = drawing_->element(layout::ElementIndex(e));
        for (const layout::Terminal terminal : drawing_->terminals(layout::ElementIndex(e))) {
            const QPointF pin = pointOf(drawing_->terminalPosition(terminal));
            const bool drives = netlist.drives(terminal);
            const double edge = drives ? element.box.right() : element.box.x;
            if (!element.bubble && element.kind == Drawing::ElementKind::Gate)
                leads.emplace_back(QPointF(edge, pin.y()), pin);
            if (!drives && drawing_->pinState(terminal) == Drawing::PinState::Bare &&
                element.kind == Drawing::ElementKind::Gate)
                openPins.push_back(pin);
        }
    }
    painter.setPen(QPen(ink, 0.5));
    painter.drawLines(leads.data(), static_cast<int>(leads.size()));
    for (const std::uint32_t e : elements) {
        painter.setPen(QPen(ink, 0.6));
        paintSymbol(painter, drawing_->element(layout::ElementIndex(e)));
    }
    painter.setPen(QPen(chosenWire, 0.5));
    painter.setBrush(paper);
    for (const QPointF &pin : openPins)
        painter.drawEllipse(pin, 1.5, 1.5);
    return items + leads.size() + elements.size() + openPins.size();
}

void SchematicView::paintSelection(QPainter &painter, const Rect &area, double scale) {
    const auto &netlist = drawing_->netlist();
    std::vector<std::uint32_t> nets;
    std::vector<QRectF> chosen;
    std::vector<QRectF> readers;
    // Small boxes are widened so that a chosen gate shows at any zoom.
    const double least = 6 / scale;
    auto boxOf = [&](std::uint32_t element) {
        QRectF box = rectOf(drawing_->element(layout::ElementIndex(element)).box);
        if (box.width() < least || box.height() < least)
            box = QRectF(box.center() - QPointF(least, least) / 2, QSizeF(least, least));
        return box;
    };
    auto elementOfTerminal = [&](layout::Terminal terminal) {
        return drawing_->elementOf(terminal);
    };
    const QRectF view = rectOf(area);
    if (const std::uint32_t gate = selection_.gate(); gate != none) {
        const std::uint32_t element = drawing_->elementOfGate(layout::GateIndex(gate));
        if (element != none)
            chosen.push_back(boxOf(element));
        for (layout::Terminal pin = netlist.firstPin(layout::GateIndex(gate));
             pin < netlist.endPin(layout::GateIndex(gate)); ++pin)
            if (netlist.netOf(pin) != none)
                nets.push_back(netlist.netOf(pin));
    }
    if (const std::uint32_t net = selection_.net(); net != none) {
        nets.push_back(net);
        for (const layout::Terminal terminal : netlist.drivers(layout::NetIndex(net)))
            if (const auto element = elementOfTerminal(terminal); element != none)
                chosen.push_back(boxOf(element));
        for (const layout::Terminal terminal : netlist.readers(layout::NetIndex(net))) {
            if (readers.size() >= maxItems)
                break;
            if (const auto element = elementOfTerminal(terminal); element != none)
                if (const QRectF box = boxOf(element); box.intersects(view))
                    readers.push_back(box);
        }
    }
    std::vector<layout::Segment> segments;
    for (const std::uint32_t net : nets)
        drawing_->segmentsOfNet(layout::NetIndex(net), segments);
    std::vector<QLineF> lines;
    for (const auto &segment : segments)
        lines.emplace_back(pointOf(segment.from), pointOf(segment.to));
    painter.setPen(QPen(chosenWire, std::max(0.8, 2 / scale)));
    painter.drawLines(lines.data(), static_cast<int>(lines.size()));
    if (levelAt(scale) == Level::Near) {
        // Symbols are readable here: the chosen ones get a halo around them, drawn over
        // whatever is near, and their insides stay as they are.
        const double halo = std::max(1.0, 3 / scale);
        auto outline = [halo](std::vector<QRectF> &boxes) {
            for (QRectF &box : boxes)
                box = box.adjusted(-halo, -halo, halo, halo);
        };
        outline(readers);
        outline(chosen);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(readerFill.darker(140), std::max(0.8, 2.5 / scale)));
        painter.drawRects(readers.data(), static_cast<int>(readers.size()));
        painter.setPen(QPen(chosenWire, std::max(1.0, 3 / scale)));
        painter.drawRects(chosen.data(), static_cast<int>(chosen.size()));
        return;
    }
    painter.setPen(QPen(chosenWire, std::max(0.6, 1.5 / scale)));
    painter.setBrush(QColor(readerFill.red(), readerFill.green(), readerFill.blue(), 170));
    painter.drawRects(readers.data(), static_cast<int>(readers.size()));
    painter.setBrush(QColor(chosenFill.red(), chosenFill.green(), chosenFill.blue(), 200));
    painter.drawRects(chosen.data(), static_cast<int>(chosen.size()));
}

} // namespace quendral::view
