/*
 * Answers questions about a finished layout: where elements, pins and wires stand, and what lies
 * in a rectangle or at a point. The data is kept sorted (columns by x, a column's elements by y,
 * bubbles last by column), so area searches are binary searches that first narrow the columns and
 * then the elements or runs. Point lookups search a small rectangle this way and then test the
 * candidates exactly. Wires, stubs and junctions are not read from storage but worked out per net
 * from its track, its pins' states and their positions.
 */
#include "DrawingData.h"

#include <algorithm>
#include <bit>

namespace quendral::layout {

using namespace geometry;

// The drawing owns its data alone. Once moved from it has none, and as the queries below read
// through data_ unchecked, it may then only be assigned to or destroyed.
Drawing::Drawing(std::unique_ptr<Data> data) : data_(std::move(data)) {}
Drawing::Drawing(Drawing &&) noexcept = default;
Drawing &Drawing::operator=(Drawing &&) noexcept = default;
Drawing::~Drawing() = default;

const Netlist &Drawing::netlist() const noexcept {
    return *data_->netlist;
}

Drawing::ElementList Drawing::elements() const noexcept {
    return {this, ElementIndex(0),
            ElementIndex(static_cast<std::uint32_t>(data_->elements.size()))};
}
Drawing::Element Drawing::element(ElementIndex e) const noexcept {
    return data_->element(e);
}
std::span<const Drawing::Column> Drawing::columns() const noexcept {
    return data_->columns;
}
Drawing::ElementList Drawing::bubbles() const noexcept {
    // Bubbles are the tail of the element table, so elements() covers them as well.
    return {this, data_->bubbleBegin,
            ElementIndex(static_cast<std::uint32_t>(data_->elements.size()))};
}

std::pair<ElementIndex, ElementIndex>
Drawing::elementsOfColumnBetween(const Column &column, Coord top, Coord bottom) const noexcept {
    // Elements of a column do not overlap, so their bottoms ascend with their tops.
    const auto &elements = data_->elements;
    const auto begin = elements.begin() + column.firstElement;
    const auto end = elements.begin() + column.endElement;
    // Both edges count as inside. For elements spanning 0-8, 12-20, 28-36 and 40-48, a top of 10
    // and a bottom of 30 give first = 1 (20 is the first bottom not above 10) and last = 3 (40 is
    // the first top below 30), so elements 1 and 2. The second search starts at first, so the
    // range can be empty but never reversed.
    const auto first = std::partition_point(
        begin, end, [top](const PlacedElement &e) { return e.bottom() < top; });
    const auto last = std::partition_point(
        first, end, [bottom](const PlacedElement &e) { return e.y <= bottom; });
    return {ElementIndex(static_cast<std::uint32_t>(first - elements.begin())),
            ElementIndex(static_cast<std::uint32_t>(last - elements.begin()))};
}

std::pair<std::size_t, std::size_t> Drawing::columnsBetween(Coord left, Coord right,
                                                            ColumnReach reach) const noexcept {
    const auto all = columns();
    const auto reachesLeft = [&](const Column &c) {
        if (reach == ColumnReach::Elements)
            return c.right >= left;
        // With its channel, a column reaches to the x of the next one, and the last column to
        // channelMargin past its right edge. If a column ends at 10 and the next starts at 50, a
        // left of 30 still finds the first column here, but not with ColumnReach::Elements.
        // Stepping to the next column through &c works only because c refers into the span itself;
        // a copy would break it.
        return &c + 1 != all.data() + all.size() ? (&c + 1)->x >= left
                                                 : c.right + channelMargin >= left;
    };
    const auto first = std::partition_point(all.begin(), all.end(),
                                            [&](const Column &c) { return !reachesLeft(c); });
    const auto last =
        std::partition_point(first, all.end(), [&](const Column &c) { return c.x <= right; });
    return {static_cast<std::size_t>(first - all.begin()),
            static_cast<std::size_t>(last - all.begin())};
}

ElementIndex Drawing::elementOfGate(GateIndex gate) const noexcept {
    return data_->gateElement[gate];
}
ElementIndex Drawing::elementOfInput(PortIndex input) const noexcept {
    return data_->inputElement[input];
}
ElementIndex Drawing::elementOfOutput(PortIndex output) const noexcept {
    return data_->outputElement[output];
}
ElementIndex Drawing::elementOf(Terminal terminal) const noexcept {
    return data_->elementOf(terminal);
}
Symbol Drawing::gateSymbol(GateIndex gate) const noexcept {
    return data_->symbols.of(gate);
}
bool Drawing::isBubbled(GateIndex gate) const noexcept {
    // A gate may have no element, so this is checked before the element table is indexed.
    const ElementIndex element = data_->gateElement[gate];
    return !element.isNone() && data_->elements[element].bubble;
}

// Together with endTerminal() this gives a half-open range: all pins of a gate, which are numbered
// consecutively, or the single terminal of an input or output.
Terminal Drawing::firstTerminal(ElementIndex element) const noexcept {
    const PlacedElement &e = data_->elements[element];
    const Netlist &netlist = *data_->netlist;
    switch (e.elementKind()) {
    case ElementKind::Gate:
        return netlist.firstPin(GateIndex(e.index));
    case ElementKind::Input:
        return netlist.inputTerminal(PortIndex(e.index));
    case ElementKind::Output:
        break;
    }
    return netlist.outputTerminal(PortIndex(e.index));
}

Terminal Drawing::endTerminal(ElementIndex element) const noexcept {
    const PlacedElement &e = data_->elements[element];
    if (e.elementKind() == ElementKind::Gate)
        return data_->netlist->endPin(GateIndex(e.index));
    return Terminal(firstTerminal(element) + 1);
}

bool Drawing::isDrawn(Terminal terminal) const noexcept {
    return !data_->elementOf(terminal).isNone();
}

Point Drawing::terminalPosition(Terminal terminal) const noexcept {
    const auto &netlist = *data_->netlist;
    // The terminal must be drawn (see isDrawn()), since its element is used as an index unchecked.
    const PlacedElement &element = data_->elements[data_->elementOf(terminal)];
    switch (netlist.terminalKind(terminal)) {
    case Netlist::TerminalKind::GatePin: {
        const Coord x = data_->columns[element.column].x; // of the column's input pins
        // A bubble sits just left of its column's input pins: its output is at the column's x, its
        // input one bubble width further left, both at half its height.
        if (element.bubble)
            return {netlist.drives(terminal) ? x : x - bubble, element.y + bubble / 2};
        // A pin with a bubble in front moves to the bubble's middle height, so that it meets the
        // bubble's output instead of standing at its usual offset on the gate.
        if (!data_->bubbleOfPin.empty() && !data_->bubbleOfPin[terminal].isNone())
            return {x, data_->elements[data_->bubbleOfPin[terminal]].y + bubble / 2};
        return {netlist.drives(terminal) ? x + 2 * lead + bodyWidth : x,
                element.y + pinOffsetY(netlist, GateIndex(element.index), terminal)};
    }
    case Netlist::TerminalKind::Input:
        return {data_->columns[element.column].right, element.y + row / 2};
    case Netlist::TerminalKind::Output:
        break;
    }
    return {data_->columns[element.column].x, element.y + row / 2};
}

Drawing::PinState Drawing::pinState(Terminal terminal) const noexcept {
    return data_->pinState(terminal);
}

Drawing::NetList Drawing::drawnNets() const noexcept {
    return NetList(this);
}
bool Drawing::isNetDrawn(NetIndex net) const noexcept {
    return data_->isNetDrawn(net);
}

Drawing::NetList::NetList(const Drawing *drawing)
    : drawing_(drawing),
      end_(drawing, NetIndex(static_cast<std::uint32_t>(drawing->data_->netlist->netCount()))) {}

// Moves to the next net whose bit is set, staying put if the current one is. From net 70, word 1
// is shifted right by 6; if the lowest bit left is bit 3, the next net is 73, and if none is left,
// the search goes on at net 128.
void Drawing::NetList::Iterator::skipUndrawn() noexcept {
    const auto &words = drawing_->data_->drawnNets;
    const auto count = static_cast<std::uint32_t>(drawing_->data_->netlist->netCount());
    while (net_ < count) {
        const std::uint64_t rest = words[net_ / 64] >> (net_ % 64);
        if (rest != 0) {
            // The minimum keeps a bit set beyond the last net from yielding an index past the end.
            net_ = NetIndex(
                std::min(count, net_ + static_cast<std::uint32_t>(std::countr_zero(rest))));
            return;
        }
        net_ = NetIndex((net_ / 64 + 1) * 64);
    }
    // The jump to a whole word can overshoot the count; the iterator must stop exactly there to
    // equal the end.
    net_ = NetIndex(count);
}

// A channel has the number of the column on its left, so a net's channel is the column of its
// first drawn driver. A net without a track, or with no drawn driver, has none.
std::uint32_t Drawing::channelOfNet(NetIndex net) const noexcept {
    if (data_->netTrack[net] == none)
        return none;
    for (const Terminal t : data_->netlist->drivers(net))
        if (isDrawn(t))
            return data_->elements[data_->elementOf(t)].column;
    return none;
}
std::uint32_t Drawing::trackOfNet(NetIndex net) const noexcept {
    return data_->netTrack[net];
}
// Track 0 lies channelMargin right of the column. If the margin were 10 and the pitch 4, track 3
// beside a column ending at 200 would be at x = 222.
Coord Drawing::trackX(std::uint32_t channel, std::uint32_t track) const noexcept {
    return data_->columns[channel].right + channelMargin + static_cast<Coord>(track) * trackPitch;
}

// Visits the drawn pins of the net, drivers first, adding a stub for each stubbed pin and a
// horizontal wire for each pin on the track. The heights of those wires then give the vertical and
// its junctions. Earlier content of geometry is discarded, so one object can serve many nets.
void Drawing::geometryOfNet(NetIndex net, NetGeometry &geometry) const {
    geometry.clear();
    const auto &netlist = *data_->netlist;
    const std::uint32_t channel = channelOfNet(net);
    const bool wired = channel != none;
    // The 0 is never drawn, because no pin counts as on the track unless the net is wired.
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
        const PinState state = data_->pinState(t);
        if (state == PinState::Bare || state == PinState::OnPin)
            return;
        const bool drives = netlist.drives(t);
        const Point at = terminalPosition(t);
        // A driver joins the track if it stands in the channel's own column, even when it is
        // stubbed as well; a driver in another column does not. A reader joins only when its state
        // is Wired.
        const bool onTrack =
            wired && (drives ? data_->elements[data_->elementOf(t)].column == channel
                             : state == PinState::Wired);
        // The wire of a stubbed driver goes on from the end of its stub, so the two do not
        // overlap.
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
    // Pins attached at y 10, 30 and 50 give a vertical from 10 to 50 and one junction at 30; the
    // ends get none. A single attached pin gives a vertical of no length and no junction.
    const auto [low, high] = std::minmax_element(attached.begin(), attached.end());
    const Coord top = *low, bottom = *high;
    geometry.wires.push_back({{x, top}, {x, bottom}});
    for (const Coord y : attached)
        if (y > top && y < bottom)
            geometry.junctions.push_back({x, y});
}

// Adds to segments without clearing it, so a caller that wants one net alone clears it first, as
// netAt() does. Labels and junctions are left out.
void Drawing::segmentsOfNet(NetIndex net, std::vector<Segment> &segments) const {
    NetGeometry geometry;
    geometryOfNet(net, geometry);
    segments.insert(segments.end(), geometry.wires.begin(), geometry.wires.end());
    for (const Stub &stub : geometry.stubs)
        segments.push_back(stub.line);
}

Rect Drawing::bounds() const noexcept {
    return data_->bounds;
}

// Appends to found, the columns' elements first and the bubbles after them; elementAt() relies on
// that order. Elements in columns are matched by the width of their column, not by their own box,
// so a caller that needs an exact hit must still test the box.
void Drawing::elementsIn(const Rect &area, std::vector<ElementIndex> &found) const {
    // The wider search also takes in columns starting just right of the area, whose bubbles lie to
    // the left of their pins. The columns' own elements are tested against the unwidened area
    // below.
    const auto range =
        columnsBetween(area.x - lead, area.right() + lead, ColumnReach::ElementsAndChannel);
    const std::size_t first = range.first, last = range.second;
    for (std::size_t c = first; c < last; ++c) {
        const Column &column = data_->columns[c];
        const auto [begin, end] = elementsOfColumnBetween(column, area.y, area.bottom());
        // Every element of the column reaches from its input pins to its output pins.
        if (column.x <= area.right() && area.x <= column.right)
            for (ElementIndex e = begin; e < end; ++e)
                found.push_back(e);
    }
    // Bubbles lie in the channels; they are few beside the gates they sit on, and sorted by
    // column, so the same search over them by column and y.
    const auto &elements = data_->elements;
    auto b = std::partition_point(elements.begin() + data_->bubbleBegin, elements.end(),
                                  [&](const PlacedElement &e) { return e.column < first; });
    for (; b != elements.end() && b->column < last; ++b) {
        const ElementIndex e(static_cast<std::uint32_t>(b - elements.begin()));
        if (data_->element(e).box.intersects(area))
            found.push_back(e);
    }
}

// Finds candidates rather than exact hits: a run is matched by its channel and vertical extent,
// without comparing its x. The nets are appended, and only the new part is sorted and freed of
// duplicates, so what found held before stays as it was.
void Drawing::netsIn(const Rect &area, std::vector<NetIndex> &found) const {
    const auto start = found.size();
    const auto range = columnsBetween(area.x - channelMargin, area.right() + channelMargin,
                                      ColumnReach::ElementsAndChannel);
    const std::size_t first = range.first, last = range.second;
    // Wires: the runs of the channels in range whose vertical may reach into the area.
    for (std::size_t c = first; c < last && c < data_->channelLongestRun.size(); ++c) {
        // The runs of channel c lie between two neighbouring offsets, so channelRuns needs one
        // entry more than there are channels.
        const auto begin = data_->runs.begin() + data_->channelRuns[c];
        const auto end = data_->runs.begin() + data_->channelRuns[c + 1];
        // Runs are sorted by top, and none in this channel is longer than its longest run. With an
        // area starting at 100 and a longest run of 40, a run with its top above 60 ends before
        // 100 and is skipped. The rest still need the test of their bottom, as shorter ones may
        // end too early.
        auto run = std::partition_point(
            begin, end, [&](const Run &r) { return r.top < area.y - data_->channelLongestRun[c]; });
        for (; run != end && run->top <= area.bottom(); ++run)
            if (run->bottom >= area.y)
                found.push_back(run->net);
    }
    // Stubs: at the pins of the elements in range (widened by a stub and a label).
    std::vector<ElementIndex> near;
    elementsIn({area.x - channelMargin, area.y - row, area.width + 2 * channelMargin,
                area.height + 2 * row},
               near);
    for (const ElementIndex element : near)
        for (const Terminal t : terminals(element))
            if (data_->pinState(t) == PinState::Stubbed)
                found.push_back(data_->netlist->netOf(t));
    // One net can turn up through its run and through several stubs. The sorting brings these
    // together for unique(), and also makes netAt() try nets in index order.
    std::sort(found.begin() + static_cast<std::ptrdiff_t>(start), found.end());
    found.erase(std::unique(found.begin() + static_cast<std::ptrdiff_t>(start), found.end()),
                found.end());
}

ElementIndex Drawing::elementAt(Point point) const {
    std::vector<ElementIndex> found;
    elementsIn({point.x, point.y, 0, 0}, found);
    for (auto e = found.rbegin(); e != found.rend(); ++e) // bubbles, listed last, lie on top
        if (data_->element(*e).box.contains(point))
            return *e;
    return ElementIndex::nothing();
}

Terminal Drawing::terminalAt(Point point, Coord tolerance) const {
    std::vector<ElementIndex> found;
    elementsIn({point.x - tolerance, point.y - tolerance, 2 * tolerance, 2 * tolerance}, found);
    Terminal best = Terminal::nothing();
    // Starting one above the tolerance lets a pin exactly at the tolerance count: with 5, a
    // distance of 5 is taken and 6 is not. The larger of the x and y distances is compared, and on
    // a tie the pin found first stays.
    Coord bestDistance = tolerance + 1;
    for (const ElementIndex element : found)
        for (const Terminal t : terminals(element)) {
            const Point at = terminalPosition(t);
            const Coord distance = std::max(std::abs(at.x - point.x), std::abs(at.y - point.y));
            if (distance < bestDistance) {
                best = t;
                bestDistance = distance;
            }
        }
    return best;
}

NetIndex Drawing::netAt(Point point, Coord tolerance) const {
    std::vector<NetIndex> nets;
    netsIn({point.x - tolerance, point.y - tolerance, 2 * tolerance, 2 * tolerance}, nets);
    std::vector<Segment> segments;
    // The first net with a segment close enough wins, which is the one with the lowest index and
    // not always the nearest.
    for (const NetIndex net : nets) {
        segments.clear();
        segmentsOfNet(net, segments);
        for (const Segment &s : segments) {
            // Widening gives a flat segment an area to hit: from (10, 20) to (50, 20) with a
            // tolerance of 3, the rectangle starts at (7, 17) and is 46 wide and 6 high.
            const Rect span{std::min(s.from.x, s.to.x) - tolerance,
                            std::min(s.from.y, s.to.y) - tolerance,
                            std::abs(s.to.x - s.from.x) + 2 * tolerance,
                            std::abs(s.to.y - s.from.y) + 2 * tolerance};
            if (span.contains(point))
                return net;
        }
    }
    return NetIndex::nothing();
}

std::size_t Drawing::bytesUsed() const noexcept {
    // Counts capacity rather than size, so room reserved but not filled is included. The netlist
    // the drawing refers to is not.
    const auto bytes = [](const auto &v) { return v.capacity() * sizeof(v[0]); };
    const Data &d = *data_;
    return sizeof d + bytes(d.elements) + bytes(d.columns) + bytes(d.gateElement) +
           bytes(d.inputElement) + bytes(d.outputElement) + bytes(d.pinStates) +
           bytes(d.drawnNets) + bytes(d.netTrack) + bytes(d.runs) + bytes(d.channelRuns) +
           bytes(d.channelLongestRun) + bytes(d.bubbleOfPin);
}

} // namespace quendral::layout
