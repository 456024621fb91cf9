#pragma once

#include <quendral/layout/Drawing.h>

#include <QImage>
#include <QPointF>
#include <QWidget>

#include <memory>

namespace quendral::view {

/// The overview in the bottom-right corner of a drawing's view: where the gates are, as a
/// density picture, and where the view is. A drawing far wider than the overview is folded into
/// strips stacked top to bottom, so that it still shows something. Clicking or dragging in it
/// chooses the place to show.
class Overview final : public QWidget {
    Q_OBJECT
public:
    explicit Overview(QWidget *parent);

    /// Shows `drawing`; a large one's picture is made off the user-interface thread, and the
    /// overview stays hidden until it is ready.
    void setDrawing(std::shared_ptr<const layout::Drawing> drawing);
    /// Follows the part of the drawing in view: hidden while all of it is in view (unless the
    /// drawing is folded here, which then shows more than the thin line it makes in the view).
    void showArea(const layout::Rect &view);
    /// Into how many strips the drawing is folded.
    int strips() const noexcept { return picture_.strips; }

signals:
    /// The user clicked or dragged at `drawingPoint`.
    void placeChosen(QPointF drawingPoint);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    struct Picture {
        QImage image;
        int strips = 1;
        double stripWidth = 0; ///< drawing units per strip
        double scale = 0;      ///< pixels per unit
        int stripHeight = 0;   ///< pixels, with the gap below
    };
    /// The margin between the frame and the picture, and between the frame and the corner.
    static constexpr int frameMargin = 3;
    static constexpr int cornerGap = 10;

    static Picture pictureOf(const layout::Drawing &drawing);
    static QPointF pointOf(const Picture &picture, const layout::Rect &bounds, double x, double y);
    void follow();
    void chooseAt(QPoint widgetPoint);

    std::shared_ptr<const layout::Drawing> drawing_;
    Picture picture_;
    layout::Rect view_{};
};

} // namespace quendral::view
