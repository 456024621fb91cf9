// Levels: which edges close loops, which NOT gates become bubbles, and the column of each gate.
#include "DrawingBuilder.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace quendral::layout {

using namespace geometry;

void DrawingBuilder::findFeedback(const std::vector<GateIndex> &gates) {
    // Depth-first over gates and nets (gate → its output nets → their reader gates), with a
    // stack of our own; an edge to a node still on the stack closes a loop.
    const auto gateCount = static_cast<std::uint32_t>(netlist_.gateCount());
    std::vector<std::uint8_t> state(gateCount + netlist_.netCount(), 0); // 1 open, 2 done
    struct Frame {
        std::uint32_t node;
        std::uint32_t next;
    };
    std::vector<Frame> stack;
    const auto visit = [&](std::uint32_t node, Terminal via) {
        if (state[node] == 1)
            back_[via] = 1;
        else if (state[node] == 0) {
            state[node] = 1;
            stack.push_back({node, 0});
        }
    };
    for (const GateIndex start : gates) {
        if (state[start] != 0)
            continue;
        state[start] = 1;
        stack.push_back({start, 0});
        while (!stack.empty()) {
            const std::uint32_t node = stack.back().node;
            if (node < gateCount) {
                const GateIndex gate(node);
                const Terminal pin(netlist_.firstPin(gate) + stack.back().next);
                if (pin < netlist_.endPin(gate)) {
                    ++stack.back().next;
                    const NetIndex net = netlist_.netOf(pin);
                    if (netlist_.drives(pin) && !net.isNone())
                        visit(gateCount + net, pin);
                    continue;
                }
            } else {
                const auto readers = netlist_.readers(NetIndex(node - gateCount));
                if (stack.back().next < readers.size()) {
                    const Terminal reader = readers[stack.back().next++];
                    if (netlist_.terminalKind(reader) == Netlist::TerminalKind::GatePin &&
                        isGateIncluded(netlist_.gateOfPin(reader)))
                        visit(netlist_.gateOfPin(reader), reader);
                    continue;
                }
            }
            state[node] = 2;
            postorder_.push_back(node);
            stack.pop_back();
        }
    }
}

void DrawingBuilder::chooseBubbles(const std::vector<GateIndex> &gates) {
    bubbleReader_.assign(netlist_.gateCount(), Terminal::nothing());
    bubbleAtPin_.assign(netlist_.terminalCount(), GateIndex::nothing());
    for (const GateIndex gate : gates) {
        if (data_->symbols.of(gate) != Symbol::Not || netlist_.gateInputCount(gate) != 1 ||
            netlist_.gateOutputCount(gate) != 1)
            continue;
        const Terminal first = netlist_.firstPin(gate);
        const Terminal out = netlist_.drives(first) ? first : Terminal(first + 1);
        const NetIndex net = netlist_.netOf(out);
        if (net.isNone() || back_[out] || netlist_.drivers(net).size() != 1 ||
            netlist_.readers(net).size() != 1)
            continue;
        const Terminal reader = netlist_.readers(net)[0];
        if (netlist_.terminalKind(reader) != Netlist::TerminalKind::GatePin || back_[reader])
            continue;
        const GateIndex target = netlist_.gateOfPin(reader);
        if (target == gate || !isGateIncluded(target) || data_->symbols.of(target) == Symbol::Not)
            continue;
        bubbleReader_[gate] = reader;
        bubbleAtPin_[reader] = gate;
    }
}

std::uint32_t DrawingBuilder::assignColumns(const std::vector<GateIndex> &gates) {
    // Heights over the loop-free graph, in postorder: a net one above its highest reader gate,
    // a gate as high as its highest output net (a bubble as high as the gate it sits on).
    const auto gateCount = static_cast<std::uint32_t>(netlist_.gateCount());
    std::vector<std::uint32_t> height(gateCount + netlist_.netCount(), 0);
    std::uint32_t highest = 0;
    for (const std::uint32_t node : postorder_) {
        std::uint32_t h = 0;
        if (node < gateCount) {
            for (const Terminal pin : netlist_.pins(GateIndex(node)))
                if (netlist_.drives(pin) && !netlist_.netOf(pin).isNone() && !back_[pin])
                    h = std::max(h, height[gateCount + netlist_.netOf(pin)]);
            if (isBubble(GateIndex(node)))
                h -= 1;
            highest = std::max(highest, h);
        } else {
            for (const Terminal reader : netlist_.readers(NetIndex(node - gateCount)))
                if (netlist_.terminalKind(reader) == Netlist::TerminalKind::GatePin &&
                    isGateIncluded(netlist_.gateOfPin(reader)) && !back_[reader])
                    h = std::max(h, height[netlist_.gateOfPin(reader)] + 1);
        }
        height[node] = h;
    }
    for (const GateIndex gate : gates)
        gateColumn_[gate] = height[gate];
    return columnsFromHeights(gates, highest);
}

std::uint32_t DrawingBuilder::columnsFromHeights(const std::vector<GateIndex> &gates,
                                                 std::uint32_t highest) {
    for (const GateIndex gate : gates)
        gateColumn_[gate] = 1 + highest - gateColumn_[gate];
    return gates.empty() ? 2 : highest + 3;
}

bool DrawingBuilder::driversPrecedeReaders() const {
    // Per net, one more than its last driving gate (0: driven by no gate).
    std::vector<std::uint32_t> lastDriver(netlist_.netCount(), 0);
    for (const GateIndex gate : netlist_.gates())
        for (const Terminal pin : netlist_.pins(gate))
            if (netlist_.drives(pin) && !netlist_.netOf(pin).isNone())
                lastDriver[netlist_.netOf(pin)] = gate + 1;
    for (const GateIndex gate : netlist_.gates())
        for (const Terminal pin : netlist_.pins(gate))
            if (!netlist_.drives(pin) && !netlist_.netOf(pin).isNone() &&
                lastDriver[netlist_.netOf(pin)] > gate)
                return false;
    return true;
}

std::uint32_t DrawingBuilder::assignColumnsInReverseDocumentOrder() {
    // The same heights as assignColumns(), for a whole network whose gates read only what gates
    // before them drive: backwards through the document every reader comes before its drivers,
    // so one pass in the order of memory does, with no search for loops.
    std::vector<std::uint32_t> netHeight(netlist_.netCount(), 0);
    std::uint32_t highest = 0;
    std::vector<GateIndex> gates(netlist_.gateCount());
    for (auto g = static_cast<std::uint32_t>(gates.size()); g-- > 0;) {
        const GateIndex gate(g);
        gates[gate] = gate;
        std::uint32_t h = 0;
        for (const Terminal pin : netlist_.pins(gate))
            if (netlist_.drives(pin) && !netlist_.netOf(pin).isNone())
                h = std::max(h, netHeight[netlist_.netOf(pin)]);
        if (isBubble(gate))
            h -= 1;
        highest = std::max(highest, h);
        gateColumn_[gate] = h;
        for (const Terminal pin : netlist_.pins(gate))
            if (!netlist_.drives(pin) && !netlist_.netOf(pin).isNone())
                netHeight[netlist_.netOf(pin)] = std::max(netHeight[netlist_.netOf(pin)], h + 1);
    }
    return columnsFromHeights(gates, highest);
}

} // namespace quendral::layout
