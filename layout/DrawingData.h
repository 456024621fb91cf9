#pragma once

#include <quendral/layout/Drawing.h>

#include <vector>

namespace quendral::layout {

/// A net's wires in one channel: from yTop to yBottom on one track.
struct Run {
    Coord top;
    Coord bottom;
    std::uint32_t net;
};

struct Drawing::Data {
    const Netlist *netlist = nullptr;
    std::vector<Element> elements; ///< columns' elements by column and y, then the bubbles
    std::uint32_t bubbleBegin = 0;
    std::vector<Column> columns;
    std::vector<std::uint32_t> gateElement;   ///< per netlist gate
    std::vector<std::uint32_t> inputElement;  ///< per network input
    std::vector<std::uint32_t> outputElement; ///< per network output
    std::vector<PinState> pinState;           ///< per terminal
    std::vector<std::uint32_t> drawnNets;
    /// Per net, the track of its wires, `none` when it has none; they run in the channel right
    /// of the column of its first drawn driver.
    std::vector<std::uint32_t> netTrack;
    std::vector<Run> runs;                  ///< by channel, each channel's by top
    std::vector<std::uint32_t> channelRuns; ///< per channel, where its runs begin; one more
    std::vector<Coord> channelLongestRun;   ///< per channel
    std::vector<std::uint32_t> bubbleOfPin; ///< per terminal with a bubble on it: its element
    Rect bounds;

    /// The element `terminal` belongs to, `none` when that is not drawn.
    std::uint32_t elementOf(Terminal terminal) const noexcept {
        const auto owner = netlist->owner(terminal);
        switch (netlist->terminalKind(terminal)) {
        case Netlist::TerminalKind::GatePin:
            return gateElement[owner];
        case Netlist::TerminalKind::Input:
            return inputElement[owner];
        case Netlist::TerminalKind::Output:
            break;
        }
        return outputElement[owner];
    }
};

} // namespace quendral::layout
