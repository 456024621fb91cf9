#include "DrawingData.h"

#include <quendral/layout/Layout.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <functional>
#include <queue>
#include <ranges>

namespace quendral::layout {

using namespace geometry;

namespace {

Coord roundUpToRow(Coord value) {
    return (value + row - 1) / row * row;
}

/// Rows a gate's symbol is tall: as many as its longer side has pins, at least one.
Coord gateRows(const Netlist &netlist, GateIndex gate) {
    return std::max<Coord>({1, static_cast<Coord>(netlist.gateInputCount(gate)),
                            static_cast<Coord>(netlist.gateOutputCount(gate))});
}

/// Places an element in its column's slot that starts at `top`.
void placeAt(const Netlist &netlist, PlacedElement &element, Coord top) {
    switch (element.elementKind()) {
    case Drawing::ElementKind::Input: // its pin, a driver, at y ≡ 0 (mod row)
        element.y = top + row / 2;
        element.setHeight(row);
        return;
    case Drawing::ElementKind::Output: // its pin, a reader, at y ≡ row/2
        element.y = top;
        element.setHeight(row);
        return;
    case Drawing::ElementKind::Gate:
        break;
    }
    // Outputs stand one half row below inputs; a gate with as many outputs as rows needs the
    // half row more for its last one.
    const Coord rows = gateRows(netlist, GateIndex(element.index));
    const bool fullOutputs =
        static_cast<Coord>(netlist.gateOutputCount(GateIndex(element.index))) >= rows;
    element.y = top;
    element.setHeight(rows * row + (fullOutputs ? row / 2 : 0));
}

} // namespace

/// Where a pin stands relative to its gate's box: inputs at y ≡ row/2 and outputs at y ≡ 0
/// (mod row), each side centred on the taller one.
Coord pinOffsetY(const Netlist &netlist, GateIndex gate, Terminal pin) {
    const Coord rows = gateRows(netlist, gate);
    const Coord rank = static_cast<Coord>(netlist.pinRank(pin));
    if (netlist.drives(pin)) {
        const Coord shift = (rows - static_cast<Coord>(netlist.gateOutputCount(gate))) / 2;
        return row * (1 + rank + shift);
    }
    const Coord shift = (rows - static_cast<Coord>(netlist.gateInputCount(gate))) / 2;
    return row / 2 + row * (rank + shift);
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

std::uint32_t DrawingBuilder::columnOf(Terminal terminal) const {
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

Coord DrawingBuilder::yOf(Terminal terminal) const {
    if (netlist_.terminalKind(terminal) != Netlist::TerminalKind::GatePin)
        return data_->elements[data_->elementOf(terminal)].y + row / 2;
    const GateIndex gate = netlist_.gateOfPin(terminal);
    if (isBubble(gate))
        return yOf(bubbleReader_[gate]); // once: a bubble's reader is no bubble
    return data_->elements[data_->gateElement[gate]].y + pinOffsetY(netlist_, gate, terminal);
}

Terminal DrawingBuilder::effectiveReader(Terminal reader) const {
    if (bubbleAtPin_.empty() || bubbleAtPin_[reader].isNone())
        return reader;
    const Terminal first = netlist_.firstPin(bubbleAtPin_[reader]);
    return netlist_.drives(first) ? Terminal(first + 1) : first;
}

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

void DrawingBuilder::placeElements(const std::vector<GateIndex> &gates,
                                   const std::vector<PortIndex> &inputs,
                                   const std::vector<PortIndex> &outputs, std::uint32_t columns) {
    auto &elements = data_->elements;
    data_->columns.assign(columns, {});
    columnBegin_.assign(columns + 1, 0);
    columnBegin_[1] = static_cast<std::uint32_t>(inputs.size());
    for (const GateIndex gate : gates)
        if (!isBubble(gate))
            ++columnBegin_[gateColumn_[gate] + 1];
    columnBegin_[columns] += static_cast<std::uint32_t>(outputs.size());
    for (std::uint32_t c = 1; c <= columns; ++c)
        columnBegin_[c] += columnBegin_[c - 1];
    elements.resize(columnBegin_[columns]);
    std::vector<std::uint32_t> fill(columnBegin_.begin(), columnBegin_.end() - 1);
    for (const PortIndex input : inputs)
        elements[fill[0]++] = {Drawing::ElementKind::Input, input, 0};
    for (const GateIndex gate : gates)
        if (!isBubble(gate))
            elements[fill[gateColumn_[gate]]++] = {Drawing::ElementKind::Gate, gate,
                                                   gateColumn_[gate]};
    for (const PortIndex output : outputs)
        elements[fill[columns - 1]++] = {Drawing::ElementKind::Output, output, columns - 1};
    for (std::uint32_t c = 0; c < columns; ++c)
        stack(c);
}

void DrawingBuilder::stack(std::uint32_t column) {
    Coord top = 0;
    for (std::uint32_t e = columnBegin_[column]; e < columnBegin_[column + 1]; ++e) {
        auto &element = data_->elements[e];
        placeAt(netlist_, element, top);
        const auto kind = element.elementKind();
        (kind == Drawing::ElementKind::Gate    ? data_->gateElement[element.index]
         : kind == Drawing::ElementKind::Input ? data_->inputElement[element.index]
                                               : data_->outputElement[element.index]) =
            ElementIndex(e);
        top = roundUpToRow(element.bottom()) + gap;
    }
}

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

void DrawingBuilder::sweep(std::uint32_t column, std::uint32_t neighbour, std::uint32_t stamp) {
    // Each element of `column` moves to the barycenter of its connections to the neighbouring
    // column, just reordered: the mean y of the drivers there of its input nets when sweeping
    // forward, of the readers there of its output nets backward, each connection counted once.
    // Elements without a connection there keep their places; the others fill the remaining
    // places in the order of their barycenters (ties keep their order).
    const bool forward = neighbour < column;
    for (std::uint32_t e = columnBegin_[neighbour]; e < columnBegin_[neighbour + 1]; ++e) {
        const PlacedElement &element = data_->elements[e];
        forEachTerminal(netlist_, element, [&](Terminal t) {
            if (netlist_.drives(t) != forward)
                return;
            const NetIndex net = netlist_.netOf(forward ? t : effectiveReader(t));
            if (net.isNone())
                return;
            auto &places = netPlaces_[net];
            if (places.stamp != stamp)
                places = {0, 0, stamp};
            places.sum += element.y + (element.elementKind() == Drawing::ElementKind::Gate
                                           ? pinOffsetY(netlist_, GateIndex(element.index), t)
                                           : row / 2);
            ++places.count;
        });
    }
    const std::uint32_t first = columnBegin_[column], end = columnBegin_[column + 1];
    keyed_.clear();
    free_.clear();
    for (std::uint32_t e = first; e < end; ++e) {
        const auto &element = data_->elements[e];
        double sum = 0;
        std::uint32_t count = 0;
        forEachTerminal(netlist_, element, [&](Terminal t) {
            if (netlist_.drives(t) == forward)
                return;
            const NetIndex net = netlist_.netOf(forward ? effectiveReader(t) : t);
            if (!net.isNone() && netPlaces_[net].stamp == stamp) {
                sum += netPlaces_[net].sum;
                count += netPlaces_[net].count;
            }
        });
        if (count) {
            keyed_.emplace_back(sum / count, element);
            free_.push_back(e);
        }
    }
    std::stable_sort(keyed_.begin(), keyed_.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (std::size_t i = 0; i < free_.size(); ++i)
        data_->elements[free_[i]] = keyed_[i].second;
    stack(column);
}

void DrawingBuilder::placeBubbles() {
    auto &data = *data_;
    data.bubbleBegin = ElementIndex(static_cast<std::uint32_t>(data.elements.size()));
    if (bubbleReader_.empty())
        return;
    for (std::uint32_t e = 0; e < data.bubbleBegin; ++e) {
        const auto element = data.elements[e];
        if (element.elementKind() != Drawing::ElementKind::Gate)
            continue;
        for (const Terminal t : netlist_.pins(GateIndex(element.index))) {
            const GateIndex gate = bubbleAtPin_[t];
            if (gate.isNone())
                continue;
            const Coord y = yOf(t);
            data.gateElement[gate] = ElementIndex(static_cast<std::uint32_t>(data.elements.size()));
            PlacedElement placed(Drawing::ElementKind::Gate, gate, element.column, true);
            placed.y = y - bubble / 2;
            placed.setHeight(bubble);
            data.elements.push_back(placed);
        }
    }
    data.bubbleOfPin.resize(bubbleAtPin_.size());
    std::transform(bubbleAtPin_.begin(), bubbleAtPin_.end(), data.bubbleOfPin.begin(),
                   [&](GateIndex gate) {
                       return gate.isNone() ? ElementIndex::nothing() : data.gateElement[gate];
                   });
    bubbleAtPin_ = {};
}

void DrawingBuilder::route() {
    auto &data = *data_;
    data.pinStates.assign((netlist_.terminalCount() + 3) / 4, 0); // all Bare
    data.netTrack.assign(netlist_.netCount(), none);
    // A net is drawn when something of it is: marked first for each net an element touches,
    // unmarked again after routing when all its drawn pins stay bare.
    data.drawnNets.assign((netlist_.netCount() + 63) / 64, 0);
    std::size_t touched = 0;
    for (const auto &element : data.elements)
        forEachTerminal(netlist_, element, [&](Terminal t) {
            const NetIndex net = netlist_.netOf(t);
            if (!net.isNone() && !data.isNetDrawn(net)) {
                data.drawnNets[net / 64] |= std::uint64_t{1} << (net % 64);
                ++touched;
            }
        });
    // At most one run per net: reserved, so that the list never needs twice its size to grow.
    data.runs.reserve(touched);
    runChannel_.reserve(touched);
    const auto bare = [&](Terminal t) {
        const auto state = data.pinState(t);
        return state == Drawing::PinState::Bare || state == Drawing::PinState::OnPin;
    };
    for (std::size_t w = 0; w < data.drawnNets.size(); ++w)
        for (std::uint64_t bits = data.drawnNets[w]; bits != 0; bits &= bits - 1) {
            const NetIndex net(static_cast<std::uint32_t>(w * 64 + std::countr_zero(bits)));
            routeNet(net);
            if (std::all_of(netlist_.drivers(net).begin(), netlist_.drivers(net).end(), bare) &&
                std::all_of(netlist_.readers(net).begin(), netlist_.readers(net).end(), bare))
                data.drawnNets[w] &= ~(std::uint64_t{1} << (net % 64));
        }
}

void DrawingBuilder::routeNet(NetIndex net) {
    // A net is wired in the channel right of its first drawn driver's column: that column's
    // drivers and the readers in the next column within reach. Everything else drawn of it gets
    // a stub, and so do the wired drivers when any part of the net is elsewhere.
    const auto setState = [&](Terminal t, Drawing::PinState state) {
        data_->setPinState(t, state);
    };
    const auto drawn = [&](Terminal t) { return whole_ || !data_->elementOf(t).isNone(); };
    const auto drivers = netlist_.drivers(net);
    const auto readers = netlist_.readers(net);
    const bool bubbled = drivers.size() == 1 && readers.size() == 1 &&
                         netlist_.terminalKind(drivers[0]) == Netlist::TerminalKind::GatePin &&
                         isBubble(netlist_.gateOfPin(drivers[0])) &&
                         bubbleReader_[netlist_.gateOfPin(drivers[0])] == readers[0] &&
                         drawn(drivers[0]);
    if (bubbled) {
        setState(drivers[0], Drawing::PinState::OnPin);
        setState(readers[0], Drawing::PinState::OnPin);
        return;
    }
    Terminal main = Terminal::nothing();
    std::size_t drawnCount = 0, drawnReaders = 0;
    for (const Terminal t : drivers)
        if (drawn(t)) {
            ++drawnCount;
            if (main.isNone())
                main = t;
        }
    for (const Terminal t : readers)
        drawnReaders += drawn(t) ? 1 : 0;
    drawnCount += drawnReaders;
    const bool elsewhere = drawnCount < drivers.size() + readers.size();
    if (main.isNone()) { // nothing drawn drives it: each reader names its net
        for (const Terminal t : readers)
            if (drawn(t))
                setState(t, Drawing::PinState::Stubbed);
        return;
    }
    const std::uint32_t channel = columnOf(main);
    const Coord mainY = yOf(main);
    // Only the readers drawn count: in a cone, a net read all over the network may still join
    // two neighbouring gates by a wire.
    const bool tooMany = drawnReaders > static_cast<std::size_t>(options_.maxWiredReaders);
    const Coord reach = static_cast<Coord>(options_.stubRows) * row;
    Coord top = mainY, bottom = mainY;
    bool anyWired = false, anyStubbed = elsewhere;
    // The column is asked first: it costs less than the place.
    const auto withinReach = [&](Terminal reader) {
        if (tooMany || columnOf(reader) != channel + 1)
            return false;
        const Coord y = yOf(reader);
        if (std::abs(y - mainY) > reach)
            return false;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        return true;
    };
    for (const Terminal t : readers) {
        if (!drawn(t))
            continue;
        const bool wired = withinReach(t);
        setState(t, wired ? Drawing::PinState::Wired : Drawing::PinState::Stubbed);
        anyWired = anyWired || wired;
        anyStubbed = anyStubbed || !wired;
    }
    for (const Terminal t : drivers) {
        if (!drawn(t))
            continue;
        if (anyWired && columnOf(t) == channel) {
            const Coord y = yOf(t);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        } else
            anyStubbed = true;
    }
    if (!anyWired && drawnCount == 1 && !elsewhere)
        return; // a lone driver: nothing to draw
    for (const Terminal t : drivers)
        if (drawn(t))
            setState(t, anyWired && columnOf(t) == channel && !anyStubbed
                            ? Drawing::PinState::Wired
                            : Drawing::PinState::Stubbed);
    if (anyWired) {
        runChannel_.push_back(channel);
        data_->runs.push_back({top, bottom, net});
    }
}

void DrawingBuilder::assignTracks() {
    // Left edge: each channel's runs by their top; each takes the lowest track free above it.
    auto &data = *data_;
    const auto channels = static_cast<std::uint32_t>(data.columns.size());
    data.channelRuns.assign(channels + 1, 0);
    for (const std::uint32_t channel : runChannel_)
        ++data.channelRuns[channel + 1];
    for (std::uint32_t c = 1; c <= channels; ++c)
        data.channelRuns[c] += data.channelRuns[c - 1];
    std::vector<Run> sorted(data.runs.size());
    std::vector<std::uint32_t> fill(data.channelRuns.begin(), data.channelRuns.end() - 1);
    for (std::size_t r = 0; r < data.runs.size(); ++r)
        sorted[fill[runChannel_[r]]++] = data.runs[r];
    data.runs = std::move(sorted);
    runChannel_ = {};
    data.channelLongestRun.assign(channels, 0);
    using Busy = std::pair<Coord, std::uint32_t>; // bottom, track
    std::priority_queue<Busy, std::vector<Busy>, std::greater<>> busy;
    std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<>> free;
    for (std::uint32_t c = 0; c < channels; ++c) {
        const auto first = data.runs.begin() + data.channelRuns[c];
        const auto last = data.runs.begin() + data.channelRuns[c + 1];
        std::sort(first, last, [](const Run &a, const Run &b) { return a.top < b.top; });
        busy = {};
        free = {};
        std::uint32_t tracks = 0;
        for (auto run = first; run != last; ++run) {
            while (!busy.empty() && busy.top().first < run->top) {
                free.push(busy.top().second);
                busy.pop();
            }
            std::uint32_t track = tracks;
            if (free.empty())
                ++tracks;
            else {
                track = free.top();
                free.pop();
            }
            busy.push({run->bottom, track});
            data.netTrack[run->net] = track;
            data.channelLongestRun[c] = std::max(data.channelLongestRun[c], run->bottom - run->top);
        }
        data.columns[c].trackCount = tracks;
    }
}

void DrawingBuilder::placeColumns() {
    auto &data = *data_;
    Coord x = 0, bottom = 0;
    for (std::uint32_t c = 0; c < data.columns.size(); ++c) {
        auto &column = data.columns[c];
        column.x = x;
        column.right = x + 2 * lead + bodyWidth;
        column.firstElement = ElementIndex(columnBegin_[c]);
        column.endElement = ElementIndex(columnBegin_[c + 1]);
        if (column.endElement > column.firstElement)
            bottom = std::max(bottom, data.elements[column.endElement - 1].bottom());
        const Coord tracks = static_cast<Coord>(column.trackCount);
        x = column.right + 2 * channelMargin + std::max<Coord>(tracks - 1, 0) * trackPitch;
    }
    const Coord right = data.columns.empty() ? 0 : data.columns.back().right;
    data.bounds = {-channelMargin, -row, right + 2 * channelMargin, bottom + 2 * row};
}

Drawing DrawingBuilder::build(const std::vector<GateIndex> &gates,
                              const std::vector<PortIndex> &inputs,
                              const std::vector<PortIndex> &outputs) {
    auto &data = *data_;
    whole_ = gates.size() == netlist_.gateCount();
    gateColumn_.assign(netlist_.gateCount(), none);
    for (const GateIndex gate : gates)
        gateColumn_[gate] = 0;
    data.gateElement.assign(netlist_.gateCount(), ElementIndex::nothing());
    data.inputElement.assign(netlist_.inputCount(), ElementIndex::nothing());
    data.outputElement.assign(netlist_.outputCount(), ElementIndex::nothing());
    back_.assign(netlist_.terminalCount(), 0);
    const bool inOrder = whole_ && driversPrecedeReaders();
    if (!inOrder)
        findFeedback(gates);
    if (options_.bubbles)
        chooseBubbles(gates);
    const std::uint32_t columns =
        inOrder ? assignColumnsInReverseDocumentOrder() : assignColumns(gates);
    postorder_ = {};
    placeElements(gates, inputs, outputs, columns);

    netPlaces_.assign(netlist_.netCount(), {0, 0, none});
    std::uint32_t stamp = 0;
    if (options_.sweeps >= 1)
        for (std::uint32_t c = 1; c + 1 < columns; ++c)
            sweep(c, c - 1, stamp++);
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
            reached[start.gate] = 1;
            next.push_back(start.gate);
        } else if (!start.net.isNone() && depth >= 1) {
            reach(start.net);
            level = 1;
        }
        while (!next.empty()) {
            layer.swap(next);
            next.clear();
            for (const GateIndex gate : layer) {
                add(gate);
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
    std::sort(gates.begin(), gates.end(), [&](GateIndex a, GateIndex b) {
        return netlist.gateNumber(a) < netlist.gateNumber(b);
    });
    std::vector<PortIndex> inputs, outputs;
    std::vector<std::uint8_t> netSeen(netlist.netCount(), 0);
    for (const GateIndex gate : gates)
        for (const Terminal t : netlist.pins(gate)) {
            const NetIndex net = netlist.netOf(t);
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
