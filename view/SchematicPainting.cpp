/*
 * Paints a frame of a drawing, from the paper up to the legend. paintEvent() hands the widget's
 * view to paintArea(), which picks a level of detail, looks up the elements in view into found_,
 * and falls back to a density picture when there are too many. The layers then go on in a fixed
 * order: density, boxes or symbols, the explaining chain, problem marks, and the selection on top.
 * Density is painted in the painter's pixels, while the layers over it are painted in drawing
 * units under a scaled and translated painter. The members found_, foundMarks_ and geometry_ are
 * scratch space, and the lastFrame members record what was painted.
 */
#include "SchematicView.h"

#include "Density.h"
#include "DrawingPoints.h"
#include "Overview.h"
#include "Selection.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace quendral::view {

using layout::Coord;
using layout::Drawing;
using layout::none;
using layout::Point;
using layout::Rect;
namespace geometry = layout::geometry;

namespace {

/// The drawing's own colours and pens, as layout/ defines them for every surface.
QColor colourOf(layout::Colour colour) {
    return QColor(colour.red, colour.green, colour.blue);
}
// The width counts in drawing units: under the scaled painter of paintArea() such a pen grows and
// shrinks with the zoom.
QPen penOf(const layout::Pen &pen) {
    return QPen(colourOf(pen.colour), pen.width);
}
const QColor paper = colourOf(layout::look::paper);
const QColor ink = colourOf(layout::look::ink);
const QColor gateFill = colourOf(layout::look::gateFill);
const QColor portFill = colourOf(layout::look::portFill);
const QColor wireColour = colourOf(layout::look::wire.colour);
const QColor stubColour = colourOf(layout::look::stub.colour);

/// Lines and dots are painted in buckets: one per simulated value (indexed by layout::NetValue),
/// and one for the drawing's own colours.
constexpr std::size_t buckets = 4;
// One past the last simulated value, and so past the end of valueColours too: code that walks the
// buckets must test for `plain` before it takes a colour from that array.
constexpr std::size_t plain = 3;
const std::array<QColor, 3> valueColours{colourOf(layout::look::value0),
                                         colourOf(layout::look::value1),
                                         colourOf(layout::look::valueUnknown)};

/// An outline of layout/ as a painter path, moved by `offset`.
QPainterPath pathOf(const std::vector<layout::PathStep> &steps, QPointF offset = {}) {
    using Kind = layout::PathStep::Kind;
    QPainterPath path;
    for (const layout::PathStep &step : steps) {
        const QPointF to = QPointF(step.to.x, step.to.y) + offset;
        switch (step.kind) {
        case Kind::Move:
            path.moveTo(to);
            break;
        // The current position already holds the offset, so only the coordinate that changes is
        // taken from `to`.
        case Kind::Horizontal:
            path.lineTo(to.x(), path.currentPosition().y());
            break;
        case Kind::Vertical:
            path.lineTo(path.currentPosition().x(), to.y());
            break;
        case Kind::Line:
            path.lineTo(to);
            break;
        case Kind::Quad:
            path.quadTo(QPointF(step.via.x, step.via.y) + offset, to);
            break;
        case Kind::Arc: { // the clockwise half of an ellipse from the top to the bottom
            const QPointF from = path.currentPosition();
            const double rx = step.via.x, ry = step.via.y;
            // Qt's angles start at three o'clock and run anticlockwise, so 90 is the top and -180
            // sweeps down the right side. The rectangle hangs below `from`, so the arc starts
            // exactly there: from (10, 0) with radii 5 and 8 it passes (15, 8) and ends at (10,
            // 16). The step's own `to` plays no part.
            path.arcTo(QRectF(from.x() - rx, from.y(), 2 * rx, 2 * ry), 90, -180);
            break;
        }
        case Kind::Close:
            path.closeSubpath();
            break;
        }
    }
    return path;
}

const QColor densityColour(40, 60, 120);
const QColor chosenFill(255, 196, 110);
const QColor chosenWire(220, 40, 30);
const QColor readerFill(150, 210, 255);
/// The chain that explains a value: Okabe–Ito's bluish green, apart from the value colours.
const QColor whyColour(0x00, 0x9E, 0x73, 150);

constexpr int densityCell = 2; ///< pixels per side of a density cell

} // namespace

// One pixel per count, row by row: unless it is empty, `counts` must hold width * height entries.
// Cells with no element stay transparent, so the paper shows through, and no counts or only zeros
// give a wholly transparent image.
QImage densityImage(const std::vector<std::uint32_t> &counts, int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const std::uint32_t most = counts.empty() ? 0 : *std::ranges::max_element(counts);
    if (most == 0)
        return image;
    // A logarithmic scale keeps sparse cells visible beside crowded ones. With a highest count of
    // 1000, a count of 1 has a share of 0.10 and alpha 88, 31 has 0.50 and alpha 162, and 1000 has
    // alpha 255. The highest count is at least 1 here, so the divisor is never zero.
    const double logMost = std::log1p(static_cast<double>(most));
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const std::uint32_t count = counts[static_cast<std::size_t>(y) * width + x];
            if (count == 0)
                continue;
            const double share = std::log1p(static_cast<double>(count)) / logMost;
            const int alpha = 70 + static_cast<int>(185 * share);
            // The image's format stores colours already multiplied by their alpha; a plain qRgba()
            // value would come out too bright.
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
        // A frame without a drawing leaves lastFrameMs_ as it was and does not emit painted().
        return;
    }
    // The drawing point under the widget's top left corner becomes the origin. paintArea()
    // restores the painter, so the legend after it is again placed in widget pixels.
    paintArea(painter, toDrawing(QPointF(0, 0)), size(), scale_);
    if (values_ != nullptr)
        paintLegend(painter);
    lastFrameMs_ = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    // Static, so the line is written once per process, whatever the number of views; it is flushed
    // at once so that a process reading the stream sees it without delay.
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
    // Rounded outwards to whole units, with one more for the fraction cut off the origin. With an
    // origin of 10.7 and 100 pixels at scale 2, the view ends at 60.7; the area runs from 10 for
    // 50 + 1 units, to 61. Without the extra unit it would end at 60 and miss what starts in the
    // last strip.
    const Rect area{clampCoord(std::floor(origin.x())), clampCoord(std::floor(origin.y())),
                    clampCoord(std::ceil(size.width() / scale)) + 1,
                    clampCoord(std::ceil(size.height() / scale)) + 1};
    // A first guess: the branches below may change the level, so the later steps test
    // lastFrameLevel_ and not `level`.
    lastFrameLevel_ = level;
    lastFrameItems_ = 0;
    // At the far level nothing is looked up and the list stays empty, since the density picture
    // walks the drawing's columns itself.
    found_.clear();
    if (level != Level::Far)
        drawing_->elementsIn(area, found_);
    // The count can overrule the zoom: 5001 elements in view are painted as density even at the
    // near level. The picture then counts as a single item.
    if (level == Level::Far || found_.size() > maxItems) {
        paintDensity(painter, origin, size, scale);
        lastFrameLevel_ = Level::Far;
        lastFrameItems_ = 1;
    } else if (level == Level::Middle && drawing_->elements().size() <= fewElements)
        lastFrameLevel_ = Level::Near; // few enough to show the symbols and their wires
    // From here on the painter works in drawing units. The scale must be set before the
    // translation, so that a point p lands at (p - origin) * scale: with scale 2 and origin 10, x
    // = 15 lands on pixel 10. The density picture is already painted, since it needs the
    // untransformed painter.
    painter.save();
    painter.scale(scale, scale);
    painter.translate(-origin);
    if (lastFrameLevel_ == Level::Middle)
        lastFrameItems_ = paintBoxes(painter, found_, scale);
    else if (lastFrameLevel_ == Level::Near)
        lastFrameItems_ = paintNear(painter, found_, area, scale);
    // Needs the elements in found_, so it is left out where density took their place.
    if (values_ != nullptr && !values_->why.empty() && lastFrameLevel_ != Level::Far)
        paintWhy(painter, area, scale);
    // Adds to lastFrameItems_, and so has to follow the branches that assign it.
    if (lastFrameLevel_ != Level::Far)
        paintProblemMarks(painter, area, scale);
    // Runs at the far level too, so that a chosen gate or net can be seen over the density
    // picture.
    paintSelection(painter, area, scale);
    painter.restore();
}

bool SchematicView::marksProblems() const noexcept {
    // Compares the objects, not their contents: the view shows the whole network exactly when it
    // holds the very drawing that loaded_ holds.
    return loaded_ && drawing_.get() == loaded_->drawing.get();
}

double SchematicView::markEnlargement(double scale) noexcept {
    constexpr double leastPixels = 5;
    // The result is never below 1, so marks are enlarged but not shrunk. A mark that would be 2
    // pixels at this scale gets the factor 2.5, and one of 5 pixels or more gets 1. The scale must
    // be above zero.
    return std::max(1.0, leastPixels / (layout::look::problemMarkSize * scale));
}

void SchematicView::paintProblemMarks(QPainter &painter, const Rect &area, double scale) {
    if (!marksProblems())
        return;
    const double enlarged = markEnlargement(scale);
    // A mark placed just outside the view can still reach into it, so the search area is widened
    // on all sides by the enlarged size of a mark.
    const Coord reach = clampCoord(std::ceil(layout::look::problemMarkSize * enlarged));
    foundMarks_.clear();
    loaded_->problems.marksIn(
        {area.x - reach, area.y - reach, area.width + 2 * reach, area.height + 2 * reach}, maxItems,
        foundMarks_);
    // The shape is made and enlarged once, about the mark's own point at (0, 0), and then only
    // moved for each mark. Enlarging it after the move would shift the marks away from their
    // places.
    const QPainterPath shape =
        QTransform::fromScale(enlarged, enlarged).map(pathOf(layout::problemMarkShape({0, 0})));
    QPen outline = penOf(layout::look::problemMarkOutline);
    // The path is enlarged and not the painter, so the outline's width has to be enlarged
    // separately.
    outline.setWidthF(outline.widthF() * enlarged);
    painter.setPen(outline);
    const QBrush error(colourOf(layout::look::errorMark));
    const QBrush warning(colourOf(layout::look::warningMark));
    for (const ProblemMark &mark : foundMarks_) {
        const bool isError = loaded_->problems[mark.problem].severity == Problem::Severity::Error;
        painter.setBrush(isError ? error : warning);
        painter.drawPath(shape.translated(pointOf(mark.at)));
        if (mark.problem == chosenProblem_) {
            // The outline pen is set once before the loop, so the ring's pen must not leak to the
            // marks that follow.
            painter.save();
            painter.setBrush(Qt::NoBrush);
            // 2 / scale units are 2 pixels on the screen. Closer in, the least width of 0.8 units
            // takes over: at scale 5 the ring is 4 pixels wide.
            painter.setPen(QPen(chosenWire, std::max(0.8, 2 / scale)));
            const double ring = (layout::look::problemMarkSize + 1.5) * enlarged;
            painter.drawEllipse(pointOf(mark.at), ring, ring);
            painter.restore();
        }
    }
    lastFrameItems_ += foundMarks_.size();
}

void SchematicView::paintDensity(QPainter &painter, QPointF origin, QSize size, double scale) {
    // Rounded up, so that the last odd pixel gets a cell too: 801 pixels need 401 cells. At least
    // one cell remains even for an empty size, which keeps `width - 1` a valid last column.
    const int width = std::max(1, (size.width() + densityCell - 1) / densityCell);
    const int height = std::max(1, (size.height() + densityCell - 1) / densityCell);
    std::vector<std::uint32_t> counts(static_cast<std::size_t>(width) * height);
    // At scale 0.125 this is 0.0625, so a cell covers 16 units; the examples below use this.
    const double cellsPerUnit = scale / densityCell;
    const Coord top = clampCoord(std::floor(origin.y()));
    const Coord bottom = clampCoord(std::ceil(origin.y() + size.height() / scale));
    const auto [firstColumn, endColumn] = drawing_->columnsBetween(
        clampCoord(std::floor(origin.x())),
        clampCoord(std::ceil(origin.x() + size.width() / scale)), Drawing::ColumnReach::Elements);
    const auto columns = drawing_->columns();
    // A million elements pass here for the whole of a large drawing: the cell of a coordinate
    // is found without floor() (a library call), the same as clamping its floor.
    const double left = origin.x();
    const double upper = origin.y();
    // Both comparisons come before the cast, so the cast sees only values between 0 and `last`.
    // There cutting off the fraction equals floor(), and a distant coordinate cannot overflow the
    // int.
    auto cell = [cellsPerUnit](double offset, int last) {
        const double at = offset * cellsPerUnit;
        return at <= 0 ? 0 : at >= last ? last : static_cast<int>(at);
    };
    // The least coordinate whose cell is `row` or a later one (row > 0), as cell() finds them.
    auto firstCoordOfRow = [cellsPerUnit, upper](int row) {
        // With the view's top at 5 and 16 units per cell, row 3 starts at 5 + 48 = 53. The
        // division may round differently from the multiplication in cell(), so this is only an
        // estimate; the two loops move it until it agrees with cell() exactly. Without them an
        // element on the border of two rows could be counted in the wrong one.
        auto y = static_cast<std::int64_t>(std::ceil(upper + row / cellsPerUnit));
        while ((static_cast<double>(y - 1) - upper) * cellsPerUnit >= row)
            --y;
        while ((static_cast<double>(y) - upper) * cellsPerUnit < row)
            ++y;
        return y;
    };
    for (std::size_t c = firstColumn; c < endColumn; ++c) {
        // A half-open range of consecutive element indices. When it is empty, `first` is not an
        // element of this part of the column and must not be read.
        const auto [first, end] = drawing_->elementsOfColumnBetween(columns[c], top, bottom);
        if (first == end)
            continue;
        // The elements of a column share their left and right edges.
        const Rect columnBox = drawing_->element(first).box;
        const int x0 = cell(columnBox.x - left, width - 1);
        const int x1 = std::max(x0, cell(columnBox.right() - left, width - 1));
        // They come by their tops, and at this level hundreds share a row of cells: a row is
        // found again only for an element that starts or ends below the row before.
        int row = 0;
        // The lowest possible value makes the first element of each column look up its row. The
        // cached row is right for later elements only because their tops never go back up.
        std::int64_t nextRowTop = std::numeric_limits<std::int64_t>::min();
        for (std::uint32_t e = first; e < end; ++e) {
            const Rect box = drawing_->element(layout::ElementIndex(e)).box;
            if (box.y >= nextRowTop) {
                row = cell(box.y - upper, height - 1);
                // Below the last row there is nothing to move to: the highest value keeps `row`
                // there for the rest of the column, as clamping would.
                nextRowTop = row == height - 1 ? std::numeric_limits<std::int64_t>::max()
                                               : firstCoordOfRow(row + 1);
            }
            const int y0 = row;
            // With the view's top at 0, a box from 20 to 30 lies in row 1, whose next row starts
            // at 32, so it ends in row 1 without another lookup. A box from 28 to 40 also starts
            // in row 1, but ends in cell(40), row 2.
            const int y1 = box.bottom() < nextRowTop
                               ? y0
                               : std::max(y0, cell(box.bottom() - upper, height - 1));
            // Each cell the box touches counts it once, so a tall or wide element adds to several
            // cells.
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                    ++counts[static_cast<std::size_t>(y) * width + x];
        }
    }
    // Stretches each cell to its square of pixels. The rectangle starts at the painter's (0, 0)
    // and may overhang an odd size by one pixel.
    painter.drawImage(QRect(0, 0, width * densityCell, height * densityCell),
                      densityImage(counts, width, height));
}

std::size_t SchematicView::paintBoxes(QPainter &painter,
                                      std::span<const layout::ElementIndex> elements,
                                      double scale) {
    if (values_ != nullptr)
        return paintValueBoxes(painter, elements, scale);
    std::vector<QRectF> gates;
    std::vector<QRectF> ports;
    // Only the gates get room in advance, for the case that all elements are gates; the list of
    // ports grows as needed.
    gates.reserve(elements.size());
    for (const std::uint32_t e : elements) {
        const auto element = drawing_->element(layout::ElementIndex(e));
        (element.kind == Drawing::ElementKind::Gate ? gates : ports).push_back(rectOf(element.box));
    }
    // Outlines appear only where a gate's body is at least 8 pixels wide; on smaller boxes they
    // would hide the fill. A pen of width 0 stays one pixel wide at any zoom.
    painter.setPen(scale * geometry::bodyWidth >= 8 ? QPen(ink, 0) : QPen(Qt::NoPen));
    painter.setBrush(gateFill.darker(115));
    // Drawn in one call per colour, so the brush changes once and not for each box. The caller has
    // kept the elements within maxItems, so the count fits an int.
    painter.drawRects(gates.data(), static_cast<int>(gates.size()));
    painter.setBrush(portFill.darker(115));
    painter.drawRects(ports.data(), static_cast<int>(ports.size()));
    return elements.size();
}

layout::NetIndex SchematicView::firstOutputNet(const Drawing::Element &element) const {
    const auto &netlist = drawing_->netlist();
    switch (element.kind) {
    case Drawing::ElementKind::Gate:
        // The first driving pin decides, in the order of the netlist's pins. If it has no net the
        // result is none, even when a later output has one; a gate without a driving pin gives
        // none too.
        for (const layout::Terminal pin : netlist.pins(element.gate()))
            if (netlist.drives(pin))
                return netlist.netOf(pin);
        return layout::NetIndex::nothing();
    case Drawing::ElementKind::Input:
        return netlist.netOf(netlist.inputTerminal(element.port()));
    case Drawing::ElementKind::Output:
        return netlist.netOf(netlist.outputTerminal(element.port()));
    }
    return layout::NetIndex::nothing();
}

std::size_t SchematicView::paintValueBoxes(QPainter &painter,
                                           std::span<const layout::ElementIndex> elements,
                                           double scale) {
    // Too small for wires: each box shows the value its element drives (an output port, the
    // value it reads).
    std::array<std::vector<QRectF>, buckets> boxes;
    for (const layout::ElementIndex e : elements) {
        const auto element = drawing_->element(e);
        const layout::NetIndex net = firstOutputNet(element);
        // An element without a net has no value to show and goes to the plain bucket, which gets
        // the gates' own fill below.
        boxes[net.isNone() ? plain : bucketOf(net)].push_back(rectOf(element.box));
    }
    painter.setPen(scale * geometry::bodyWidth >= 8 ? QPen(ink, 0) : QPen(Qt::NoPen));
    for (std::size_t b = 0; b < buckets; ++b) {
        painter.setBrush(b == plain ? gateFill.darker(115) : valueColours[b]);
        painter.drawRects(boxes[b].data(), static_cast<int>(boxes[b].size()));
    }
    return elements.size();
}

void SchematicView::paintSymbol(QPainter &painter, const Drawing::Element &element) {
    const QRectF box = rectOf(element.box);
    const auto &netlist = drawing_->netlist();
    // Tested before the kind, so an element drawn as a bubble gets neither a type text nor a gate
    // number.
    if (element.bubble) {
        painter.setPen(penOf(layout::look::body));
        painter.setBrush(gateFill);
        painter.drawEllipse(box);
        return;
    }
    if (element.kind != Drawing::ElementKind::Gate) {
        const bool input = element.kind == Drawing::ElementKind::Input;
        // A port's outline is made from its place in the drawing, so it is painted without a
        // translation; the cached outlines of gates start at (0, 0) and need one.
        const layout::SymbolShape tag = layout::portShape(input, element.box.x, element.box.y,
                                                          element.box.width, element.box.height);
        painter.setPen(penOf(layout::look::body));
        painter.setBrush(portFill);
        painter.drawPath(pathOf(tag.body));
        painter.setPen(penOf(layout::look::lead));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(pathOf(tag.leads));
        const auto terminal =
            input ? netlist.inputTerminal(element.port()) : netlist.outputTerminal(element.port());
        // A port without a net still gets its tag, but no text in it.
        if (const layout::NetIndex net = netlist.netOf(terminal); !net.isNone())
            paintTypeText(painter, textOf(layout::portTagText(netlist.netId(net))),
                          QPointF(tag.typeAt.x, tag.typeAt.y), layout::look::typeSize);
        return;
    }
    const layout::GateIndex gate = element.gate();
    const SymbolPaths &paths = symbolPaths(gate, element.box.height);
    painter.save();
    painter.translate(box.topLeft());
    painter.setPen(penOf(layout::look::lead));
    painter.setBrush(Qt::NoBrush);
    // The order is what makes the picture: the filled body covers the ends of the leads, the back
    // lines are stroked over it without a fill, and the bubbles lie on top with a fill that hides
    // the lines beneath.
    painter.drawPath(paths.leads);
    painter.setPen(penOf(layout::look::body));
    painter.setBrush(gateFill);
    painter.drawPath(paths.body);
    painter.setPen(penOf(layout::look::lead));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(paths.back);
    painter.setPen(penOf(layout::look::body));
    painter.setBrush(gateFill);
    for (const QPointF &centre : paths.bubbles)
        painter.drawEllipse(centre, geometry::bubble / 2.0, geometry::bubble / 2.0);
    if (paths.showsType)
        paintTypeText(painter, textOf(layout::gateBoxText(netlist.gateType(gate))), paths.typeAt,
                      layout::look::typeSize);
    // The number below is placed by the box's corner in the drawing, so the symbol's translation
    // has to be undone first. The number's font and pen stay set in the painter when the method
    // returns.
    painter.restore();
    // The gate's number above its top left corner, as the SVG writes it.
    QFont font = painter.font();
    font.setPixelSize(static_cast<int>(layout::look::gateNumberSize));
    painter.setFont(font);
    painter.setPen(colourOf(layout::look::gateNumber));
    painter.drawText(QPointF(box.left(), box.top() - 1), QString::number(netlist.gateNumber(gate)));
}

void SchematicView::paintTypeText(QPainter &painter, const QString &text, QPointF anchor,
                                  double size) {
    // Fonts take whole pixels; a size such as 4.5 units is drawn twice as large at half scale.
    constexpr double fine = 2;
    painter.save();
    painter.translate(anchor);
    painter.scale(1 / fine, 1 / fine);
    QFont font = painter.font();
    // Qt takes only pixel sizes above zero, hence the least size of 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size * fine))));
    painter.setFont(font);
    painter.setPen(ink);
    // Measured in the enlarged font and used under the halved scale, so the width needs no
    // conversion.
    const double width = QFontMetricsF(font).horizontalAdvance(text);
    painter.drawText(QPointF(-width / 2, 0), text); // centred on its anchor
    painter.restore();
}

const SchematicView::SymbolPaths &SchematicView::symbolPaths(layout::GateIndex gate, Coord height) {
    const auto &netlist = drawing_->netlist();
    const layout::Symbol symbol = drawing_->gateSymbol(gate);
    // The first gate met with a key provides the outline for each later gate with the same key.
    // Whatever moves the pins within a symbol must therefore be part of the key, or gates would be
    // drawn with leads that miss their pins.
    const SymbolKey key{static_cast<std::uint32_t>(symbol), netlist.gateInputCount(gate),
                        netlist.gateOutputCount(gate), static_cast<std::uint32_t>(height)};
    if (const auto known = symbolPaths_.find(key); known != symbolPaths_.end())
        return known->second;
    std::vector<layout::PinPlace> pins;
    // Pin heights are taken relative to the gate's top, so that the outline fits a gate anywhere
    // in the drawing.
    const Coord top = drawing_->element(drawing_->elementOfGate(gate)).box.y;
    for (const layout::Terminal t : netlist.pins(gate))
        pins.push_back({drawing_->terminalPosition(t).y - top, netlist.drives(t)});
    const layout::SymbolShape shape = layout::symbolShape(symbol, height, pins);
    SymbolPaths paths{pathOf(shape.leads), pathOf(shape.body),
                      pathOf(shape.back),  {},
                      shape.showsType,     QPointF(shape.typeAt.x, shape.typeAt.y)};
    for (const layout::Point &centre : shape.bubbles)
        paths.bubbles.emplace_back(centre.x, centre.y);
    // Adding entries to an unordered_map does not move those already there, so the returned
    // reference survives later calls.
    return symbolPaths_.emplace(key, std::move(paths)).first->second;
}

std::size_t SchematicView::paintNear(QPainter &painter,
                                     std::span<const layout::ElementIndex> elements,
                                     const Rect &area, double scale) {
    std::size_t items = 0;
    QFont font = painter.font();
    font.setPixelSize(geometry::labelSize);
    painter.setFont(font);
    // Net labels are left out where they would be under 5 pixels tall; the stubs themselves are
    // still painted.
    const bool texts = scale * geometry::labelSize >= 5;

    // Wires, stubs and junctions of the nets in view, in the drawing's colours or by value.
    std::vector<layout::NetIndex> nets;
    drawing_->netsIn(area, nets);
    struct Bucket {
        std::vector<QLineF> wires, stubs;
        std::vector<QPointF> junctions, pins;
    };
    std::array<Bucket, buckets> painted;
    std::size_t lines = 0;
    struct Label {
        QPointF anchor;
        bool endsAtAnchor;
        std::uint32_t net;
    };
    std::vector<Label> labels;
    for (const std::uint32_t net : nets) {
        // geometry_ is filled again for the next net, so its lines are copied into the bucket of
        // this net's value.
        drawing_->geometryOfNet(layout::NetIndex(net), geometry_);
        Bucket &bucket = painted[bucketOf(layout::NetIndex(net))];
        for (const auto &segment : geometry_.wires)
            bucket.wires.emplace_back(pointOf(segment.from), pointOf(segment.to));
        for (const auto &stub : geometry_.stubs) {
            bucket.stubs.emplace_back(pointOf(stub.line.from), pointOf(stub.line.to));
            labels.push_back({pointOf(stub.label), stub.labelEndsAtAnchor, net});
        }
        for (const auto &junction : geometry_.junctions)
            bucket.junctions.push_back(pointOf(junction));
        lines += geometry_.wires.size() + geometry_.stubs.size() + geometry_.junctions.size();
        // Tested after a whole net, so no net is painted in part: 4990 lines and then a net of 40
        // make 5030 and end the loop. The nets after it get no lines in this frame.
        if (lines > maxItems)
            break;
    }
    // Painting bucket by bucket needs one pen or brush per kind of line and value. Without
    // simulated values everything is in the plain bucket and the others are empty.
    for (std::size_t b = 0; b < buckets; ++b) {
        Bucket &bucket = painted[b];
        painter.setPen(QPen(b == plain ? wireColour : valueColours[b], layout::look::wire.width));
        painter.drawLines(bucket.wires.data(), static_cast<int>(bucket.wires.size()));
        painter.setPen(QPen(b == plain ? stubColour : valueColours[b], layout::look::stub.width));
        painter.drawLines(bucket.stubs.data(), static_cast<int>(bucket.stubs.size()));
        painter.setPen(Qt::NoPen);
        painter.setBrush(b == plain ? colourOf(layout::look::junction) : valueColours[b]);
        for (const QPointF &junction : bucket.junctions)
            painter.drawEllipse(junction, geometry::junctionRadius, geometry::junctionRadius);
    }
    items += lines;
    // Labels come before the symbols because paintSymbol() leaves its own font in the painter;
    // afterwards they would no longer match `metrics`.
    if (texts) {
        const QFontMetricsF metrics(font);
        for (const Label &label : labels) {
            const std::size_t b = bucketOf(layout::NetIndex(label.net));
            painter.setPen(b == plain ? stubColour : valueColours[b]);
            const QString id = textOf(drawing_->netlist().netId(layout::NetIndex(label.net)));
            const double width = metrics.horizontalAdvance(id);
            // Text is drawn rightwards from its start, so a label that ends at its anchor is moved
            // left by its width: with an anchor at 100 and a width of 30 it starts at 70.
            const QPointF at = label.endsAtAnchor ? label.anchor - QPointF(width, 0) : label.anchor;
            painter.drawText(at, id);
        }
        items += labels.size();
    }

    // Symbols with their leads, then the pins: a dot, or a ring where a pin has no net.
    std::vector<QPointF> openPins;
    std::size_t pinCount = 0;
    const auto &netlist = drawing_->netlist();
    for (const layout::ElementIndex e : elements) {
        paintSymbol(painter, drawing_->element(e));
        for (const layout::Terminal terminal : drawing_->terminals(e)) {
            const layout::NetIndex net = netlist.netOf(terminal);
            const QPointF at = pointOf(drawing_->terminalPosition(terminal));
            // Pins are only collected here and drawn after the last symbol, so that no symbol
            // covers a neighbour's pins. They go by their own nets, also where the loop over the
            // nets ended early.
            if (net.isNone())
                openPins.push_back(at);
            else
                painted[bucketOf(net)].pins.push_back(at);
        }
    }
    painter.setPen(Qt::NoPen);
    for (std::size_t b = 0; b < buckets; ++b) {
        painter.setBrush(b == plain ? colourOf(layout::look::pin) : valueColours[b]);
        for (const QPointF &pin : painted[b].pins)
            painter.drawEllipse(pin, geometry::pinRadius, geometry::pinRadius);
        pinCount += painted[b].pins.size();
    }
    painter.setPen(penOf(layout::look::openPin));
    // The ring is filled with the paper's colour, which hides the end of the lead inside it and
    // sets it apart from a connected pin's dot.
    painter.setBrush(paper);
    for (const QPointF &pin : openPins)
        painter.drawEllipse(pin, geometry::pinRadius + 1, geometry::pinRadius + 1);
    return items + pinCount + elements.size() + openPins.size();
}

std::size_t SchematicView::bucketOf(layout::NetIndex net) const noexcept {
    // The value's number is used directly as the index, so the order of layout::NetValue must
    // match valueColours and stay below `plain`.
    return values_ != nullptr ? static_cast<std::size_t>(values_->net(net)) : plain;
}

void SchematicView::paintWhy(QPainter &painter, const Rect &area, double scale) {
    // Only what of the chain is in view (a chain may hold much of a large network); the pane
    // lists all of it.
    std::vector<layout::NetIndex> nets;
    drawing_->netsIn(area, nets);
    std::vector<layout::Segment> segments;
    for (const layout::NetIndex net : nets)
        if (values_->explains(net))
            drawing_->segmentsOfNet(net, segments);
    std::vector<QRectF> gates;
    // found_ still holds the elements paintArea() looked up for this frame; the method depends on
    // that call having come first.
    for (const layout::ElementIndex e : found_) {
        const auto element = drawing_->element(e);
        if (element.kind == Drawing::ElementKind::Gate && values_->explainsGate(element.gate()))
            gates.push_back(rectOf(element.box));
    }
    std::vector<QLineF> lines;
    lines.reserve(segments.size());
    for (const auto &segment : segments)
        lines.emplace_back(pointOf(segment.from), pointOf(segment.to));
    // At least 6 pixels wide on the screen, and at least 1.5 units closer in. The colour is
    // translucent, so the wires underneath keep their value colours visible.
    const double width = std::max(1.5, 6 / scale);
    painter.setPen(QPen(whyColour, width, Qt::SolidLine, Qt::RoundCap));
    painter.drawLines(lines.data(), static_cast<int>(lines.size()));
    painter.setPen(QPen(whyColour, width / 2));
    painter.setBrush(Qt::NoBrush);
    // The frame is moved out so that its line stays clear of the gate: with a width of 4 units the
    // box grows by 2, and a pen of 2 units covers the strip from 1 to 3 units outside it.
    const double halo = width / 2;
    for (QRectF &box : gates)
        box.adjust(-halo, -halo, halo, halo);
    painter.drawRects(gates.data(), static_cast<int>(gates.size()));
}

void SchematicView::paintLegend(QPainter &painter) const {
    // In the order of valueColours, since the loop below uses one index for both.
    const std::array<QString, 3> names{tr("0"), tr("1"), tr("X (neznámá)")};
    const QFontMetrics metrics(font());
    const int line = metrics.height() + 4;
    int width = 0;
    for (const QString &name : names)
        width = std::max(width, metrics.horizontalAdvance(name));
    // Across, 8 pixels of margin, a sample line of 20, a gap of 6, the text, and 6 more make up
    // the 40. With a font 16 pixels high a row takes 20 and the frame 68, and the middle of the
    // second row lies at 8 + 4 + 20 + 10 = 42.
    const QRect frame(8, 8, width + 40, 3 * line + 8);
    painter.save();
    painter.setFont(font());
    painter.setPen(QColor(160, 160, 160));
    painter.setBrush(QColor(255, 255, 255, 230));
    painter.drawRect(frame);
    for (int i = 0; i < 3; ++i) {
        const int y = frame.top() + 4 + i * line + line / 2;
        painter.setPen(QPen(valueColours[static_cast<std::size_t>(i)], 4));
        painter.drawLine(frame.left() + 8, y, frame.left() + 28, y);
        painter.setPen(ink);
        // The text is placed by its baseline, about half the ascent below the row's middle, so
        // that it looks centred on the sample line.
        painter.drawText(QPoint(frame.left() + 34, y + metrics.ascent() / 2 - 1),
                         names[static_cast<std::size_t>(i)]);
    }
    painter.restore();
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
        // One short side is enough to replace the box by a square about the same centre: at scale
        // 0.1 the least side is 60 units, so a box of 40 by 24 becomes 60 by 60.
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
        // The drawing may hold no element for the chosen gate; its nets are still gathered below.
        if (element != none)
            chosen.push_back(boxOf(element));
        // Takes in the nets of inputs and outputs alike. A net on two pins enters the list twice,
        // which only repeats the same opaque lines.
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
            // A net may have a great many readers. Only those in view are kept, so the limit
            // counts boxes that show and not readers elsewhere.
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
    // Goes by the zoom alone, not by lastFrameLevel_: a small drawing that shows its symbols at
    // the middle level gets the filled boxes further down.
    if (levelAt(scale) == Level::Near) {
        // Symbols are readable here: the chosen ones get a halo around them, drawn over
        // whatever is near, and their insides stay as they are.
        const double halo = std::max(1.0, 3 / scale);
        auto outline = [halo](std::vector<QRectF> &boxes) {
            for (QRectF &box : boxes)
                box = box.adjusted(-halo, -halo, halo, halo);
        };
        // Readers are drawn first, so a gate that both drives and reads the net ends up with the
        // chosen colour on top.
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
    // The fills are translucent so that the boxes or the density underneath still show through,
    // and the chosen boxes come last to lie over the readers.
    painter.setBrush(QColor(readerFill.red(), readerFill.green(), readerFill.blue(), 170));
    painter.drawRects(readers.data(), static_cast<int>(readers.size()));
    painter.setBrush(QColor(chosenFill.red(), chosenFill.green(), chosenFill.blue(), 200));
    painter.drawRects(chosen.data(), static_cast<int>(chosen.size()));
}

} // namespace quendral::view
