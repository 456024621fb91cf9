/*
 * Keeps the zoom and position of a view onto a drawing, and turns mouse, wheel and key input into
 * moves of that view or into signals. The place is held in scale_ (pixels per drawing unit) and
 * centre_ (the drawing point at the widget's middle), from which toWidget() and toDrawing()
 * convert as each other's inverse. A pan or zoom sets these, clears fitted_, runs clampPlace() and
 * ends in placeChanged(), which updates the overview, repaints and emits placeMoved(). fit() sets
 * fitted_ instead, and a later resize then fits again. Clicks and tooltips both ask hitAt() what
 * lies under the pointer.
 */
#include "SchematicView.h"

#include "DrawingPoints.h"
#include "Overview.h"
#include "Selection.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace quendral::view {

using layout::Coord;
using layout::Drawing;
using layout::none;
using layout::Point;
using layout::Rect;
namespace geometry = layout::geometry;

namespace {

constexpr double maxScale = 40;
/// A fit leaves this part of the window's width or height around the drawing.
constexpr double fitMargin = 0.95;
/// A fit enlarges a small drawing at most this much.
constexpr double maxFitScale = 4;

/// The run of columns [first, end) that fits in `span` drawing units and holds the most
/// elements, found in one pass with two ends moving right.
SchematicView::FittedColumns densestColumns(const layout::Drawing &drawing, double span) {
    const auto columns = drawing.columns();
    // An end still at 0 on return means that no column holds an element; fit() tests for this.
    SchematicView::FittedColumns best{0, 0, columns.size()};
    std::size_t bestCount = 0;
    std::size_t count = 0;
    std::size_t first = 0;
    for (std::size_t end = 0; end < columns.size(); ++end) {
        count += columns[end].endElement - columns[end].firstElement;
        // Drops columns from the left until the run fits; first < end keeps a single column even
        // when it is wider than span. With span 10 and columns 0-4, 5-9 and 10-14 holding 3, 1 and
        // 5 elements, the third makes the run 14 wide, so the first goes and the last two win with
        // 6.
        while (first < end && columns[end].right - columns[first].x > span) {
            count -= columns[first].endElement - columns[first].firstElement;
            ++first;
        }
        // The strict comparison keeps the leftmost of equally full runs.
        if (count > bestCount) {
            bestCount = count;
            best.first = first;
            best.end = end + 1;
        }
    }
    return best;
}

} // namespace

// The selection is held by reference, so it must outlive the view.
SchematicView::SchematicView(Selection &selection, QWidget *parent)
    : QWidget(parent), selection_(selection) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // Qt no longer clears the background before a paint, so paintEvent() has to cover the whole
    // widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 150);
    connect(&selection_, &Selection::changed, this, [this] { update(); });
    overview_ = new Overview(this);
    connect(overview_, &Overview::placeChosen, this,
            [this](QPointF drawingPoint) { setPlace(scale_, drawingPoint); });
}

void SchematicView::setChosenProblem(std::uint32_t problem) {
    if (problem == chosenProblem_)
        return;
    chosenProblem_ = problem;
    update();
}

void SchematicView::setDrawing(std::shared_ptr<const Loaded> loaded,
                               std::shared_ptr<const layout::Drawing> drawing) {
    // The cache key holds a symbol number and sizes but not the drawing, so paths left from the
    // previous drawing could be matched by the new one.
    symbolPaths_.clear();
    // Must come before loaded_ is replaced below. Another drawing of the same network, such as a
    // cone's, keeps its simulated values.
    if (loaded != loaded_)
        values_ = nullptr; // another network's
    chosenProblem_ = none;
    loaded_ = std::move(loaded);
    drawing_ = std::move(drawing);
    overview_->setDrawing(drawing_);
    fitted_ = false;
    fit();
    // A drawing far wider than the window would show as a thin line: it opens at its left end,
    // as high as the window, and the overview shows where that is.
    const Rect bounds = drawing_->bounds();
    const double heightScale = height() * 0.95 / std::max<Coord>(bounds.height, 1);
    // Where fit() already chose the height's scale, this is passed over unless its cap of 4 held
    // the scale far down. A drawing of one wide column gets here: with a fitted scale of 0.1 and a
    // heightScale of 2, 2 > 0.8 and the scale becomes 2.
    if (heightScale > 8 * scale_) {
        scale_ = std::min(heightScale, nearScale * 2);
        // Half a window right of the left edge, in units of the new scale: 1000 pixels at scale 2
        // give 250 units.
        centre_ = QPointF(bounds.x + width() / 2.0 / scale_, bounds.y + bounds.height / 2.0);
        // A resize then keeps this place instead of fitting again.
        fitted_ = false;
        clampPlace();
    }
    placeChanged();
}

void SchematicView::setValues(std::shared_ptr<const SimulatedValues> values) {
    values_ = std::move(values);
    update();
}

void SchematicView::placeChanged() {
    overview_->showArea(visibleArea());
    update();
    emit placeMoved();
}

// Both limits are inclusive: 1.5 is already Near and 0.15 already Middle.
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
    // The floor of 1 avoids dividing by zero for a drawing without extent. A 1000 by 800 window
    // and a 2000 by 500 drawing give 0.475 by width and 1.52 by height, so 0.475 is used.
    const double byWidth = width() * fitMargin / std::max<Coord>(bounds.width, 1);
    const double byHeight = height() * fitMargin / std::max<Coord>(bounds.height, 1);
    return std::min({byWidth, byHeight, maxFitScale});
}

void SchematicView::fit() {
    if (!drawing_)
        return;
    const Rect bounds = drawing_->bounds();
    scale_ = fitScale();
    centre_ = rectOf(bounds).center();
    const auto columns = drawing_->columns();
    fittedColumns_ = {0, columns.size(), columns.size()};
    const double byHeight =
        std::min(height() * fitMargin / std::max<Coord>(bounds.height, 1), maxFitScale);
    // For a 38000 by 380 drawing in a 1000 by 800 window the width gives 0.025 and the height 2;
    // as 2 > 0.2, the view takes scale 2 and looks for the fullest 475 units of columns. Only the
    // centre's x changes then.
    if (columns.size() > 1 && byHeight > scale_ * thinLineRatio) {
        scale_ = byHeight;
        fittedColumns_ = densestColumns(*drawing_, width() * fitMargin / scale_);
        // Also ensures that end is at least 1, which the index end - 1 below relies on.
        if (fittedColumns_.end == 0) // no column holds an element
            fittedColumns_ = {0, columns.size(), columns.size()};
        const double left = columns[fittedColumns_.first].x;
        const double right = columns[fittedColumns_.end - 1].right;
        centre_.setX((left + right) / 2);
    }
    fitted_ = true;
    placeChanged();
}

void SchematicView::setPlace(double scale, QPointF centre) {
    scale_ = scale;
    centre_ = centre;
    fitted_ = false;
    clampPlace();
    placeChanged();
}

void SchematicView::clampPlace() {
    if (!drawing_)
        return;
    // The lower limit is 0.001, or half the fit scale for drawings so large that this is smaller:
    // a fit of 0.0004 allows 0.0002. As a fit never exceeds 4, the lower limit stays below
    // maxScale, as std::clamp requires.
    scale_ = std::clamp(scale_, std::min(fitScale() * 0.5, 1e-3), maxScale);
    const QRectF bounds = rectOf(drawing_->bounds());
    centre_.setX(std::clamp(centre_.x(), bounds.left(), bounds.right()));
    centre_.setY(std::clamp(centre_.y(), bounds.top(), bounds.bottom()));
}

QPointF SchematicView::toWidget(QPointF drawingPoint) const {
    // At scale 2 with centre (100, 50) in a 1000 by 800 window, drawing point (110, 50) lands at
    // (520, 400).
    return (drawingPoint - centre_) * scale_ + QPointF(width() / 2.0, height() / 2.0);
}

QPointF SchematicView::toDrawing(QPointF widgetPoint) const {
    return (widgetPoint - QPointF(width() / 2.0, height() / 2.0)) / scale_ + centre_;
}

Rect SchematicView::visibleArea() const {
    const QPointF topLeft = toDrawing(QPointF(0, 0));
    const QPointF bottomRight = toDrawing(QPointF(width(), height()));
    // Rounds outwards so that partly visible units count: 10.4 to 20.2 becomes x 10 and width 11.
    const Coord x = clampCoord(std::floor(topLeft.x()));
    const Coord y = clampCoord(std::floor(topLeft.y()));
    return {x, y, clampCoord(std::ceil(bottomRight.x())) - x,
            clampCoord(std::ceil(bottomRight.y())) - y};
}

void SchematicView::zoomBy(double factor, QPointF widgetPoint) {
    // Has to be read before the scale changes.
    const QPointF fixed = toDrawing(widgetPoint);
    scale_ *= factor;
    fitted_ = false;
    // Limits the scale first, because the centre below must be worked out with the scale really
    // used.
    clampPlace();
    // Keep the drawing point under `widgetPoint` where it was.
    centre_ = fixed - (widgetPoint - QPointF(width() / 2.0, height() / 2.0)) / scale_;
    // The new centre may lie outside the drawing; pulling it back then takes precedence over
    // holding the point under the cursor.
    clampPlace();
    placeChanged();
}

// Needs a drawing that contains the element; unlike centreOnElement(), it does not check for one.
QPointF SchematicView::elementCentre(std::uint32_t element) const {
    return toWidget(rectOf(drawing_->element(layout::ElementIndex(element)).box).center());
}

void SchematicView::centreOnElement(std::uint32_t element) {
    if (!drawing_ || element == none)
        return;
    if (scale_ < nearScale)
        scale_ = nearScale * 1.5;
    centre_ = rectOf(drawing_->element(layout::ElementIndex(element)).box).center();
    fitted_ = false;
    clampPlace();
    placeChanged();
}

// Input --------------------------------------------------------------------------------------

void SchematicView::resizeEvent(QResizeEvent *) {
    // Even when scale and centre stay as they are, a new size changes the visible area, so the
    // overview must be told.
    if (fitted_)
        fit();
    else
        placeChanged();
}

void SchematicView::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !drawing_)
        return;
    pressed_ = true;
    dragging_ = false;
    pressPoint_ = event->position().toPoint();
    pressCentre_ = centre_;
}

void SchematicView::mouseMoveEvent(QMouseEvent *event) {
    if (!pressed_)
        return;
    const QPoint now = event->position().toPoint();
    // A move of (2, 1) pixels still counts as a click, while (2, 2) starts a drag. Once started, a
    // drag goes on even back near the press point.
    if (!dragging_ && (now - pressPoint_).manhattanLength() < 4)
        return;
    dragging_ = true;
    setCursor(Qt::ClosedHandCursor);
    // Worked out from the press rather than the last move, so clamping at an edge does not add up.
    // Dragging 30 pixels right at scale 2 moves the centre 15 units left.
    centre_ = pressCentre_ - QPointF(now - pressPoint_) / scale_;
    fitted_ = false;
    clampPlace();
    placeChanged();
}

void SchematicView::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !pressed_)
        return;
    pressed_ = false;
    unsetCursor();
    // The end of a drag must not also count as a click.
    if (dragging_)
        return;
    const Hit hit = hitAt(event->position());
    // The order decides what wins where several are hit: problem mark, stub, element, then bare
    // net.
    if (hit.problem != none) {
        emit problemClicked(hit.problem);
    } else if (hit.stubTerminal != none) {
        emit stubClicked(hit.net, hit.stubTerminal, event->globalPosition().toPoint());
    } else if (hit.element != none) {
        const auto element = drawing_->element(layout::ElementIndex(hit.element));
        const auto &netlist = drawing_->netlist();
        // Deliberately no else after this: an input goes on to emit netClicked() for its net as
        // well.
        if (element.kind == Drawing::ElementKind::Input)
            emit inputClicked(element.port());
        if (element.kind == Drawing::ElementKind::Gate)
            emit gateClicked(element.index);
        else
            emit netClicked(
                netlist.netOf(element.kind == Drawing::ElementKind::Input
                                  ? netlist.inputTerminal(layout::PortIndex(element.port()))
                                  : netlist.outputTerminal(layout::PortIndex(element.port()))));
    } else if (hit.net != none) {
        emit netClicked(hit.net);
    } else {
        emit emptyClicked();
    }
}

void SchematicView::wheelEvent(QWheelEvent *event) {
    // A usual wheel notch is 120; finer devices send parts of it, and the power makes two half
    // steps zoom exactly as much as one whole.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0)
        zoomBy(std::pow(1.25, steps), event->position());
    event->accept();
}

void SchematicView::keyPressEvent(QKeyEvent *event) {
    // An eighth of the window at any zoom, turned into drawing units.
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
    if (event->type() == QEvent::ShortcutOverride) {
        // The window's + and − zoom at the middle; here they zoom at the cursor.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Plus || key == Qt::Key_Equal || key == Qt::Key_Minus) {
            // The keypad's own flag is dropped so that its + and − count too; Shift is allowed
            // because many layouts need it for +. With Ctrl or Alt the key is left to the
            // shortcuts.
            const auto modifiers =
                static_cast<QKeyEvent *>(event)->modifiers() & ~Qt::KeypadModifier;
            if (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier) {
                // Accepting the override makes Qt deliver the key to keyPressEvent() instead of
                // triggering the shortcut.
                event->accept();
                return true;
            }
        }
    }
    if (event->type() == QEvent::ToolTip && drawing_) {
        auto *help = static_cast<QHelpEvent *>(event);
        const Hit hit = hitAt(help->pos());
        if (hit.element != none)
            QToolTip::showText(help->globalPos(), describe(hit.element), this);
        else if (hit.net != none)
            QToolTip::showText(
                help->globalPos(),
                tr("Síť %1").arg(textOf(drawing_->netlist().netId(layout::NetIndex(hit.net)))),
                this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

} // namespace quendral::view
