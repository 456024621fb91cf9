#pragma once

#include <quendral/layout/Drawing.h>

#include <algorithm>
#include <vector>

namespace quendral::layout {

/// A net's wires in one channel: from yTop to yBottom on one track.
struct Run {
    Coord top;
    Coord bottom;
    NetIndex net;
};

/// An element as the drawing holds it, in 16 bytes: its x and width follow from its column and
/// whether it is a bubble, so only its y and height are kept.
struct PlacedElement {
    std::uint32_t index = 0;  ///< the gate in the netlist, or the input's or output's index
    std::uint32_t column = 0; ///< for a bubble, its reader's column
    Coord y = 0;
    std::uint32_t height : 29 = 0; ///< a symbol taller than this (millions of pins) is cut short
    std::uint32_t kind : 2 = 0;    ///< a Drawing::ElementKind
    std::uint32_t bubble : 1 = 0;

    static constexpr Coord tallest = (1 << 29) - 1;

    PlacedElement() = default;
    PlacedElement(Drawing::ElementKind k, std::uint32_t i, std::uint32_t c, bool isBubble = false)
        : index(i), column(c), kind(static_cast<std::uint32_t>(k)), bubble(isBubble) {}

    Drawing::ElementKind elementKind() const noexcept {
        return static_cast<Drawing::ElementKind>(kind);
    }
    Coord bottom() const noexcept { return y + static_cast<Coord>(height); }
    void setHeight(Coord h) noexcept {
        height = static_cast<std::uint32_t>(std::clamp<Coord>(h, 0, tallest));
    }
};
static_assert(sizeof(PlacedElement) == 16);

struct Drawing::Data {
    explicit Data(const Netlist &n) : netlist(&n), symbols(n) {}

    const Netlist *netlist;
    GateSymbols symbols;
    std::vector<PlacedElement> elements; ///< columns' elements by column and y, then the bubbles
    ElementIndex bubbleBegin{0};
    std::vector<Column> columns;
    std::vector<ElementIndex> gateElement;   ///< per netlist gate
    std::vector<ElementIndex> inputElement;  ///< per network input
    std::vector<ElementIndex> outputElement; ///< per network output
    /// Per terminal its PinState, in two bits: four terminals a byte.
    std::vector<std::uint8_t> pinStates;
    PinState pinState(Terminal t) const noexcept {
        return static_cast<PinState>((pinStates[t / 4] >> (2 * (t % 4))) & 3);
    }
    void setPinState(Terminal t, PinState state) noexcept {
        const auto shift = 2 * (t % 4);
        auto &byte = pinStates[t / 4];
        byte = static_cast<std::uint8_t>((byte & ~(3u << shift)) |
                                         (static_cast<unsigned>(state) << shift));
    }
    /// A bit per net: set when something of it is drawn (wires, stubs or junctions).
    std::vector<std::uint64_t> drawnNets;
    bool isNetDrawn(NetIndex net) const noexcept { return (drawnNets[net / 64] >> (net % 64)) & 1; }
    /// Per net, the track of its wires, `none` when it has none; they run in the channel right
    /// of the column of its first drawn driver.
    std::vector<std::uint32_t> netTrack;
    std::vector<Run> runs;                  ///< by channel, each channel's by top
    std::vector<std::uint32_t> channelRuns; ///< per channel, where its runs begin; one more
    std::vector<Coord> channelLongestRun;   ///< per channel
    std::vector<ElementIndex> bubbleOfPin;  ///< per terminal with a bubble on it: its element
    Rect bounds;

    /// The element as the drawing's users see it, its box whole.
    Drawing::Element element(ElementIndex e) const noexcept {
        const PlacedElement &placed = elements[e];
        const Coord x = columns[placed.column].x;
        const Rect box{placed.bubble ? x - geometry::bubble : x + geometry::lead, placed.y,
                       placed.bubble ? geometry::bubble : geometry::bodyWidth,
                       static_cast<Coord>(placed.height)};
        return {placed.elementKind(), placed.bubble != 0, placed.index, placed.column, box};
    }

    /// The element `terminal` belongs to, nothing when that is not drawn.
    ElementIndex elementOf(Terminal terminal) const noexcept {
        switch (netlist->terminalKind(terminal)) {
        case Netlist::TerminalKind::GatePin:
            return gateElement[netlist->gateOfPin(terminal)];
        case Netlist::TerminalKind::Input:
            return inputElement[netlist->portOf(terminal)];
        case Netlist::TerminalKind::Output:
            break;
        }
        return outputElement[netlist->portOf(terminal)];
    }
};

/// Rows a gate's symbol is tall: as many as its longer side has pins, at least one.
inline Coord gateRows(const Netlist &netlist, GateIndex gate) {
    return std::max<Coord>({1, static_cast<Coord>(netlist.gateInputCount(gate)),
                            static_cast<Coord>(netlist.gateOutputCount(gate))});
}

/// Where a pin stands relative to its gate's box: inputs at y ≡ row/2 and outputs at y ≡ 0
/// (mod row), each side centred on the taller one.
inline Coord pinOffsetY(const Netlist &netlist, GateIndex gate, Terminal pin) {
    const Coord rows = gateRows(netlist, gate);
    const Coord rank = static_cast<Coord>(netlist.pinRank(pin));
    if (netlist.drives(pin)) {
        const Coord shift = (rows - static_cast<Coord>(netlist.gateOutputCount(gate))) / 2;
        return geometry::row * (1 + rank + shift);
    }
    const Coord shift = (rows - static_cast<Coord>(netlist.gateInputCount(gate))) / 2;
    return geometry::row / 2 + geometry::row * (rank + shift);
}

} // namespace quendral::layout
