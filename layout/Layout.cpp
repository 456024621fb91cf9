/*
 * Turns a netlist, or the cone of gates around one gate or net, into a finished drawing. Both
 * entry points reduce their request to the same three lists, gates by map number and ports
 * ascending, and hand them to one builder run. That run works in a fixed order over shared state:
 * membership, loops, bubbles, columns, vertical places, then wires. Cones are gathered breadth
 * first, and their ports are added only after the gate set is complete.
 */
#include "DrawingBuilder.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <functional>
#include <queue>
#include <ranges>

namespace quendral::layout {

using namespace geometry;

// Serves one call per builder, since the data is moved into the returned drawing.
Drawing DrawingBuilder::build(const std::vector<GateIndex> &gates,
                              const std::vector<PortIndex> &inputs,
                              const std::vector<PortIndex> &outputs) {
    auto &data = *data_;
    // Decided by count alone, so a cone that reaches every gate counts as whole too.
    whole_ = gates.size() == netlist_.gateCount();
    gateColumn_.assign(netlist_.gateCount(), none);
    // Zero is only a mark for now: isGateIncluded() tests against `none`, and the loop search and
    // bubble choice need it before real columns exist.
    for (const GateIndex gate : gates)
        gateColumn_[gate] = 0;
    data.gateElement.assign(netlist_.gateCount(), ElementIndex::nothing());
    data.inputElement.assign(netlist_.inputCount(), ElementIndex::nothing());
    data.outputElement.assign(netlist_.outputCount(), ElementIndex::nothing());
    back_.assign(netlist_.terminalCount(), 0);
    // The order test looks at the whole netlist, so it is tried only when all of it is drawn. When
    // it holds, no edge can close a loop and back_ rightly stays all zero.
    const bool inOrder = whole_ && driversPrecedeReaders();
    if (!inOrder)
        findFeedback(gates);
    // Must come after the loop search, whose back_ marks rule out pins, and before the columns,
    // because a bubble shares its reader's column.
    if (options_.bubbles)
        chooseBubbles(gates);
    const std::uint32_t columns =
        inOrder ? assignColumnsInReverseDocumentOrder() : assignColumns(gates);
    postorder_ = {};
    placeElements(gates, inputs, outputs, columns);

    // Each sweep gets its own stamp, so sums left by an earlier one are ignored without clearing;
    // `none` matches no sweep.
    netPlaces_.assign(netlist_.netCount(), {0, 0, none});
    std::uint32_t stamp = 0;
    // Gate columns are 1 to columns - 2, with ports at both ends. With 5 columns this visits 1, 2,
    // 3 and the way back visits 3, 2, 1.
    if (options_.sweeps >= 1)
        for (std::uint32_t c = 1; c + 1 < columns; ++c)
            sweep(c, c - 1, stamp++);
    // There are at least two columns, so the start cannot wrap; with exactly two, c starts at 0
    // and the loop is skipped.
    if (options_.sweeps >= 2)
        for (std::uint32_t c = columns - 2; c >= 1 && c + 1 < columns; --c)
            sweep(c, c + 1, stamp++);
    netPlaces_ = {};
    placeBubbles();
    route();
    assignTracks();
    placeColumns();
    return Drawing(std::move(data_));
}

Drawing layoutNetwork(const Netlist &netlist, const Options &options) {
    std::vector<GateIndex> gates(netlist.gateCount());
    // Map numbers start at 1, and counting upwards yields the order build() expects.
    for (std::uint32_t number = 1; number <= gates.size(); ++number)
        gates[number - 1] = netlist.gateNumbered(number);
    const auto ports = [](std::size_t count) {
        const auto all =
            std::views::iota(PortIndex(0), PortIndex(static_cast<std::uint32_t>(count)));
        return std::vector<PortIndex>(all.begin(), all.end());
    };
    const std::vector<PortIndex> inputs = ports(netlist.inputCount());
    const std::vector<PortIndex> outputs = ports(netlist.outputCount());
    return DrawingBuilder(netlist, options).build(gates, inputs, outputs);
}

ConeStart findConeStart(const Netlist &netlist, const ConeRequest &request) {
    if (!request.isGateNumber)
        return {netlist.netNamed(request.start), GateIndex::nothing()};
    std::uint32_t number = 0;
    const char *const end = request.start.data() + request.start.size();
    const auto [stop, error] = std::from_chars(request.start.data(), end, number);
    // The whole text must be a number: "12" passes, while "12a", "-3", an empty text or one too
    // large for 32 bits gives a default start.
    if (request.start.empty() || error != std::errc() || stop != end)
        return {};
    return {NetIndex::nothing(), netlist.gateNumbered(number)};
}

Drawing layoutCone(const Netlist &netlist, ConeStart start, int depth, ConeDirection direction,
                   const Options &options) {
    // Breadth first from the start, once for each direction asked for.
    std::vector<std::uint8_t> inCone(netlist.gateCount(), 0);
    std::vector<GateIndex> gates;
    const auto add = [&](GateIndex gate) {
        if (!inCone[gate]) {
            inCone[gate] = 1;
            gates.push_back(gate);
        }
    };
    // `reached` is separate for each direction while inCone is shared: a gate found backwards must
    // still be expanded forwards, yet is listed once.
    const auto grow = [&](bool backwards) {
        std::vector<GateIndex> layer, next;
        std::vector<std::uint8_t> reached(netlist.gateCount(), 0);
        std::vector<std::uint8_t> netReached(netlist.netCount(), 0);
        const auto reach = [&](NetIndex net) {
            if (net.isNone() || netReached[net])
                return;
            netReached[net] = 1;
            for (const Terminal t : backwards ? netlist.drivers(net) : netlist.readers(net))
                if (netlist.terminalKind(t) == Netlist::TerminalKind::GatePin &&
                    !reached[netlist.gateOfPin(t)]) {
                    reached[netlist.gateOfPin(t)] = 1;
                    next.push_back(netlist.gateOfPin(t));
                }
        };
        int level = 0;
        if (!start.gate.isNone()) {
            // Marked at once so that a loop leading back to the start does not queue it again.
            reached[start.gate] = 1;
            next.push_back(start.gate);
        } else if (!start.net.isNone() && depth >= 1) {
            reach(start.net);
            // Gates on a starting net count as one step away. Depth 1 from a net gives just those
            // gates; depth 1 from a gate gives it and its neighbours.
            level = 1;
        }
        while (!next.empty()) {
            layer.swap(next);
            next.clear();
            for (const GateIndex gate : layer) {
                add(gate);
                // Gates at the last level are kept but not followed, so `next` stays empty and the
                // search ends.
                if (level == depth)
                    continue;
                for (const Terminal t : netlist.pins(gate))
                    if (netlist.drives(t) != backwards)
                        reach(netlist.netOf(t));
            }
            ++level;
        }
    };
    if (direction != ConeDirection::FanOut)
        grow(true);
    if (direction != ConeDirection::FanIn)
        grow(false);
    // The search finds gates by distance, but build() needs them by map number.
    std::sort(gates.begin(), gates.end(), [&](GateIndex a, GateIndex b) {
        return netlist.gateNumber(a) < netlist.gateNumber(b);
    });
    std::vector<PortIndex> inputs, outputs;
    std::vector<std::uint8_t> netSeen(netlist.netCount(), 0);
    for (const GateIndex gate : gates)
        for (const Terminal t : netlist.pins(gate)) {
            const NetIndex net = netlist.netOf(t);
            // A net shared by several gates is searched for ports once. Every net touching the
            // cone counts, whichever direction was asked for.
            if (net.isNone() || netSeen[net])
                continue;
            netSeen[net] = 1;
            for (const Terminal other : netlist.drivers(net))
                if (netlist.terminalKind(other) == Netlist::TerminalKind::Input)
                    inputs.push_back(netlist.portOf(other));
            for (const Terminal other : netlist.readers(net))
                if (netlist.terminalKind(other) == Netlist::TerminalKind::Output)
                    outputs.push_back(netlist.portOf(other));
        }
    for (auto *ports : {&inputs, &outputs}) {
        std::sort(ports->begin(), ports->end());
        ports->erase(std::unique(ports->begin(), ports->end()), ports->end());
    }
    return DrawingBuilder(netlist, options).build(gates, inputs, outputs);
}

} // namespace quendral::layout
