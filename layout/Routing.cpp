// Routing: each net's wires into the channels between columns, and the runs onto tracks.
#include "DrawingBuilder.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <queue>
#include <vector>

namespace quendral::layout {

using namespace geometry;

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

} // namespace quendral::layout
