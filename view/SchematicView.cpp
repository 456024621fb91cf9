#include "SchematicView.h"

#include "Selection.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>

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

constexpr double maxScale = 40;
constexpr int densityCell = 2; ///< pixels per side of a density cell

QPointF pointOf(Point point) {
    return {static_cast<double>(point.x), static_cast<double>(point.y)};
}

QRectF rectOf(const Rect &rect) {
    return {static_cast<double>(rect.x), static_cast<double>(rect.y),
            static_cast<double>(rect.width), static_cast<double>(rect.height)};
}

QString textOf(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

Coord clampCoord(double value) {
    return static_cast<Coord>(std::clamp(value, -2.0e9, 2.0e9));
}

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

/// Turns counts per cell into a picture: more gates, darker.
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

} // namespace

SchematicView::SchematicView(Selection &selection, QWidget *parent)
    : QWidget(parent), selection_(selection) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 150);
    connect(&selection_, &Selection::changed, this, [this] { update(); });
}

void SchematicView::setDrawing(std::shared_ptr<const Loaded> loaded,
                               std::shared_ptr<const layout::Drawing> drawing) {
    loaded_ = std::move(loaded);
    drawing_ = std::move(drawing);
    overview_ = {};
    startOverview();
    fitted_ = false;
    fit();
    // A drawing far wider than the window would show as a thin line: it opens at its left end,
    // as high as the window, and the overview shows where that is.
    const Rect bounds = drawing_->bounds();
    const double heightScale = height() * 0.95 / std::max<Coord>(bounds.height, 1);
    if (heightScale > 8 * scale_) {
        scale_ = std::min(heightScale, nearScale * 2);
        centre_ = QPointF(bounds.x + width() / 2.0 / scale_, bounds.y + bounds.height / 2.0);
        fitted_ = false;
        clampPlace();
    }
}

SchematicView::Level SchematicView::levelAt(double scale) const noexcept {
    if (scale >= nearScale)
        return Level::Near;
    return scale >= middleScale ? Level::Middle : Level::Far;
}

SchematicView::Level SchematicView::level() const noexcept {
    return levelAt(scale_);
}

double SchematicView::fitScale() const {
    if (!drawing_)
        return 1;
    const Rect bounds = drawing_->bounds();
    const double margin = 0.95;
    const double byWidth = width() * margin / std::max<Coord>(bounds.width, 1);
    const double byHeight = height() * margin / std::max<Coord>(bounds.height, 1);
    return std::min({byWidth, byHeight, 4.0});
}

void SchematicView::fit() {
    if (!drawing_)
        return;
    const Rect bounds = drawing_->bounds();
    scale_ = fitScale();
    centre_ = rectOf(bounds).center();
    fitted_ = true;
    update();
}

void SchematicView::setPlace(double scale, QPointF centre) {
    scale_ = scale;
    centre_ = centre;
    fitted_ = false;
    clampPlace();
    update();
}

void SchematicView::clampPlace() {
    if (!drawing_)
        return;
    scale_ = std::clamp(scale_, std::min(fitScale() * 0.5, 1e-3), maxScale);
    const QRectF bounds = rectOf(drawing_->bounds());
    centre_.setX(std::clamp(centre_.x(), bounds.left(), bounds.right()));
    centre_.setY(std::clamp(centre_.y(), bounds.top(), bounds.bottom()));
}

QPointF SchematicView::toWidget(QPointF drawingPoint) const {
    return (drawingPoint - centre_) * scale_ + QPointF(width() / 2.0, height() / 2.0);
}

QPointF SchematicView::toDrawing(QPointF widgetPoint) const {
    return (widgetPoint - QPointF(width() / 2.0, height() / 2.0)) / scale_ + centre_;
}

Rect SchematicView::visibleArea() const {
    const QPointF topLeft = toDrawing(QPointF(0, 0));
    const QPointF bottomRight = toDrawing(QPointF(width(), height()));
    const Coord x = clampCoord(std::floor(topLeft.x()));
    const Coord y = clampCoord(std::floor(topLeft.y()));
    return {x, y, clampCoord(std::ceil(bottomRight.x())) - x,
            clampCoord(std::ceil(bottomRight.y())) - y};
}

void SchematicView::zoomBy(double factor, QPointF widgetPoint) {
    const QPointF fixed = toDrawing(widgetPoint);
    scale_ *= factor;
    fitted_ = false;
    clampPlace();
    // Keep the drawing point under `widgetPoint` where it was.
    centre_ = fixed - (widgetPoint - QPointF(width() / 2.0, height() / 2.0)) / scale_;
    clampPlace();
    update();
}

QPointF SchematicView::elementCentre(std::uint32_t element) const {
    return toWidget(rectOf(drawing_->element(element).box).center());
}

void SchematicView::centreOnElement(std::uint32_t element) {
    if (!drawing_ || element == none)
        return;
    if (scale_ < nearScale)
        scale_ = nearScale * 1.5;
    centre_ = rectOf(drawing_->element(element).box).center();
    fitted_ = false;
    clampPlace();
    update();
}

// Painting ----------------------------------------------------------------------------------

void SchematicView::paintEvent(QPaintEvent *) {
    QElapsedTimer timer;
    timer.start();
    QPainter painter(this);
    painter.fillRect(rect(), paper);
    if (!drawing_)
        return;
    paintArea(painter, toDrawing(QPointF(0, 0)), size(), scale_);
    paintOverview(painter);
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
    }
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
            const Rect box = drawing_->element(e).box;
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

std::size_t SchematicView::paintBoxes(QPainter &painter, std::span<const std::uint32_t> elements,
                                      double scale) {
    std::vector<QRectF> gates;
    std::vector<QRectF> ports;
    gates.reserve(elements.size());
    for (const std::uint32_t e : elements) {
        const auto element = drawing_->element(e);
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
                                  ? netlist.inputTerminal(element.index)
                                  : netlist.outputTerminal(element.index);
        const std::uint32_t net = netlist.netOf(terminal);
        if (net != none)
            painter.drawText(box.adjusted(1, 0, -tip, 0), Qt::AlignCenter | Qt::TextSingleLine,
                             painter.fontMetrics().elidedText(textOf(netlist.netId(net)),
                                                              Qt::ElideRight,
                                                              static_cast<int>(box.width() - tip)));
        return;
    }
    const auto symbol = netlist.gateSymbol(element.index);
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
    const QString type = textOf(netlist.gateType(element.index));
    // Centred, so that the text stays clear of an OR's curved back.
    painter.drawText(
        body.adjusted(2, 0, -2, 0), Qt::AlignCenter | Qt::TextSingleLine,
        painter.fontMetrics().elidedText(type, Qt::ElideRight, static_cast<int>(body.width() - 4)));
}

std::size_t SchematicView::paintNear(QPainter &painter, std::span<const std::uint32_t> elements,
                                     const Rect &area, double scale) {
    std::size_t items = 0;
    QFont font = painter.font();
    font.setPixelSize(geometry::labelSize);
    painter.setFont(font);
    const bool texts = scale * geometry::labelSize >= 5;

    // Wires, stubs and junctions of the nets in view.
    std::vector<std::uint32_t> nets;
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
        drawing_->geometryOfNet(net, geometry_);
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
            const QString id = textOf(drawing_->netlist().netId(label.net));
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
        const auto element = drawing_->element(e);
        for (const layout::Terminal terminal : drawing_->terminalsOf(e)) {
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
        paintSymbol(painter, drawing_->element(e));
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
        QRectF box = rectOf(drawing_->element(element).box);
        if (box.width() < least || box.height() < least)
            box = QRectF(box.center() - QPointF(least, least) / 2, QSizeF(least, least));
        return box;
    };
    auto elementOfTerminal = [&](layout::Terminal terminal) {
        const std::uint32_t owner = netlist.owner(terminal);
        switch (netlist.terminalKind(terminal)) {
        case layout::Netlist::TerminalKind::GatePin:
            return drawing_->elementOfGate(owner);
        case layout::Netlist::TerminalKind::Input:
            return drawing_->elementOfInput(owner);
        case layout::Netlist::TerminalKind::Output:
            return drawing_->elementOfOutput(owner);
        }
        return none;
    };
    const QRectF view = rectOf(area);
    if (const std::uint32_t gate = selection_.gate(); gate != none) {
        const std::uint32_t element = drawing_->elementOfGate(gate);
        if (element != none)
            chosen.push_back(boxOf(element));
        for (layout::Terminal pin = netlist.firstPin(gate); pin < netlist.endPin(gate); ++pin)
            if (netlist.netOf(pin) != none)
                nets.push_back(netlist.netOf(pin));
    }
    if (const std::uint32_t net = selection_.net(); net != none) {
        nets.push_back(net);
        for (const layout::Terminal terminal : netlist.drivers(net))
            if (const auto element = elementOfTerminal(terminal); element != none)
                chosen.push_back(boxOf(element));
        for (const layout::Terminal terminal : netlist.readers(net)) {
            if (readers.size() >= maxItems)
                break;
            if (const auto element = elementOfTerminal(terminal); element != none)
                if (const QRectF box = boxOf(element); box.intersects(view))
                    readers.push_back(box);
        }
    }
    std::vector<layout::Segment> segments;
    for (const std::uint32_t net : nets)
        drawing_->segmentsOfNet(net, segments);
    std::vector<QLineF> lines;
    for (const auto &segment : segments)
        lines.emplace_back(pointOf(segment.from), pointOf(segment.to));
    painter.setPen(QPen(chosenWire, std::max(0.8, 2 / scale)));
    painter.drawLines(lines.data(), static_cast<int>(lines.size()));
    painter.setPen(QPen(chosenWire, std::max(0.6, 1.5 / scale)));
    painter.setBrush(QColor(readerFill.red(), readerFill.green(), readerFill.blue(), 170));
    painter.drawRects(readers.data(), static_cast<int>(readers.size()));
    painter.setBrush(QColor(chosenFill.red(), chosenFill.green(), chosenFill.blue(), 200));
    painter.drawRects(chosen.data(), static_cast<int>(chosen.size()));
    if (levelAt(scale) == Level::Near) {
        // The chosen symbols stay readable under their highlight.
        QFont font = painter.font();
        font.setPixelSize(4);
        painter.setFont(font);
        painter.setPen(QPen(ink, 0.6));
        if (const std::uint32_t gate = selection_.gate(); gate != none)
            if (const auto element = drawing_->elementOfGate(gate); element != none)
                paintSymbol(painter, drawing_->element(element));
    }
}

// The overview -------------------------------------------------------------------------------

SchematicView::Overview SchematicView::overviewOf(const layout::Drawing &drawing) {
    constexpr int widest = 240;
    constexpr int highest = 140;
    constexpr int gap = 3;
    const Rect bounds = drawing.bounds();
    const double w = std::max<Coord>(bounds.width, 1);
    const double h = std::max<Coord>(bounds.height, 1);
    // A drawing far wider than the overview is folded into strips stacked top to bottom.
    int strips = 1;
    const double aspect = (w / h) / (static_cast<double>(widest) / highest);
    if (aspect > 4)
        strips = std::clamp(static_cast<int>(std::lround(std::sqrt(aspect))), 1, 24);
    Overview overview;
    overview.strips = strips;
    overview.stripWidth = std::ceil(w / strips);
    overview.scale =
        std::min(widest / overview.stripWidth, (highest - (strips - 1) * gap) / (strips * h));
    const int stripPixels = std::max(2, static_cast<int>(std::ceil(h * overview.scale)));
    overview.stripHeight = stripPixels + gap;
    const int width =
        std::max(2, static_cast<int>(std::ceil(overview.stripWidth * overview.scale)));
    const int height = strips * overview.stripHeight - gap;
    std::vector<std::uint32_t> counts(static_cast<std::size_t>(width) * height);
    for (const auto &column : drawing.columns())
        for (std::uint32_t e = column.firstElement; e < column.endElement; ++e) {
            const QPointF centre = rectOf(drawing.element(e).box).center();
            const QPointF point = overviewPointOf(overview, bounds, centre.x(), centre.y());
            const int x = std::clamp(static_cast<int>(point.x()), 0, width - 1);
            const int y = std::clamp(static_cast<int>(point.y()), 0, height - 1);
            ++counts[static_cast<std::size_t>(y) * width + x];
        }
    overview.image = densityImage(counts, width, height);
    return overview;
}

QPointF SchematicView::overviewPointOf(const Overview &overview, const Rect &bounds, double x,
                                       double y) {
    const double along = x - bounds.x;
    const int strip =
        std::clamp(static_cast<int>(along / overview.stripWidth), 0, overview.strips - 1);
    return {(along - strip * overview.stripWidth) * overview.scale,
            strip * overview.stripHeight + (y - bounds.y) * overview.scale};
}

void SchematicView::startOverview() {
    // A large drawing's overview passes over every element: it is made off the user-interface
    // thread, and the corner stays empty until it is ready.
    constexpr std::size_t madeAside = 20000;
    if (drawing_->elements().size() < madeAside) {
        overview_ = overviewOf(*drawing_);
        return;
    }
    auto drawing = drawing_;
    auto *watcher = new QFutureWatcher<Overview>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, drawing] {
        watcher->deleteLater();
        if (drawing != drawing_)
            return; // another drawing came meanwhile
        overview_ = watcher->result();
        update();
    });
    watcher->setFuture(QtConcurrent::run([drawing] { return overviewOf(*drawing); }));
}

void SchematicView::paintOverview(QPainter &painter) {
    const Rect bounds = drawing_->bounds();
    const Rect view = visibleArea();
    // All of it in view: nothing to show where, unless the drawing is folded there, which then
    // shows more than the thin line the whole drawing makes in the window.
    if (view.x <= bounds.x && view.y <= bounds.y && view.right() >= bounds.right() &&
        view.bottom() >= bounds.bottom() && overview_.strips == 1) {
        overview_.place = QRect();
        return;
    }
    if (overview_.image.isNull()) {
        overview_.place = QRect(); // still being made
        return;
    }
    const QSize size = overview_.image.size();
    overview_.place =
        QRect(QPoint(width() - size.width() - 10, height() - size.height() - 10), size);
    const QRect frame = overview_.place.adjusted(-3, -3, 3, 3);
    painter.setPen(QPen(QColor(120, 120, 130), 1));
    painter.setBrush(QColor(248, 248, 250, 230));
    painter.drawRect(frame);
    // The strips' backgrounds show where the drawing ends in each.
    const int stripPixels = overview_.stripHeight - 3;
    for (int strip = 0; strip < overview_.strips; ++strip) {
        const double left = strip * overview_.stripWidth;
        const double right = std::min<double>(left + overview_.stripWidth, bounds.width);
        painter.fillRect(QRectF(overview_.place.left(),
                                overview_.place.top() + strip * overview_.stripHeight,
                                (right - left) * overview_.scale, stripPixels),
                         QColor(232, 236, 244));
    }
    painter.drawImage(overview_.place.topLeft(), overview_.image);

    // Where the view is: its part in each strip it reaches.
    const double x0 = std::max<double>(view.x, bounds.x);
    const double x1 = std::min<double>(view.right(), bounds.right());
    const double y0 = std::max<double>(view.y, bounds.y);
    const double y1 = std::min<double>(view.bottom(), bounds.bottom());
    if (x0 > x1 || y0 > y1)
        return;
    painter.setPen(QPen(QColor(220, 40, 30), 1));
    painter.setBrush(Qt::NoBrush);
    const int first = static_cast<int>((x0 - bounds.x) / overview_.stripWidth);
    const int last =
        std::min(overview_.strips - 1, static_cast<int>((x1 - bounds.x) / overview_.stripWidth));
    for (int strip = std::max(0, first); strip <= last; ++strip) {
        const double stripLeft = bounds.x + strip * overview_.stripWidth;
        const double left = std::max(x0, stripLeft) - stripLeft;
        const double right = std::min(x1, stripLeft + overview_.stripWidth) - stripLeft;
        const QRectF mark(overview_.place.left() + left * overview_.scale,
                          overview_.place.top() + strip * overview_.stripHeight +
                              (y0 - bounds.y) * overview_.scale,
                          std::max(2.0, (right - left) * overview_.scale),
                          std::max(2.0, (y1 - y0) * overview_.scale));
        painter.drawRect(mark);
    }
}

bool SchematicView::overviewPlaceAt(QPoint widgetPoint, QPointF &drawingPoint) const {
    if (overview_.place.isEmpty() || !overview_.place.adjusted(-3, -3, 3, 3).contains(widgetPoint))
        return false;
    const QPoint at = widgetPoint - overview_.place.topLeft();
    const Rect bounds = drawing_->bounds();
    const int strip = std::clamp(at.y() / overview_.stripHeight, 0, overview_.strips - 1);
    drawingPoint = QPointF(bounds.x + strip * overview_.stripWidth + at.x() / overview_.scale,
                           bounds.y + (at.y() - strip * overview_.stripHeight) / overview_.scale);
    return true;
}

// Hit testing --------------------------------------------------------------------------------

SchematicView::Hit SchematicView::hitAt(QPointF widgetPoint) const {
    Hit hit;
    if (!drawing_)
        return hit;
    const QPointF at = toDrawing(widgetPoint);
    const Point point{clampCoord(std::round(at.x())), clampCoord(std::round(at.y()))};
    const Coord tolerance = std::max<Coord>(1, clampCoord(std::ceil(4 / scale_)));
    const Level level = this->level();
    if (level == Level::Near) {
        // A stub or its label: the stub's net, and the terminal it stands for.
        std::vector<std::uint32_t> nets;
        const Coord reach = geometry::labelSize * 16;
        drawing_->netsIn({point.x - reach, point.y - reach, 2 * reach, 2 * reach}, nets);
        Drawing::NetGeometry geometry;
        const QFontMetricsF metrics([] {
            QFont font;
            font.setPixelSize(geometry::labelSize);
            return font;
        }());
        for (const std::uint32_t net : nets) {
            drawing_->geometryOfNet(net, geometry);
            const double labelWidth =
                metrics.horizontalAdvance(textOf(drawing_->netlist().netId(net)));
            for (const auto &stub : geometry.stubs) {
                const QRectF line = QRectF(pointOf(stub.line.from), pointOf(stub.line.to))
                                        .normalized()
                                        .adjusted(-tolerance, -tolerance, tolerance, tolerance);
                const QPointF anchor = pointOf(stub.label);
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
    std::vector<std::uint32_t> near;
    drawing_->elementsIn({point.x - tolerance, point.y - tolerance, 2 * tolerance, 2 * tolerance},
                         near);
    double best = 0;
    for (const std::uint32_t element : near) {
        const QPointF centre = rectOf(drawing_->element(element).box).center();
        const double distance = std::hypot(centre.x() - at.x(), centre.y() - at.y());
        if (hit.element == none || distance < best) {
            hit.element = element;
            best = distance;
        }
    }
    return hit;
}

QString SchematicView::elementName(std::uint32_t element) const {
    const auto e = drawing_->element(element);
    const auto &netlist = drawing_->netlist();
    switch (e.kind) {
    case Drawing::ElementKind::Gate:
        return QStringLiteral("Hradlo %1 (%2)")
            .arg(netlist.gateNumber(e.index))
            .arg(textOf(netlist.gateType(e.index)));
    case Drawing::ElementKind::Input:
        return QStringLiteral("Vstup sítě %1")
            .arg(textOf(netlist.netId(netlist.netOf(netlist.inputTerminal(e.index)))));
    case Drawing::ElementKind::Output:
        return QStringLiteral("Výstup sítě %1")
            .arg(textOf(netlist.netId(netlist.netOf(netlist.outputTerminal(e.index)))));
    }
    return {};
}

QString SchematicView::describe(std::uint32_t element) const {
    const auto e = drawing_->element(element);
    const auto &netlist = drawing_->netlist();
    if (e.kind != Drawing::ElementKind::Gate || netlist.netCount() == 0)
        return elementName(element);
    QStringList inputs;
    QStringList outputs;
    for (layout::Terminal pin = netlist.firstPin(e.index); pin < netlist.endPin(e.index); ++pin) {
        const std::uint32_t net = netlist.netOf(pin);
        const QString id = net == none ? QStringLiteral("—") : textOf(netlist.netId(net));
        (netlist.drives(pin) ? outputs : inputs).push_back(id);
    }
    QString text = elementName(element);
    if (!inputs.isEmpty())
        text += QStringLiteral("\nVstupy: ") + inputs.join(QStringLiteral(", "));
    if (!outputs.isEmpty())
        text += QStringLiteral("\nVýstupy: ") + outputs.join(QStringLiteral(", "));
    return text;
}

// Input --------------------------------------------------------------------------------------

void SchematicView::resizeEvent(QResizeEvent *) {
    if (fitted_)
        fit();
}

void SchematicView::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !drawing_)
        return;
    pressed_ = true;
    dragging_ = false;
    pressPoint_ = event->position().toPoint();
    pressCentre_ = centre_;
    QPointF target;
    draggingOverview_ = overviewPlaceAt(pressPoint_, target);
    if (draggingOverview_)
        setPlace(scale_, target);
}

void SchematicView::mouseMoveEvent(QMouseEvent *event) {
    if (!pressed_)
        return;
    const QPoint now = event->position().toPoint();
    if (draggingOverview_) {
        QPointF target;
        if (overviewPlaceAt(now, target))
            setPlace(scale_, target);
        return;
    }
    if (!dragging_ && (now - pressPoint_).manhattanLength() < 4)
        return;
    dragging_ = true;
    setCursor(Qt::ClosedHandCursor);
    centre_ = pressCentre_ - QPointF(now - pressPoint_) / scale_;
    fitted_ = false;
    clampPlace();
    update();
}

void SchematicView::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !pressed_)
        return;
    pressed_ = false;
    unsetCursor();
    if (dragging_ || draggingOverview_)
        return;
    const Hit hit = hitAt(event->position());
    if (hit.stubTerminal != none) {
        emit stubClicked(hit.net, hit.stubTerminal, event->globalPosition().toPoint());
    } else if (hit.element != none) {
        const auto element = drawing_->element(hit.element);
        const auto &netlist = drawing_->netlist();
        if (element.kind == Drawing::ElementKind::Gate)
            emit gateClicked(element.index);
        else
            emit netClicked(netlist.netOf(element.kind == Drawing::ElementKind::Input
                                              ? netlist.inputTerminal(element.index)
                                              : netlist.outputTerminal(element.index)));
    } else if (hit.net != none) {
        emit netClicked(hit.net);
    } else {
        emit emptyClicked();
    }
}

void SchematicView::wheelEvent(QWheelEvent *event) {
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0)
        zoomBy(std::pow(1.25, steps), event->position());
    event->accept();
}

void SchematicView::keyPressEvent(QKeyEvent *event) {
    const QPointF step(width() / 8.0 / scale_, height() / 8.0 / scale_);
    const QPoint cursorAt = mapFromGlobal(QCursor::pos());
    const QPointF zoomPoint =
        rect().contains(cursorAt) ? QPointF(cursorAt) : QPointF(width() / 2.0, height() / 2.0);
    switch (event->key()) {
    case Qt::Key_Left:
        setPlace(scale_, centre_ - QPointF(step.x(), 0));
        break;
    case Qt::Key_Right:
        setPlace(scale_, centre_ + QPointF(step.x(), 0));
        break;
    case Qt::Key_Up:
        setPlace(scale_, centre_ - QPointF(0, step.y()));
        break;
    case Qt::Key_Down:
        setPlace(scale_, centre_ + QPointF(0, step.y()));
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomBy(1.25, zoomPoint);
        break;
    case Qt::Key_Minus:
        zoomBy(1 / 1.25, zoomPoint);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

bool SchematicView::event(QEvent *event) {
    if (event->type() == QEvent::ToolTip && drawing_) {
        auto *help = static_cast<QHelpEvent *>(event);
        const Hit hit = hitAt(help->pos());
        if (hit.element != none)
            QToolTip::showText(help->globalPos(), describe(hit.element), this);
        else if (hit.net != none)
            QToolTip::showText(
                help->globalPos(),
                QStringLiteral("Síť %1").arg(textOf(drawing_->netlist().netId(hit.net))), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

} // namespace quendral::view
