#pragma once

#include <quendral/layout/Symbols.h>
#include <quendral/netlist/Netlist.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace quendral::layout {

// The layout speaks of the netlist's gates, nets and terminals by their own names.
using netlist::GateIndex;
using netlist::NetIndex;
using netlist::Netlist;
using netlist::none;
using netlist::PortIndex;
using netlist::Terminal;

/// An element of a drawing: a gate or a port as drawn, column after column.
using ElementIndex = netlist::Index<struct ElementTag>;

/// A rectangle: [x, x + width] × [y, y + height].
struct Rect {
    Coord x = 0;
    Coord y = 0;
    Coord width = 0;
    Coord height = 0;

    Coord right() const noexcept { return x + width; }
    Coord bottom() const noexcept { return y + height; }
    /// Whether `point` lies inside or on the border.
    bool contains(Point point) const noexcept {
        return point.x >= x && point.x <= right() && point.y >= y && point.y <= bottom();
    }
    /// Whether the two share a point (borders count).
    bool intersects(const Rect &other) const noexcept {
        return x <= other.right() && other.x <= right() && y <= other.bottom() &&
               other.y <= bottom();
    }
    bool operator==(const Rect &) const = default;
};

/// The fixed measures of a drawing, in drawing units. Pins stand on a grid of `row`: a gate's
/// input pins at y ≡ row/2 (mod row) and its output pins at y ≡ 0 (mod row), so that a wire
/// leaving a driver and a wire entering a reader never run along one line.
namespace geometry {
inline constexpr Coord row = 10;           ///< distance between pins on one side of a gate
inline constexpr Coord lead = 4;           ///< from a symbol's body to its pins
inline constexpr Coord bodyWidth = 28;     ///< of every gate's and port's body
inline constexpr Coord gap = row;          ///< between two elements of a column
inline constexpr Coord stubLength = 8;     ///< of the short wire that stands for a connection
inline constexpr Coord bubble = 4;         ///< diameter of an inversion bubble
inline constexpr Coord trackPitch = 4;     ///< between two tracks of a channel
inline constexpr Coord channelMargin = 24; ///< between a column's pins and the first track
inline constexpr Coord pinRadius = 1;      ///< of the dot that marks a pin
inline constexpr Coord junctionRadius = 1; ///< of a junction dot
inline constexpr Coord labelSize = 4;      ///< font size of stub labels
} // namespace geometry

/// A laid-out network (or a cone of one): where every drawn gate, port, pin, wire, stub, junction
/// and bubble stands. Both the SVG writer and the window paint from it.
///
/// The drawing is made of columns, left to right. Column 0 holds the network inputs, the last
/// one the network outputs (in a cone: the ports its gates touch), the others the gates. Each
/// element (a gate or a port) stands in one column; the elements of a column are sorted by y and
/// do not overlap, so what lies in a rectangle or under a point is found by binary search over
/// the columns and then over the column. Between column c and column c + 1 lies channel c, where
/// the wires of connections from c to c + 1 run: a horizontal from each driver to the net's
/// track, a vertical along the track, a horizontal from the track to each reader. Connections
/// that span more columns, run backwards (feedback), or would need too long a vertical, and nets
/// with too many readers, are drawn as stubs: a short wire at the pin labelled with the net's id.
///
/// A bubbled NOT gate (Options::bubbles) is drawn as a small circle on the input pin of the one
/// gate that reads it: its output pin lies on that reader's pin, its input pin at the circle's
/// left. It stays an element of the drawing, listed apart from the columns (bubbles()).
///
/// Geometry of nets (wires, stubs, junctions) is made on request from a few numbers per net, so
/// a drawing of a million gates stays small. The netlist must outlive the drawing.
class Drawing {
public:
    enum class ElementKind : std::uint8_t { Gate, Input, Output };

    /// A gate or a network port as drawn.
    struct Element {
        ElementKind kind = ElementKind::Gate;
        bool bubble = false;      ///< a NOT drawn as an inversion bubble
        std::uint32_t index = 0;  ///< the gate in the netlist, or the input's or output's index
        std::uint32_t column = 0; ///< for a bubble, its reader's column
        Rect box;                 ///< the symbol's body; wires never enter it

        GateIndex gate() const noexcept { return GateIndex(index); }
        PortIndex port() const noexcept { return PortIndex(index); }
    };

    /// How a terminal meets its net.
    enum class PinState : std::uint8_t {
        Bare,    ///< nothing drawn at it: no net, or the only drawn terminal of its net
        Wired,   ///< joined by wires in a channel
        Stubbed, ///< a stub stands for its connection (a driver's stub may also lead on to wires)
        OnPin,   ///< a bubble's output pin, lying on its reader's pin
    };

    /// A column of elements.
    struct Column {
        Coord x = 0;                  ///< of the input pins; bodies start at x + lead
        Coord right = 0;              ///< of the output pins: x + 2 × lead + bodyWidth
        ElementIndex firstElement{0}; ///< elements [firstElement, endElement) sorted by y
        ElementIndex endElement{0};
        std::uint32_t trackCount = 0; ///< of the channel to the right of this column
    };

    /// A stub: a short wire at a terminal and where its label (the net's id) stands.
    struct Stub {
        Segment line;
        Point label;            ///< the label's anchor point (its text's baseline)
        bool labelEndsAtAnchor; ///< text-anchor: end (true) or start (false)
        Terminal terminal;
    };

    /// The geometry of one net.
    struct NetGeometry {
        std::vector<Segment> wires;
        std::vector<Stub> stubs;
        std::vector<Point> junctions;
        void clear() {
            wires.clear();
            stubs.clear();
            junctions.clear();
        }
    };

    class ElementList;
    class NetList;

    Drawing(Drawing &&) noexcept;
    Drawing &operator=(Drawing &&) noexcept;
    ~Drawing();

    const Netlist &netlist() const noexcept;

    /// Every element, column after column, each column's by y; then the bubbles.
    ElementList elements() const noexcept;
    /// One element, made from the little the drawing keeps of it.
    Element element(ElementIndex e) const noexcept;
    std::span<const Column> columns() const noexcept;
    /// How far a column reaches to the right when columns are searched by x.
    enum class ColumnReach {
        Elements,           ///< to its widest element
        ElementsAndChannel, ///< on to the next column, where its wires run
    };
    /// The columns [first, end) whose x range meets [left, right].
    std::pair<std::size_t, std::size_t> columnsBetween(Coord left, Coord right,
                                                       ColumnReach reach) const noexcept;
    /// The elements of `column` that meet the rows [top, bottom], as a range of element indices.
    std::pair<ElementIndex, ElementIndex> elementsOfColumnBetween(const Column &column, Coord top,
                                                                  Coord bottom) const noexcept;
    /// The bubbled NOT gates (a suffix of elements()).
    ElementList bubbles() const noexcept;
    /// The element of a gate, `none` when the gate is not drawn (outside a cone).
    ElementIndex elementOfGate(GateIndex gate) const noexcept;
    /// The element of a network input or output, `none` when not drawn.
    ElementIndex elementOfInput(PortIndex input) const noexcept;
    ElementIndex elementOfOutput(PortIndex output) const noexcept;
    /// The element a terminal belongs to (for a pin, its gate's), nothing when not drawn.
    ElementIndex elementOf(Terminal terminal) const noexcept;
    /// The terminals of an element: a gate's pins in document order, a port's one terminal.
    auto terminals(ElementIndex element) const noexcept {
        return Netlist::terminalsBetween(firstTerminal(element), endTerminal(element));
    }
    /// The gate's symbol.
    Symbol gateSymbol(GateIndex gate) const noexcept;
    /// Whether the gate is drawn as an inversion bubble on its reader's pin.
    bool isBubbled(GateIndex gate) const noexcept;

    /// Where a drawn terminal stands (the centre of its pin dot).
    Point terminalPosition(Terminal terminal) const noexcept;
    PinState pinState(Terminal terminal) const noexcept;
    /// Whether the terminal belongs to an element of the drawing.
    bool isDrawn(Terminal terminal) const noexcept;

    /// The nets with something drawn (wires, stubs or junctions), ascending.
    NetList drawnNets() const noexcept;
    bool isNetDrawn(NetIndex net) const noexcept;
    /// Fills `geometry` with the wires, stubs and junctions of `net` (cleared first).
    void geometryOfNet(NetIndex net, NetGeometry &geometry) const;
    /// The wires and stubs' lines of `net`, appended to `segments`.
    void segmentsOfNet(NetIndex net, std::vector<Segment> &segments) const;
    /// The channel and track of a net's wires, `none` when it has none.
    std::uint32_t channelOfNet(NetIndex net) const noexcept;
    std::uint32_t trackOfNet(NetIndex net) const noexcept;
    /// x of a track of a channel.
    Coord trackX(std::uint32_t channel, std::uint32_t track) const noexcept;

    /// The rectangle that holds everything drawn.
    Rect bounds() const noexcept;

    // Queries, each a binary search over the columns and within them.
    /// The elements (bubbles included) whose boxes or pins meet `area`, appended to `found`.
    void elementsIn(const Rect &area, std::vector<ElementIndex> &found) const;
    /// The nets with a wire or stub that may meet `area` (a superset, each once), appended.
    void netsIn(const Rect &area, std::vector<NetIndex> &found) const;
    /// The element whose box contains `point`, `none` if none.
    ElementIndex elementAt(Point point) const;
    /// The drawn terminal within `tolerance` of `point`, `none` if none.
    Terminal terminalAt(Point point, Coord tolerance) const;
    /// The net with a wire or stub within `tolerance` of `point`, `none` if none.
    NetIndex netAt(Point point, Coord tolerance) const;

    /// Bytes held (for benchmarks).
    std::size_t bytesUsed() const noexcept;

    /// What the drawing holds; opaque outside the layout library.
    struct Data;

private:
    Terminal firstTerminal(ElementIndex element) const noexcept;
    Terminal endTerminal(ElementIndex element) const noexcept;

    friend class DrawingBuilder;
    explicit Drawing(std::unique_ptr<Data> data);
    std::unique_ptr<Data> data_;
};

/// A run of elements, each made on request (a drawing keeps less than an Element of each).
class Drawing::ElementList {
public:
    class Iterator {
    public:
        using iterator_concept = std::forward_iterator_tag;
        using iterator_category = std::forward_iterator_tag;
        using value_type = Element;
        using difference_type = std::ptrdiff_t;
        using reference = Element;

        Iterator() = default;
        Iterator(const Drawing *drawing, ElementIndex at) : drawing_(drawing), at_(at) {}
        Element operator*() const noexcept { return drawing_->element(at_); }
        Iterator &operator++() noexcept {
            ++at_;
            return *this;
        }
        Iterator operator++(int) noexcept { return std::exchange(*this, ++Iterator(*this)); }
        friend bool operator==(Iterator a, Iterator b) noexcept { return a.at_ == b.at_; }

    private:
        const Drawing *drawing_ = nullptr;
        ElementIndex at_{0};
    };

    ElementList(const Drawing *drawing, ElementIndex first, ElementIndex end)
        : drawing_(drawing), first_(first), end_(end) {}
    std::size_t size() const noexcept { return end_ - first_; }
    bool empty() const noexcept { return first_ == end_; }
    Element operator[](std::size_t i) const noexcept {
        return drawing_->element(ElementIndex(first_ + static_cast<std::uint32_t>(i)));
    }
    Iterator begin() const noexcept { return {drawing_, first_}; }
    Iterator end() const noexcept { return {drawing_, end_}; }

private:
    const Drawing *drawing_;
    ElementIndex first_, end_;
};

/// The drawn nets, ascending, read from a bit per net.
class Drawing::NetList {
public:
    class Iterator {
    public:
        using iterator_concept = std::forward_iterator_tag;
        using iterator_category = std::forward_iterator_tag;
        using value_type = NetIndex;
        using difference_type = std::ptrdiff_t;
        using reference = NetIndex;

        Iterator() = default;
        Iterator(const Drawing *drawing, NetIndex net) : drawing_(drawing), net_(net) {
            skipUndrawn();
        }
        NetIndex operator*() const noexcept { return net_; }
        Iterator &operator++() noexcept {
            ++net_;
            skipUndrawn();
            return *this;
        }
        Iterator operator++(int) noexcept { return std::exchange(*this, ++Iterator(*this)); }
        friend bool operator==(Iterator a, Iterator b) noexcept { return a.net_ == b.net_; }

    private:
        void skipUndrawn() noexcept;
        const Drawing *drawing_ = nullptr;
        NetIndex net_{0};
    };

    explicit NetList(const Drawing *drawing);
    Iterator begin() const noexcept { return {drawing_, NetIndex(0)}; }
    Iterator end() const noexcept { return end_; }

private:
    const Drawing *drawing_;
    Iterator end_;
};

} // namespace quendral::layout
