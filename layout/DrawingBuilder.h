#pragma once

// The builder of a drawing, shared by its phases: levels (Levels.cpp), placement within the
// columns (Placement.cpp), wiring (Routing.cpp), and the whole (Layout.cpp).
#include "DrawingData.h"

#include <quendral/layout/Layout.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace quendral::layout {

/// Calls `visit` for each terminal of an element: a gate's pins, a port's one terminal.
template <typename Visit>
void forEachTerminal(const Netlist &netlist, const PlacedElement &element, Visit &&visit) {
    switch (element.elementKind()) {
    case Drawing::ElementKind::Gate:
        for (const Terminal t : netlist.pins(GateIndex(element.index)))
            visit(t);
        return;
    case Drawing::ElementKind::Input:
        visit(netlist.inputTerminal(PortIndex(element.index)));
        return;
    case Drawing::ElementKind::Output:
        visit(netlist.outputTerminal(PortIndex(element.index)));
        return;
    }
}

class DrawingBuilder {
public:
    DrawingBuilder(const Netlist &netlist, const Options &options)
        : netlist_(netlist), options_(options), data_(std::make_unique<Drawing::Data>(netlist)) {}

    /// `gates` sorted by their map numbers; `inputs` and `outputs` ascending.
    Drawing build(const std::vector<GateIndex> &gates, const std::vector<PortIndex> &inputs,
                  const std::vector<PortIndex> &outputs);

private:
    void findFeedback(const std::vector<GateIndex> &gates);
    void chooseBubbles(const std::vector<GateIndex> &gates);
    std::uint32_t assignColumns(const std::vector<GateIndex> &gates);
    bool driversPrecedeReaders() const;
    std::uint32_t assignColumnsInReverseDocumentOrder();
    std::uint32_t columnsFromHeights(const std::vector<GateIndex> &gates, std::uint32_t highest);
    void placeElements(const std::vector<GateIndex> &gates, const std::vector<PortIndex> &inputs,
                       const std::vector<PortIndex> &outputs, std::uint32_t columns);
    void stack(std::uint32_t column);
    void sweep(std::uint32_t column, std::uint32_t neighbour, std::uint32_t stamp);
    void placeBubbles();
    void route();
    void routeNet(NetIndex net);
    void assignTracks();
    void placeColumns();

    bool isGateIncluded(GateIndex gate) const { return whole_ || gateColumn_[gate] != none; }
    std::uint32_t columnOf(Terminal terminal) const;
    Coord yOf(Terminal terminal) const;
    /// The net a reader pin stands for in its column: a bubbled pin, its bubble's input net.
    Terminal effectiveReader(Terminal reader) const;
    /// The gate is a NOT drawn as a bubble on the pin it drives.
    bool isBubble(GateIndex gate) const {
        return !bubbleReader_.empty() && !bubbleReader_[gate].isNone();
    }

    const Netlist &netlist_;
    Options options_;
    std::unique_ptr<Drawing::Data> data_;
    bool whole_ = false;                    ///< every gate of the netlist is drawn
    std::vector<std::uint32_t> gateColumn_; ///< per netlist gate, `none` outside the drawing
    std::vector<std::uint8_t> back_;        ///< per terminal: its edge closes a loop
    std::vector<std::uint32_t> postorder_;
    std::vector<Terminal> bubbleReader_;     ///< per gate: the reader pin a bubbled NOT sits on
    std::vector<GateIndex> bubbleAtPin_;     ///< per terminal: the bubbled NOT gate on it
    std::vector<std::uint32_t> columnBegin_; ///< into data_->elements, one more than columns
    /// Per net, during a sweep: the sum and count of the y of its pins in the neighbouring
    /// column, valid when stamp is the sweep's.
    struct NetPlaces {
        double sum;
        std::uint32_t count;
        std::uint32_t stamp;
    };
    std::vector<NetPlaces> netPlaces_;
    std::vector<std::uint32_t> runChannel_; ///< per run, until the runs are sorted by channel
    std::vector<std::pair<double, PlacedElement>> keyed_; ///< a sweep's elements, by key
    std::vector<std::uint32_t> free_; ///< a sweep's places of the elements that move
};

// Asked for every pin in the placement and routing passes: defined here to be inlined there.

inline std::uint32_t DrawingBuilder::columnOf(Terminal terminal) const {
    switch (netlist_.terminalKind(terminal)) {
    case Netlist::TerminalKind::GatePin:
        return gateColumn_[netlist_.gateOfPin(terminal)];
    case Netlist::TerminalKind::Input:
        return 0;
    case Netlist::TerminalKind::Output:
        break;
    }
    return static_cast<std::uint32_t>(data_->columns.size() - 1);
}

inline Coord DrawingBuilder::yOf(Terminal terminal) const {
    if (netlist_.terminalKind(terminal) != Netlist::TerminalKind::GatePin)
        return data_->elements[data_->elementOf(terminal)].y + geometry::row / 2;
    const GateIndex gate = netlist_.gateOfPin(terminal);
    if (isBubble(gate))
        return yOf(bubbleReader_[gate]); // once: a bubble's reader is no bubble
    return data_->elements[data_->gateElement[gate]].y + pinOffsetY(netlist_, gate, terminal);
}

inline Terminal DrawingBuilder::effectiveReader(Terminal reader) const {
    if (bubbleAtPin_.empty() || bubbleAtPin_[reader].isNone())
        return reader;
    const Terminal first = netlist_.firstPin(bubbleAtPin_[reader]);
    return netlist_.drives(first) ? Terminal(first + 1) : first;
}

} // namespace quendral::layout
