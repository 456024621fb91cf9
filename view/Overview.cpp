/*
 * Draws a small density picture of a whole drawing and marks on it the part in view. `setDrawing`
 * has the picture made, at once or on another thread, and `showArea` records the view; both end in
 * `follow`, which alone decides whether the widget shows and where it sits. Painting and clicking
 * use the same `Picture` geometry in opposite directions, from drawing units to pixels and back.
 * Both need a finished picture, which holds because the widget stays hidden without one.
 */
#include "Overview.h"

#include "Aside.h"
#include "Density.h"
#include "DrawingPoints.h"

#include <QFutureWatcher>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quendral::view {

using layout::Coord;
using layout::Rect;

Overview::Overview(QWidget *parent) : QWidget(parent) {
    // Qt then does not clear the background before painting, so `paintEvent` has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::PointingHandCursor);
    // An explicit `hide()` keeps the widget from appearing together with its parent; `follow`
    // shows it once there is a picture.
    hide();
}

// Uses nothing but its argument, so it can run on another thread. Example: 24000 by 560 units have
// an aspect of 25 against the 240 by 140 box, which gives 5 strips of 4800 units. The scale is the
// smaller of 240 / 4800 and (140 - 12) / 2800, about 0.0457. Each strip is then 26 pixels high, or
// 29 with its gap, and the image is 220 by 142: rounding up may pass the box by a few pixels.
Overview::Picture Overview::pictureOf(const layout::Drawing &drawing) {
    constexpr int widest = 240;
    constexpr int highest = 140;
    constexpr int gap = 3;
    const Rect bounds = drawing.bounds();
    const double w = std::max<Coord>(bounds.width, 1);
    const double h = std::max<Coord>(bounds.height, 1);
    // A drawing far wider than the overview is folded into strips stacked top to bottom.
    int strips = 1;
    const double aspect = (w / h) / (static_cast<double>(widest) / highest);
    // The root spreads the excess over both directions, as n strips make the drawing n times
    // narrower and n times higher. At the limit of 24 strips the gaps take 69 of the 140 pixels;
    // many more strips would leave no height for the drawing.
    if (aspect > 4)
        strips = std::clamp(static_cast<int>(std::lround(std::sqrt(aspect))), 1, 24);
    Picture picture;
    picture.strips = strips;
    picture.stripWidth = std::ceil(w / strips);
    picture.scale =
        std::min(widest / picture.stripWidth, (highest - (strips - 1) * gap) / (strips * h));
    const int stripPixels = std::max(2, static_cast<int>(std::ceil(h * picture.scale)));
    picture.stripHeight = stripPixels + gap;
    const int width = std::max(2, static_cast<int>(std::ceil(picture.stripWidth * picture.scale)));
    const int height = strips * picture.stripHeight - gap;
    std::vector<std::uint32_t> counts(static_cast<std::size_t>(width) * height);
    for (const auto &column : drawing.columns())
        for (std::uint32_t e = column.firstElement; e < column.endElement; ++e) {
            const QPointF centre = rectOf(drawing.element(layout::ElementIndex(e)).box).center();
            const QPointF point = pointOf(picture, bounds, centre.x(), centre.y());
            // A centre on the far edge, or rounding, could give an index one past the image, so
            // both coordinates are clamped before they index `counts`.
            const int x = std::clamp(static_cast<int>(point.x()), 0, width - 1);
            const int y = std::clamp(static_cast<int>(point.y()), 0, height - 1);
            ++counts[static_cast<std::size_t>(y) * width + x];
        }
    picture.image = densityImage(counts, width, height);
    return picture;
}

// Maps drawing units to image pixels, without the frame margin. With strips of 4800 units, x =
// 10000 from the left edge falls in strip 2, 400 units from that strip's start. The clamp keeps
// the right edge in the last strip.
QPointF Overview::pointOf(const Picture &picture, const Rect &bounds, double x, double y) {
    const double along = x - bounds.x;
    const int strip =
        std::clamp(static_cast<int>(along / picture.stripWidth), 0, picture.strips - 1);
    return {(along - strip * picture.stripWidth) * picture.scale,
            strip * picture.stripHeight + (y - bounds.y) * picture.scale};
}

// `drawing` must not be null. The old picture is dropped first, so it is never shown with the new
// drawing's bounds.
void Overview::setDrawing(std::shared_ptr<const layout::Drawing> drawing) {
    drawing_ = std::move(drawing);
    picture_ = {};
    // A large drawing's overview passes over every element: it is made off the user-interface
    // thread, and the corner stays empty until it is ready.
    constexpr std::size_t madeAside = 20000;
    if (drawing_->elements().size() < madeAside) {
        picture_ = pictureOf(*drawing_);
        follow();
        return;
    }
    follow();
    // The copy of the pointer keeps the drawing alive while the other thread reads it, and lets
    // the finished handler tell whether it is still the current one.
    auto shown = drawing_;
    auto *watcher = new QFutureWatcher<Picture>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, shown] {
        takeOver();
        watcher->deleteLater();
        if (shown != drawing_)
            return; // another drawing came meanwhile
        picture_ = watcher->result();
        follow();
    });
    watcher->setFuture(runAside([shown] { return pictureOf(*shown); }));
}

void Overview::showArea(const layout::Rect &view) {
    view_ = view;
    follow();
}

void Overview::follow() {
    if (!drawing_ || picture_.image.isNull() || parentWidget() == nullptr) {
        hide(); // nothing shown, or still being made
        return;
    }
    const Rect bounds = drawing_->bounds();
    // A folded drawing stays on show even when all of it is in view.
    if (view_.x <= bounds.x && view_.y <= bounds.y && view_.right() >= bounds.right() &&
        view_.bottom() >= bounds.bottom() && picture_.strips == 1) {
        hide();
        return;
    }
    const QSize size = picture_.image.size() + QSize(2 * frameMargin + 1, 2 * frameMargin + 1);
    const QSize room = parentWidget()->size();
    // The widget's edge ends 10 - 3 = 7 pixels from the parent's right and bottom edges. The place
    // is worked out only here, so after the parent is resized it is right again at the next
    // `showArea` or `setDrawing`.
    setGeometry(QRect(QPoint(room.width() - size.width() - cornerGap + frameMargin,
                             room.height() - size.height() - cornerGap + frameMargin),
                      size));
    show();
    update();
}

void Overview::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const Rect bounds = drawing_->bounds();
    const QRect place(QPoint(frameMargin, frameMargin), picture_.image.size());
    painter.fillRect(rect(), QColor(248, 248, 250));
    painter.setPen(QPen(QColor(120, 120, 130), 1));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height, hence the -1.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    // The strips' backgrounds show where the drawing ends in each.
    const int stripPixels = picture_.stripHeight - 3;
    for (int strip = 0; strip < picture_.strips; ++strip) {
        const double left = strip * picture_.stripWidth;
        // `stripWidth` is rounded up, so the last strip may hold less than a full width.
        const double right = std::min<double>(left + picture_.stripWidth, bounds.width);
        painter.fillRect(QRectF(place.left(), place.top() + strip * picture_.stripHeight,
                                (right - left) * picture_.scale, stripPixels),
                         QColor(232, 236, 244));
    }
    painter.drawImage(place.topLeft(), picture_.image);

    // Where the view is: its part in each strip it reaches.
    const double x0 = std::max<double>(view_.x, bounds.x);
    const double x1 = std::min<double>(view_.right(), bounds.right());
    const double y0 = std::max<double>(view_.y, bounds.y);
    const double y1 = std::min<double>(view_.bottom(), bounds.bottom());
    if (x0 > x1 || y0 > y1)
        return;
    painter.setPen(QPen(QColor(220, 40, 30), 1));
    const int first = static_cast<int>((x0 - bounds.x) / picture_.stripWidth);
    const int last =
        std::min(picture_.strips - 1, static_cast<int>((x1 - bounds.x) / picture_.stripWidth));
    // A view from x = 4000 to 10000 over strips of 4800 units gets three marks: 4000 to 4800 in
    // strip 0, all of strip 1, and the first 400 units of strip 2. A mark is at least 2 pixels
    // each way, so a tiny view can still be seen.
    for (int strip = std::max(0, first); strip <= last; ++strip) {
        const double stripLeft = bounds.x + strip * picture_.stripWidth;
        const double left = std::max(x0, stripLeft) - stripLeft;
        const double right = std::min(x1, stripLeft + picture_.stripWidth) - stripLeft;
        const QRectF mark(place.left() + left * picture_.scale,
                          place.top() + strip * picture_.stripHeight +
                              (y0 - bounds.y) * picture_.scale,
                          std::max(2.0, (right - left) * picture_.scale),
                          std::max(2.0, (y1 - y0) * picture_.scale));
        painter.drawRect(mark);
    }
}

// The inverse of `pointOf`. A drag can leave the widget, so the strip is clamped, but the point
// itself is not and may lie outside the drawing. A click in the gap counts for the strip above it.
void Overview::chooseAt(QPoint widgetPoint) {
    const QPoint at = widgetPoint - QPoint(frameMargin, frameMargin);
    const Rect bounds = drawing_->bounds();
    const int strip = std::clamp(at.y() / picture_.stripHeight, 0, picture_.strips - 1);
    emit placeChosen(QPointF(bounds.x + strip * picture_.stripWidth + at.x() / picture_.scale,
                             bounds.y + (at.y() - strip * picture_.stripHeight) / picture_.scale));
}

void Overview::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        chooseAt(event->position().toPoint());
}

void Overview::mouseMoveEvent(QMouseEvent *event) {
    // For a move event `button()` is always `NoButton`; the held buttons are in `buttons()`.
    if (event->buttons() & Qt::LeftButton)
        chooseAt(event->position().toPoint());
}

} // namespace quendral::view
