#pragma once

#include "Loaded.h"
#include "Simulation.h"

#include <quendral/layout/Drawing.h>

#include <QPainterPath>
#include <QPointF>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace quendral::view {

class Overview;
class Selection;

/// A drawing of a network (or of a cone of one), painted straight from the layout model: only
/// what lies in the view is looked up (the drawing's binary searches), and never more than a few
/// thousand items are painted in a frame. Three levels of detail, by zoom:
/// - far: where the gates are, as a density picture;
/// - middle: the gates' boxes;
/// - near: symbols with their type texts, wires, stubs with their labels, junctions, bubbles.
/// Dragging and the arrow keys pan, the wheel and + / − zoom (at the cursor), and an overview in
/// the bottom-right corner shows where the view is; a drawing much wider than tall is folded
/// into strips there so that it still shows something.
class SchematicView final : public QWidget {
    Q_OBJECT
public:
    enum class Level { Far, Middle, Near };

    /// Pixels per drawing unit from which the middle and the near level are painted.
    static constexpr double middleScale = 0.15;
    static constexpr double nearScale = 1.5;
    /// At most this many items (symbols, boxes, wires, labels) are painted in a frame; a middle
    /// view holding more gates is painted as density.
    static constexpr std::size_t maxItems = 5000;
    /// A drawing of at most this many elements is painted with its symbols and wires at the
    /// middle level too, so that a small network fitted to the window shows how it connects.
    static constexpr std::size_t fewElements = 1000;
    /// A whole drawing whose fit to the width is this many times smaller than its fit to the
    /// height is a thin line when fitted: fit() shows its densest part instead.
    static constexpr double thinLineRatio = 8;

    /// The columns a fit shows: all of them, or the densest part of a drawing too wide to be
    /// fitted whole ([first, end) of count).
    struct FittedColumns {
        std::size_t first = 0;
        std::size_t end = 0;
        std::size_t count = 0;
        bool whole() const noexcept { return first == 0 && end == count; }
    };

    SchematicView(Selection &selection, QWidget *parent = nullptr);

    /// Shows `drawing` of `loaded` (the whole network's or a cone's), fitted to the window.
    void setDrawing(std::shared_ptr<const Loaded> loaded,
                    std::shared_ptr<const layout::Drawing> drawing);
    const layout::Drawing *drawing() const noexcept { return drawing_.get(); }
    const std::shared_ptr<const layout::Drawing> &sharedDrawing() const noexcept {
        return drawing_;
    }
    const std::shared_ptr<const Loaded> &loaded() const noexcept { return loaded_; }

    /// Paints simulated values (none: the drawing's own colours): wires, stubs, junctions and
    /// pins at the near level, the boxes by their first output at the middle level, a legend,
    /// and the chain that explains the chosen net's value.
    void setValues(std::shared_ptr<const SimulatedValues> values);
    const std::shared_ptr<const SimulatedValues> &values() const noexcept { return values_; }

    Level level() const noexcept;
    double scale() const noexcept { return scale_; }
    QPointF centre() const noexcept { return centre_; }
    /// Sets the zoom (pixels per unit) and the drawing point at the widget's centre.
    void setPlace(double scale, QPointF centre);
    /// The part of the drawing in view, in drawing units.
    layout::Rect visibleArea() const;

    /// Fits the whole drawing to the window, or where that would show a thin line, the densest
    /// part of its columns at the height of the window.
    void fit();
    /// What the last fit showed, while the view is still as fitted.
    std::optional<FittedColumns> fittedColumns() const noexcept {
        return fitted_ ? std::optional(fittedColumns_) : std::nullopt;
    }
    void zoomBy(double factor, QPointF widgetPoint);
    /// Centres the drawing on an element, zoomed in to the near level if it was further out.
    void centreOnElement(std::uint32_t element);

    QPointF toWidget(QPointF drawingPoint) const;
    QPointF toDrawing(QPointF widgetPoint) const;
    /// The widget point of an element's centre.
    QPointF elementCentre(std::uint32_t element) const;

    /// What lies under a widget point, as a click sees it at the current level.
    struct Hit {
        std::uint32_t element = netlist::none;
        std::uint32_t net = netlist::none;
        layout::Terminal stubTerminal = layout::Terminal::nothing(); ///< of a clicked stub
        std::uint32_t problem = netlist::none; ///< the problem whose mark was clicked
    };
    Hit hitAt(QPointF widgetPoint) const;

    /// Shows the mark of `problem` (a row of the network's problems) as the chosen one; none:
    /// no mark is chosen.
    void setChosenProblem(std::uint32_t problem);
    std::uint32_t chosenProblem() const noexcept { return chosenProblem_; }
    /// Whether problems' marks are painted: in the whole network's drawing, not in a cone's.
    bool marksProblems() const noexcept;

    /// The tooltip text of an element: number, type and pins' nets.
    QString describe(std::uint32_t element) const;

    /// Figures of the last frame (tests and benchmarks).
    std::size_t lastFrameItems() const noexcept { return lastFrameItems_; }
    Level lastFrameLevel() const noexcept { return lastFrameLevel_; }
    double lastFrameMilliseconds() const noexcept { return lastFrameMs_; }

    /// Paints the drawing into `painter` as a frame does: `origin` (drawing units) at the
    /// painter's (0, 0), `size` pixels of it, at `scale` pixels per unit; with the selection.
    void paintArea(QPainter &painter, QPointF origin, QSize size, double scale);
    /// The legend of the value colours, in the top left corner of `painter`'s device.
    void paintLegend(QPainter &painter) const;

signals:
    void gateClicked(std::uint32_t gate);
    void netClicked(std::uint32_t net);
    void stubClicked(std::uint32_t net, layout::Terminal terminal, QPoint globalPosition);
    void emptyClicked();
    /// A network input's tag was clicked (netClicked() follows for its net).
    void inputClicked(layout::PortIndex input);
    /// The mark of a problem (a row of the network's problems) was clicked.
    void problemClicked(std::uint32_t problem);
    /// The zoom or the place changed.
    void placeMoved();
    /// A frame was painted (for the first-picture figure of the benchmark).
    void painted();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    double fitScale() const;
    void clampPlace();
    Level levelAt(double scale) const noexcept;
    void paintDensity(QPainter &painter, QPointF origin, QSize size, double scale);
    std::size_t paintBoxes(QPainter &painter, std::span<const layout::ElementIndex> elements,
                           double scale);
    std::size_t paintNear(QPainter &painter, std::span<const layout::ElementIndex> elements,
                          const layout::Rect &area, double scale);
    std::size_t paintValueBoxes(QPainter &painter, std::span<const layout::ElementIndex> elements,
                                double scale);
    /// The net a gate's first output drives, an input drives, or an output reads.
    layout::NetIndex firstOutputNet(const layout::Drawing::Element &element) const;
    void paintSymbol(QPainter &painter, const layout::Drawing::Element &element);
    static void paintTypeText(QPainter &painter, const QString &text, QPointF anchor, double size);
    /// A gate symbol's outlines as painter paths, made once per kind of symbol.
    struct SymbolPaths {
        QPainterPath leads, body, back;
        std::vector<QPointF> bubbles;
        bool showsType = false;
        QPointF typeAt;
    };
    struct SymbolKey {
        std::uint32_t symbol, inputs, outputs, height;
        bool operator==(const SymbolKey &) const = default;
    };
    struct SymbolKeyHash {
        std::size_t operator()(const SymbolKey &k) const noexcept {
            return (((std::size_t{k.symbol} * 1000003 + k.inputs) * 1000003 + k.outputs) *
                    1000003) ^
                   k.height;
        }
    };
    const SymbolPaths &symbolPaths(layout::GateIndex gate, layout::Coord height);
    std::unordered_map<SymbolKey, SymbolPaths, SymbolKeyHash> symbolPaths_;
    void paintSelection(QPainter &painter, const layout::Rect &area, double scale);
    /// The nets of the explanation of the chosen net's value, over the drawing.
    void paintWhy(QPainter &painter, const layout::Rect &area, double scale);

    /// Where the painting of a net's lines and dots goes: by its value when simulated.
    std::size_t bucketOf(layout::NetIndex net) const noexcept;
    void paintProblemMarks(QPainter &painter, const layout::Rect &area, double scale);
    /// How much a problem's mark is enlarged at `scale`, so that it stays a few pixels tall.
    static double markEnlargement(double scale) noexcept;
    /// The problem whose mark lies under a drawing point, none when none does.
    std::uint32_t problemAt(QPointF drawingPoint) const;
    /// Repaints after the place changed, and lets the overview follow.
    void placeChanged();
    QString elementName(std::uint32_t element) const;

    Selection &selection_;
    std::shared_ptr<const Loaded> loaded_;
    std::shared_ptr<const layout::Drawing> drawing_;
    std::shared_ptr<const SimulatedValues> values_;
    double scale_ = 1;
    QPointF centre_;
    bool fitted_ = false;
    FittedColumns fittedColumns_;
    Overview *overview_ = nullptr;
    std::vector<layout::ElementIndex> found_; ///< reused by every frame
    std::vector<ProblemMark> foundMarks_;     ///< reused by every frame
    std::uint32_t chosenProblem_ = netlist::none;
    layout::Drawing::NetGeometry geometry_;

    QPoint pressPoint_;
    QPointF pressCentre_;
    bool dragging_ = false;
    bool pressed_ = false;

    std::size_t lastFrameItems_ = 0;
    Level lastFrameLevel_ = Level::Far;
    double lastFrameMs_ = 0;
};

} // namespace quendral::view
