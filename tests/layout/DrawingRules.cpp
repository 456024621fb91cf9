/*
 * Checks a finished drawing and collects one line of text per fault found. Net by net it gathers
 * wires, stubs and drawn pins, joins those that touch into components with a union-find, and then
 * tests the components, and each segment against the elements near it. Every segment is also filed
 * as a horizontal or vertical stretch, and a last pass over these sorted lists finds overlaps
 * between nets, which a single net's view cannot show.
 */
#include "DrawingRules.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <tuple>

namespace quendral::testing {

using namespace layout;

namespace {

// Tests the bounding box with both ends included, which is exact only for axis-parallel segments;
// a slanted one would accept its whole rectangle.
bool onSegment(Point p, const Segment &s) {
    return p.x >= std::min(s.from.x, s.to.x) && p.x <= std::max(s.from.x, s.to.x) &&
           p.y >= std::min(s.from.y, s.to.y) && p.y <= std::max(s.from.y, s.to.y);
}

bool inInterior(Point p, const Segment &s) {
    return onSegment(p, s) && !(p == s.from) && !(p == s.to);
}

// Halves the path on the way up: each visited entry is pointed at its grandparent, which keeps
// later searches short.
std::size_t findRoot(std::vector<std::size_t> &parent, std::size_t i) {
    while (parent[i] != i)
        i = parent[i] = parent[parent[i]];
    return i;
}

// A segment reduced to its line (y if horizontal, x if vertical) and its extent, with from not
// above to.
struct Stretch {
    Coord line, from, to;
    std::uint32_t net;
};

} // namespace

std::vector<std::string> drawingFaults(const Drawing &drawing) {
    std::vector<std::string> faults;
    const Netlist &netlist = drawing.netlist();
    const auto name = [&](std::uint32_t net) {
        return "net '" + std::string(netlist.netId(NetIndex(net))) + "'";
    };
    std::vector<Stretch> horizontal, vertical;
    Drawing::NetGeometry geometry;
    for (const std::uint32_t net : drawing.drawnNets()) {
        drawing.geometryOfNet(NetIndex(net), geometry);
        std::vector<Segment> segments = geometry.wires;
        // Indices below this are wires, from here to segments.size() stubs, and past that, in
        // parent, pins. The tests below tell them apart by these bounds.
        const std::size_t wires = segments.size();
        for (const auto &stub : geometry.stubs)
            segments.push_back(stub.line);
        std::vector<Terminal> pins;
        for (const auto list : {netlist.drivers(NetIndex(net)), netlist.readers(NetIndex(net))})
            for (const Terminal t : list)
                if (drawing.isDrawn(t))
                    pins.push_back(t);
        // Components over segments and pins.
        std::vector<std::size_t> parent(segments.size() + pins.size());
        std::iota(parent.begin(), parent.end(), 0);
        const auto join = [&](std::size_t a, std::size_t b) {
            parent[findRoot(parent, a)] = findRoot(parent, b);
        };
        for (std::size_t a = 0; a < segments.size(); ++a) {
            const Segment &s = segments[a];
            if (s.from.x != s.to.x && s.from.y != s.to.y)
                faults.push_back(name(net) + ": a segment is not axis-parallel");
            (s.from.y == s.to.y ? horizontal : vertical)
                .push_back(s.from.y == s.to.y ? Stretch{s.from.y, std::min(s.from.x, s.to.x),
                                                        std::max(s.from.x, s.to.x), net}
                                              : Stretch{s.from.x, std::min(s.from.y, s.to.y),
                                                        std::max(s.from.y, s.to.y), net});
            // All ordered pairs are visited, so a T is found when its stem is a. Two segments that
            // merely cross have no end on each other and are not joined by this.
            for (std::size_t b = 0; b < segments.size(); ++b) {
                if (a == b)
                    continue;
                for (const Point end : {s.from, s.to})
                    if (onSegment(end, segments[b])) {
                        join(a, b);
                        const bool junction =
                            std::find(geometry.junctions.begin(), geometry.junctions.end(), end) !=
                            geometry.junctions.end();
                        if (inInterior(end, segments[b]) && a < wires && b < wires && !junction)
                            faults.push_back(name(net) + ": a T without a junction dot");
                    }
            }
        }
        for (std::size_t p = 0; p < pins.size(); ++p) {
            const Point at = drawing.terminalPosition(pins[p]);
            for (std::size_t s = 0; s < segments.size(); ++s)
                if (onSegment(at, segments[s]))
                    join(segments.size() + p, s);
            // Pins at the same point are joined even when no segment reaches them.
            for (std::size_t q = 0; q < p; ++q)
                if (drawing.terminalPosition(pins[q]) == at)
                    join(segments.size() + p, segments.size() + q);
        }
        std::map<std::size_t, bool> stubbed; // component → carries a stub
        for (std::size_t i = 0; i < parent.size(); ++i) {
            auto &carries = stubbed[findRoot(parent, i)];
            carries = carries || (i >= wires && i < segments.size());
        }
        // A single component needs no stub. With several, each must carry one; the net is reported
        // once however many lack it.
        if (stubbed.size() > 1)
            for (const auto &[root, carries] : stubbed)
                if (!carries) {
                    faults.push_back(name(net) + ": a separated part carries no stub");
                    break;
                }
        // Nothing through another net's pin or into a body.
        for (const Segment &s : segments) {
            const Rect span{std::min(s.from.x, s.to.x), std::min(s.from.y, s.to.y),
                            std::abs(s.to.x - s.from.x), std::abs(s.to.y - s.from.y)};
            std::vector<ElementIndex> near;
            drawing.elementsIn(span, near);
            for (const std::uint32_t e : near) {
                const Rect box = drawing.element(ElementIndex(e)).box;
                // An axis-parallel span has zero width or height and so no overlap of positive
                // area: this catches slanted segments only, and crosses handles the rest. Its
                // comparisons are strict, so with a box from y 10 to 30 a wire at y 10 runs along
                // the edge without fault, while one at y 11 that overlaps the box in x is a fault.
                const bool enters = std::max(span.x, box.x) < std::min(span.right(), box.right()) &&
                                    std::max(span.y, box.y) < std::min(span.bottom(), box.bottom());
                const bool crosses = (span.height == 0 && span.y > box.y && span.y < box.bottom() &&
                                      span.x < box.right() && span.right() > box.x) ||
                                     (span.width == 0 && span.x > box.x && span.x < box.right() &&
                                      span.y < box.bottom() && span.bottom() > box.y);
                if (enters || crosses)
                    faults.push_back(name(net) + ": a wire enters the body of element " +
                                     std::to_string(e));
                for (const Terminal t : drawing.terminals(ElementIndex(e)))
                    if (netlist.netOf(t) != net && onSegment(drawing.terminalPosition(t), s))
                        faults.push_back(name(net) + ": a wire touches a pin of another net");
            }
        }
    }
    // No shared stretch: per line, sorted by start, each against the furthest reach so far.
    for (auto *stretches : {&horizontal, &vertical}) {
        std::sort(stretches->begin(), stretches->end(), [](const Stretch &a, const Stretch &b) {
            return std::tie(a.line, a.from) < std::tie(b.line, b.from);
        });
        // reach is the stretch that extends furthest on the current line. With stretches 0 to 100,
        // 10 to 20 and 50 to 60, the third is still held against the first, which a comparison of
        // direct neighbours would miss. Ends that only meet, s.from equal to r.to, share nothing.
        for (std::size_t i = 1, reach = 0; i < stretches->size(); ++i) {
            const Stretch &s = (*stretches)[i], &r = (*stretches)[reach];
            if (s.line == r.line && s.from < r.to && s.net != r.net)
                faults.push_back(name(s.net) + " and " + name(r.net) + " share a stretch");
            if (s.line != r.line || s.to > r.to)
                reach = i;
        }
    }
    return faults;
}

} // namespace quendral::testing
