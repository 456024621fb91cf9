#include "DrawingData.h"

#include <quendral/layout/Layout.h>

#include <algorithm>

namespace quendral::layout {

namespace {

/// Pairs (i, j) with i < j and values[i] > values[j], by merge sort (n log n).
std::uint64_t inversions(std::vector<Coord> &values) {
    std::vector<Coord> buffer(values.size());
    std::uint64_t count = 0;
    for (std::size_t width = 1; width < values.size(); width *= 2) {
        for (std::size_t left = 0; left < values.size(); left += 2 * width) {
            const std::size_t mid = std::min(left + width, values.size());
            const std::size_t right = std::min(left + 2 * width, values.size());
            std::size_t i = left, j = mid, out = left;
            while (i < mid && j < right) {
                if (values[j] < values[i]) {
                    count += mid - i;
                    buffer[out++] = values[j++];
                } else
                    buffer[out++] = values[i++];
            }
            while (i < mid)
                buffer[out++] = values[i++];
            while (j < right)
                buffer[out++] = values[j++];
        }
        values.swap(buffer);
    }
    return count;
}

} // namespace

Statistics statisticsOf(const Drawing &drawing) {
    // Crossings between neighbouring columns count every connection from a driver in one column
    // to a reader in the next, wired or not: a measure of the order, not of the routing.
    Statistics figures;
    const Netlist &netlist = drawing.netlist();
    const auto columns = drawing.columns();
    std::vector<std::vector<std::pair<Coord, Coord>>> edges(columns.size());
    const auto columnOf = [&](Terminal t) {
        const auto owner = netlist.owner(t);
        switch (netlist.terminalKind(t)) {
        case Netlist::TerminalKind::GatePin:
            return drawing.elements()[drawing.elementOfGate(owner)].column;
        case Netlist::TerminalKind::Input:
            return drawing.elements()[drawing.elementOfInput(owner)].column;
        case Netlist::TerminalKind::Output:
            break;
        }
        return drawing.elements()[drawing.elementOfOutput(owner)].column;
    };
    for (const std::uint32_t net : drawing.drawnNets())
        for (const Terminal d : netlist.drivers(net)) {
            if (!drawing.isDrawn(d))
                continue;
            const auto column = columnOf(d);
            for (const Terminal r : netlist.readers(net))
                if (drawing.isDrawn(r) && columnOf(r) == column + 1)
                    edges[column].emplace_back(drawing.terminalPosition(d).y,
                                               drawing.terminalPosition(r).y);
        }
    std::vector<Coord> readerYs;
    for (auto &channel : edges) {
        std::sort(channel.begin(), channel.end());
        readerYs.clear();
        for (const auto &edge : channel)
            readerYs.push_back(edge.second);
        figures.crossings += inversions(readerYs);
    }
    for (const auto &column : columns)
        figures.maxTracks = std::max(figures.maxTracks, column.trackCount);
    Drawing::NetGeometry geometry;
    for (const std::uint32_t net : drawing.drawnNets()) {
        if (drawing.trackOfNet(net) != none)
            ++figures.wiredNets;
        for (const Terminal t : netlist.drivers(net))
            figures.stubs +=
                drawing.isDrawn(t) && drawing.pinState(t) == Drawing::PinState::Stubbed;
        for (const Terminal t : netlist.readers(net))
            figures.stubs +=
                drawing.isDrawn(t) && drawing.pinState(t) == Drawing::PinState::Stubbed;
    }
    return figures;
}

} // namespace quendral::layout
