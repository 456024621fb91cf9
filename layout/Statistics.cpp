#include "DrawingData.h"

#include <quendral/layout/Layout.h>

#include <algorithm>

namespace quendral::layout {

namespace {

/// Crossings of the edges between two neighbouring columns, each edge a pair (y of its driver, y
/// of its reader), counted with Barth, Jünger and Mutzel's accumulator tree: edges in the order
/// of their drivers (ties by reader), each adds the edges seen before it that end below its
/// reader. O(e log e).
std::uint64_t crossingsOf(std::vector<std::pair<Coord, Coord>> &edges, std::vector<Coord> &readerYs,
                          std::vector<std::uint64_t> &tree) {
    std::sort(edges.begin(), edges.end());
    readerYs.clear();
    for (const auto &edge : edges)
        readerYs.push_back(edge.second);
    std::sort(readerYs.begin(), readerYs.end());
    readerYs.erase(std::unique(readerYs.begin(), readerYs.end()), readerYs.end());
    std::size_t leaves = 1;
    while (leaves < readerYs.size())
        leaves *= 2;
    tree.assign(2 * leaves - 1, 0);
    std::uint64_t crossings = 0;
    for (const auto &edge : edges) {
        const auto rank = static_cast<std::size_t>(
            std::lower_bound(readerYs.begin(), readerYs.end(), edge.second) - readerYs.begin());
        std::size_t node = rank + leaves - 1;
        ++tree[node];
        while (node > 0) {
            if (node % 2 == 1) // a left child: the right sibling holds readers further down
                crossings += tree[node + 1];
            node = (node - 1) / 2;
            ++tree[node];
        }
    }
    return crossings;
}

} // namespace

Statistics statisticsOf(const Drawing &drawing) {
    // Crossings between neighbouring columns count every connection from a driver in one column
    // to a reader in the next, wired or not: a measure of the order, not of the routing.
    Statistics figures;
    const Netlist &netlist = drawing.netlist();
    const auto columns = drawing.columns();
    std::vector<std::vector<std::pair<Coord, Coord>>> edges(columns.size()),
        wiredEdges(columns.size());
    const auto columnOf = [&](Terminal t) { return drawing.element(drawing.elementOf(t)).column; };
    for (const NetIndex net : drawing.drawnNets())
        for (const Terminal d : netlist.drivers(net)) {
            if (!drawing.isDrawn(d))
                continue;
            const auto column = columnOf(d);
            for (const Terminal r : netlist.readers(net))
                if (drawing.isDrawn(r) && columnOf(r) == column + 1) {
                    const std::pair edge(drawing.terminalPosition(d).y,
                                         drawing.terminalPosition(r).y);
                    edges[column].push_back(edge);
                    if (drawing.pinState(d) == Drawing::PinState::Wired &&
                        drawing.pinState(r) == Drawing::PinState::Wired)
                        wiredEdges[column].push_back(edge);
                }
        }
    std::vector<Coord> readerYs;
    std::vector<std::uint64_t> tree;
    for (auto &channel : edges)
        figures.crossings += crossingsOf(channel, readerYs, tree);
    for (auto &channel : wiredEdges)
        figures.wiredCrossings += crossingsOf(channel, readerYs, tree);
    for (const auto &column : columns)
        figures.maxTracks = std::max(figures.maxTracks, column.trackCount);
    Drawing::NetGeometry geometry;
    for (const NetIndex net : drawing.drawnNets()) {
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
