#include "DrawingData.h"

#include <algorithm>

namespace quendral::layout {

using namespace geometry;

Coord pinOffsetY(const Netlist &netlist, std::uint32_t gate, Terminal pin);

Drawing::Drawing(std::unique_ptr<Data> data) : data_(std::move(data)) {}
Drawing::Drawing(Drawing &&) noexcept = default;
Drawing &Drawing::operator=(Drawing &&) noexcept = default;
Drawing::~Drawing() = default;

const Netlist &Drawing::netlist() const noexcept {
    return *data_->netlist;
}

std::span<const Drawing::Element> Drawing::elements() const noexcept {
    return data_->elements;
}
std::span<const Drawing::Column> Drawing::columns() const noexcept {
    return data_->columns;
}
std::span<const Drawing::Element> Drawing::bubbles() const noexcept {
    return std::span<const Element>(data_->elements).subspan(data_->bubbleBegin);
}

std::uint32_t Drawing::elementOfGate(std::uint32_t gate) const noexcept {
    return data_->gateElement[gate];
}
std::uint32_t Drawing::elementOfInput(std::uint32_t input) const noexcept {
    return data_->inputElement[input];
}
std::uint32_t Drawing::elementOfOutput(std::uint32_t output) const noexcept {
    return data_->outputElement[output];
}

std::span<const Terminal> Drawing::terminalsOf(std::uint32_t element) const noexcept {
    const auto &e = data_->elements[element];
    const auto &netlist = *data_->netlist;
    switch (e.kind) {
    case ElementKind::Gate:
        return netlist.terminalRange(netlist.firstPin(e.index), netlist.endPin(e.index));
    case ElementKind::Input:
        return netlist.terminalRange(netlist.inputTerminal(e.index),
                                     netlist.inputTerminal(e.index) + 1);
    case ElementKind::Output:
        break;
    }
    return netlist.terminalRange(netlist.outputTerminal(e.index),
                                 netlist.outputTerminal(e.index) + 1);
}

bool Drawing::isDrawn(Terminal terminal) const noexcept {
    return data_->elementOf(terminal) != none;
}

Point Drawing::terminalPosition(Terminal terminal) const noexcept {
    const auto &netlist = *data_->netlist;
    const auto owner = netlist.owner(terminal);
    switch (netlist.terminalKind(terminal)) {
    case Netlist::TerminalKind::GatePin: {
        const Element &element = data_->elements[data_->gateElement[owner]];
        const Rect &box = element.box;
        if (element.bubble)
            return {netlist.drives(terminal) ? box.right() : box.x, box.y + bubble / 2};
        if (!data_->bubbleOfPin.empty() && data_->bubbleOfPin[terminal] != none)
            return {box.x - lead, data_->elements[data_->bubbleOfPin[terminal]].box.y + bubble / 2};
        return {netlist.drives(terminal) ? box.right() + lead : box.x - lead,
                box.y + pinOffsetY(netlist, owner, terminal)};
    }
    case Netlist::TerminalKind::Input: {
        const Rect &box = data_->elements[data_->inputElement[owner]].box;
        return {box.right() + lead, box.y + row / 2};
    }
    case Netlist::TerminalKind::Output:
        break;
    }
    const Rect &box = data_->elements[data_->outputElement[owner]].box;
    return {box.x - lead, box.y + row / 2};
}

Drawing::PinState Drawing::pinState(Terminal terminal) const noexcept {
    return data_->pinState[terminal];
}

std::span<const std::uint32_t> Drawing::drawnNets() const noexcept {
    return data_->drawnNets;
}

namespace {

/// The element a terminal belongs to.
std::uint32_t elementOfTerminal(const Drawing::Data &data, Terminal terminal) {
    const auto &netlist = *data.netlist;
    const auto owner = netlist.owner(terminal);
    switch (netlist.terminalKind(terminal)) {
    case Netlist::TerminalKind::GatePin:
        return data.gateElement[owner];
    case Netlist::TerminalKind::Input:
        return data.inputElement[owner];
    case Netlist::TerminalKind::Output:
        break;
    }
    return data.outputElement[owner];
}

} // namespace

std::uint32_t Drawing::channelOfNet(std::uint32_t net) const noexcept {
    if (data_->netTrack[net] == none)
        return none;
    for (const Terminal t : data_->netlist->drivers(net))
        if (isDrawn(t))
            return data_->elements[elementOfTerminal(*data_, t)].column;
    return none;
}
std::uint32_t Drawing::trackOfNet(std::uint32_t net) const noexcept {
    return data_->netTrack[net];
}
Coord Drawing::trackX(std::uint32_t channel, std::uint32_t track) const noexcept {
    return data_->columns[channel].right + channelMargin + static_cast<Coord>(track) * trackPitch;
}

void Drawing::geometryOfNet(std::uint32_t net, NetGeometry &geometry) const {
    geometry.clear();
    const auto &netlist = *data_->netlist;
    const std::uint32_t channel = channelOfNet(net);
    const bool wired = channel != none;
    const Coord x = wired ? trackX(channel, data_->netTrack[net]) : 0;
    const auto stub = [&](Terminal t, Point at, bool drives) {
        // A driver's stub leaves its pin to the right, a reader's comes in from the left; the
        // label stands above it, starting at a driver's pin and ending at a reader's.
        const Coord end = drives ? at.x + stubLength : at.x - stubLength;
        geometry.stubs.push_back(
            {{at, {end, at.y}}, {drives ? at.x + 1 : at.x - 1, at.y - labelSize / 2}, !drives, t});
        return Point{end, at.y};
    };
    std::vector<Coord> attached;
    const auto visit = [&](Terminal t) {
        if (!isDrawn(t))
            return;
        const PinState state = data_->pinState[t];
        if (state == PinState::Bare || state == PinState::OnPin)
            return;
        const bool drives = netlist.drives(t);
        const Point at = terminalPosition(t);
        const bool onTrack =
            wired && (drives ? data_->elements[elementOfTerminal(*data_, t)].column == channel
                             : state == PinState::Wired);
        Point from = at;
        if (state == PinState::Stubbed)
            from = stub(t, at, drives);
        if (onTrack) {
            geometry.wires.push_back({from, {x, at.y}});
            attached.push_back(at.y);
        }
    };
    for (const Terminal t : netlist.drivers(net))
        visit(t);
    for (const Terminal t : netlist.readers(net))
        visit(t);
    if (attached.empty())
        return;
    const auto [low, high] = std::minmax_element(attached.begin(), attached.end());
    const Coord top = *low, bottom = *high;
    geometry.wires.push_back({{x, top}, {x, bottom}});
    for (const Coord y : attached)
        if (y > top && y < bottom)
            geometry.junctions.push_back({x, y});
}

void Drawing::segmentsOfNet(std::uint32_t net, std::vector<Segment> &segments) const {
    NetGeometry geometry;
    geometryOfNet(net, geometry);
    segments.insert(segments.end(), geometry.wires.begin(), geometry.wires.end());
    for (const Stub &stub : geometry.stubs)
        segments.push_back(stub.line);
}

Rect Drawing::bounds() const noexcept {
    return data_->bounds;
}

namespace {

/// The columns whose x range (with the channel to their right) meets [left, right].
std::pair<std::size_t, std::size_t> columnsBetween(std::span<const Drawing::Column> columns,
                                                   Coord left, Coord right) {
    const auto first =
        std::partition_point(columns.begin(), columns.end(), [&](const Drawing::Column &c) {
            return &c + 1 != columns.data() + columns.size() ? (&c + 1)->x < left
                                                             : c.right + channelMargin < left;
        });
    const auto last = std::partition_point(first, columns.end(),
                                           [&](const Drawing::Column &c) { return c.x <= right; });
    return {static_cast<std::size_t>(first - columns.begin()),
            static_cast<std::size_t>(last - columns.begin())};
}

} // namespace

void Drawing::elementsIn(const Rect &area, std::vector<std::uint32_t> &found) const {
    const auto &elements = data_->elements;
    const auto range = columnsBetween(columns(), area.x - lead, area.right() + lead);
    const std::size_t first = range.first, last = range.second;
    for (std::size_t c = first; c < last; ++c) {
        const Column &column = data_->columns[c];
        // Elements of a column do not overlap, so their bottoms ascend with their tops.
        auto e = std::partition_point(
            elements.begin() + column.firstElement, elements.begin() + column.endElement,
            [&](const Element &element) { return element.box.bottom() < area.y; });
        for (; e != elements.begin() + column.endElement && e->box.y <= area.bottom(); ++e) {
            const Rect reach{e->box.x - lead, e->box.y, e->box.width + 2 * lead, e->box.height};
            if (reach.intersects(area))
                found.push_back(static_cast<std::uint32_t>(e - elements.begin()));
        }
    }
    // Bubbles lie in the channels; they are few beside the gates they sit on, and sorted by
    // column, so the same search over them by column and y.
    const auto bubbleList = bubbles();
    auto b = std::partition_point(bubbleList.begin(), bubbleList.end(),
                                  [&](const Element &e) { return e.column < first; });
    for (; b != bubbleList.end() && b->column < last; ++b)
        if (b->box.intersects(area))
            found.push_back(
                static_cast<std::uint32_t>(data_->bubbleBegin + (b - bubbleList.begin())));
}

void Drawing::netsIn(const Rect &area, std::vector<std::uint32_t> &found) const {
    const auto start = found.size();
    const auto range =
        columnsBetween(columns(), area.x - channelMargin, area.right() + channelMargin);
    const std::size_t first = range.first, last = range.second;
    // Wires: the runs of the channels in range whose vertical may reach into the area.
    for (std::size_t c = first; c < last && c < data_->channelLongestRun.size(); ++c) {
        const auto begin = data_->runs.begin() + data_->channelRuns[c];
        const auto end = data_->runs.begin() + data_->channelRuns[c + 1];
        auto run = std::partition_point(
            begin, end, [&](const Run &r) { return r.top < area.y - data_->channelLongestRun[c]; });
        for (; run != end && run->top <= area.bottom(); ++run)
            if (run->bottom >= area.y)
                found.push_back(run->net);
    }
    // Stubs: at the pins of the elements in range (widened by a stub and a label).
    std::vector<std::uint32_t> near;
    elementsIn({area.x - channelMargin, area.y - row, area.width + 2 * channelMargin,
                area.height + 2 * row},
               near);
    for (const std::uint32_t element : near)
        for (const Terminal t : terminalsOf(element))
            if (data_->pinState[t] == PinState::Stubbed)
                found.push_back(data_->netlist->netOf(t));
    std::sort(found.begin() + static_cast<std::ptrdiff_t>(start), found.end());
    found.erase(std::unique(found.begin() + static_cast<std::ptrdiff_t>(start), found.end()),
                found.end());
}

std::uint32_t Drawing::elementAt(Point point) const {
    std::vector<std::uint32_t> found;
    elementsIn({point.x, point.y, 0, 0}, found);
    for (auto e = found.rbegin(); e != found.rend(); ++e) // bubbles, listed last, lie on top
        if (data_->elements[*e].box.contains(point))
            return *e;
    return none;
}

Terminal Drawing::terminalAt(Point point, Coord tolerance) const {
    std::vector<std::uint32_t> found;
    elementsIn({point.x - tolerance, point.y - tolerance, 2 * tolerance, 2 * tolerance}, found);
    Terminal best = none;
    Coord bestDistance = tolerance + 1;
    for (const std::uint32_t element : found)
        for (const Terminal t : terminalsOf(element)) {
            const Point at = terminalPosition(t);
            const Coord distance = std::max(std::abs(at.x - point.x), std::abs(at.y - point.y));
            if (distance < bestDistance) {
                best = t;
                bestDistance = distance;
            }
        }
    return best;
}

std::uint32_t Drawing::netAt(Point point, Coord tolerance) const {
    std::vector<std::uint32_t> nets;
    netsIn({point.x - tolerance, point.y - tolerance, 2 * tolerance, 2 * tolerance}, nets);
    std::vector<Segment> segments;
    for (const std::uint32_t net : nets) {
        segments.clear();
        segmentsOfNet(net, segments);
        for (const Segment &s : segments) {
            const Rect span{std::min(s.from.x, s.to.x) - tolerance,
                            std::min(s.from.y, s.to.y) - tolerance,
                            std::abs(s.to.x - s.from.x) + 2 * tolerance,
                            std::abs(s.to.y - s.from.y) + 2 * tolerance};
            if (span.contains(point))
                return net;
        }
    }
    return none;
}

std::size_t Drawing::bytesUsed() const noexcept {
    const auto bytes = [](const auto &v) { return v.capacity() * sizeof(v[0]); };
    const Data &d = *data_;
    return sizeof d + bytes(d.elements) + bytes(d.columns) + bytes(d.gateElement) +
           bytes(d.inputElement) + bytes(d.outputElement) + bytes(d.pinState) + bytes(d.drawnNets) +
           bytes(d.netTrack) + bytes(d.runs) + bytes(d.channelRuns) + bytes(d.channelLongestRun) +
           bytes(d.bubbleOfPin);
}

} // namespace quendral::layout
