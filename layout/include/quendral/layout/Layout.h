#pragma once

#include <quendral/layout/Drawing.h>
#include <quendral/netlist/Netlist.h>

#include <cstdint>
#include <string_view>

namespace quendral::layout {

/// Choices of a layout.
struct Options {
    /// Draw a NOT gate whose output net is read by exactly one gate pin (and is no network
    /// output) as an inversion bubble on that pin.
    bool bubbles = false;
    /// Barycenter sweeps after the map's order: 0, 1 (forward) or 2 (forward, then backward).
    int sweeps = 2;
    /// A connection whose vertical run from its driver would be longer than this many rows is
    /// drawn as stubs.
    int stubRows = 20;
    /// A net with more drawn readers than this is drawn as stubs.
    int maxWiredReaders = 16;
};

/// Lays out the whole network: levels (as late as possible, feedback edges reversed), orders
/// each column, routes the channels. Linear in the network apart from sorting; no recursion.
Drawing layoutNetwork(const Netlist &netlist, const Options &options = {});

/// Which way a cone grows from its start.
enum class ConeDirection : std::uint8_t { FanIn, FanOut, Both };

/// What a cone starts from, and how far it reaches.
struct ConeRequest {
    /// A net's id, or a gate's number in the map when `isGateNumber` is set.
    std::string_view start;
    bool isGateNumber = false;
    int depth = 6;
    ConeDirection direction = ConeDirection::Both;
};

/// The start of a cone in a netlist: a net or a gate.
struct ConeStart {
    NetIndex net = NetIndex::nothing();
    GateIndex gate = GateIndex::nothing();
};

/// Finds what `request` names; both nothing when nothing has that id or number.
ConeStart findConeStart(const Netlist &netlist, const ConeRequest &request);

/// Lays out the gates within `depth` gates of `start`: from a gate, the gate itself at depth 0
/// and its drivers (fan-in) or readers (fan-out) at depth 1, and so on; from a net, its drivers
/// or readers at depth 1. The ports of the network the cone's gates touch are drawn too. Takes
/// time in proportion to the cone (and its nets), not to the network.
Drawing layoutCone(const Netlist &netlist, ConeStart start, int depth, ConeDirection direction,
                   const Options &options = {});

/// Figures of a drawing, for benchmarks and tests.
struct Statistics {
    /// Of all connections from a driver in one column to a reader in the next, wired or not.
    std::uint64_t crossings = 0;
    /// Of those drawn as wires only.
    std::uint64_t wiredCrossings = 0;
    std::uint32_t maxTracks = 0; ///< in any one channel
    std::uint64_t stubs = 0;
    std::uint64_t wiredNets = 0;
};
Statistics statisticsOf(const Drawing &drawing);

} // namespace quendral::layout
