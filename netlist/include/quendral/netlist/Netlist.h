#pragma once

#include <quendral/map/Document.h>
#include <quendral/map/Nets.h>
#include <quendral/netlist/Index.h>

#include <bit>
#include <cstdint>
#include <ranges>
#include <span>
#include <string_view>
#include <vector>

namespace quendral::netlist {

/// The network of a document as the layout reads it, built once and shared by every drawing of
/// it (the whole network and any number of cones): gates in document order with the map's
/// numbers, their pins, the network's inputs and outputs, and for each net its drivers and its
/// readers. Nets are numbered as NetNumbers numbers them: by id, compared exactly, in order of
/// first appearance; an absent or empty id names no net (`none`).
///
/// Texts (types, ids) are views into the document, which must outlive the netlist and every
/// drawing made from it.
class Netlist {
public:
    /// What fromDocument does when the map cannot number the gates.
    enum class WhenMapFails : std::uint8_t {
        Throw,                ///< throws the map's failure, as gateNumbers() does
        NumberInDocumentOrder ///< numbers the gates 1, 2, … in document order instead
    };

    /// Reads the network of `document`. When the map cannot number its gates (a missing
    /// attribute, a `y` that is no whole number), throws that failure, or with
    /// NumberInDocumentOrder numbers them in document order, so that a viewer can still show
    /// the network; mapNumbered() tells which.
    static Netlist fromDocument(const Document &document,
                                WhenMapFails whenMapFails = WhenMapFails::Throw);

    /// Whether the gates carry the map's numbers (false: numbered in document order).
    bool mapNumbered() const noexcept { return mapNumbered_; }

    /// The terminals [first, end), as a range.
    static auto terminalsBetween(Terminal first, Terminal end) noexcept {
        return std::views::iota(first, end);
    }

    // Gates, indexed in document order.
    std::size_t gateCount() const noexcept { return gateNumber_.size(); }
    /// Every gate, in document order.
    auto gates() const noexcept {
        return std::views::iota(GateIndex(0), GateIndex(static_cast<std::uint32_t>(gateCount())));
    }
    /// The gate's number in the map (1 = first listed).
    std::uint32_t gateNumber(GateIndex gate) const noexcept { return gateNumber_[gate]; }
    /// The gate of a map number, nothing when there is no such gate.
    GateIndex gateNumbered(std::uint32_t number) const noexcept;
    std::string_view gateType(GateIndex gate) const noexcept { return types_[typeOf(gate)]; }
    /// The gate's type among the document's distinct type texts (for work done once per type).
    TypeIndex gateTypeIndex(GateIndex gate) const noexcept { return TypeIndex(typeOf(gate)); }
    std::size_t typeCount() const noexcept { return types_.size(); }
    std::string_view typeText(TypeIndex type) const noexcept { return types_[type]; }
    /// The gate's pins, as terminals: [first, last).
    Terminal firstPin(GateIndex gate) const noexcept { return pinBegin_[gate]; }
    Terminal endPin(GateIndex gate) const noexcept { return pinBegin_[gate + 1]; }
    auto pins(GateIndex gate) const noexcept {
        return terminalsBetween(firstPin(gate), endPin(gate));
    }
    /// How many of the gate's pins are inputs (the rest are outputs).
    std::uint32_t gateInputCount(GateIndex gate) const noexcept {
        return gateInputs_[gate] != inTable ? gateInputs_[gate] : listedInputs(gate) & ~mixedBit;
    }
    std::uint32_t gateOutputCount(GateIndex gate) const noexcept {
        return endPin(gate) - firstPin(gate) - gateInputCount(gate);
    }
    /// A pin's place among the gate's pins of its direction: 0 for the first input (or output).
    std::uint32_t pinRank(Terminal pin) const noexcept {
        const GateIndex gate = gateOfPin(pin);
        std::uint32_t inputs = gateInputs_[gate];
        if (inputs == inTable) {
            inputs = listedInputs(gate);
            if (inputs & mixedBit)
                return mixedRank(pin);
        }
        return pin - firstPin(gate) - (drives(pin) ? inputs : 0);
    }

    // Network inputs and outputs.
    std::size_t inputCount() const noexcept { return inputNet_.size(); }
    std::size_t outputCount() const noexcept { return outputNet_.size(); }
    Terminal inputTerminal(PortIndex input) const noexcept {
        return Terminal(static_cast<std::uint32_t>(pinNets_.size() + input));
    }
    Terminal outputTerminal(PortIndex output) const noexcept {
        return Terminal(static_cast<std::uint32_t>(pinNets_.size() + inputNet_.size() + output));
    }

    // Terminals.
    enum class TerminalKind : std::uint8_t { GatePin, Input, Output };
    std::size_t terminalCount() const noexcept {
        return pinNets_.size() + inputNet_.size() + outputNet_.size();
    }
    std::size_t pinCount() const noexcept { return pinNets_.size(); }
    TerminalKind terminalKind(Terminal terminal) const noexcept {
        if (terminal < pinNets_.size())
            return TerminalKind::GatePin;
        return terminal < pinNets_.size() + inputNet_.size() ? TerminalKind::Input
                                                             : TerminalKind::Output;
    }
    /// The gate of a gate's pin.
    GateIndex gateOfPin(Terminal pin) const noexcept {
        const PinBlock &block = pinBlocks_[pin / 64];
        const std::uint64_t upToPin = ~std::uint64_t{0} >> (63 - pin % 64);
        const std::uint32_t k = block.gatesBefore + bitCount(block.firsts & upToPin) - 1;
        return gateOfPinned_.empty() ? GateIndex(k) : gateOfPinned_[k];
    }
    /// The port of a network input's or output's terminal: its place among the inputs (or
    /// the outputs).
    PortIndex portOf(Terminal terminal) const noexcept {
        const auto port = static_cast<std::uint32_t>(terminal - pinNets_.size());
        return PortIndex(
            port < inputNet_.size() ? port : port - static_cast<std::uint32_t>(inputNet_.size()));
    }
    /// Whether the terminal drives its net: a gate's output pin or a network input.
    bool drives(Terminal terminal) const noexcept {
        if (terminal < pinNets_.size())
            return (pinBlocks_[terminal / 64].drives >> (terminal % 64) & 1) != 0;
        return terminal < pinNets_.size() + inputNet_.size();
    }
    /// The terminal's net, nothing without an id (or with an empty one).
    NetIndex netOf(Terminal terminal) const noexcept {
        if (terminal < pinNets_.size())
            return pinNets_[terminal];
        const auto port = static_cast<std::uint32_t>(terminal - pinNets_.size());
        return port < inputNet_.size() ? inputNet_[port] : outputNet_[port - inputNet_.size()];
    }

    // Nets.
    std::size_t netCount() const noexcept { return netBegin_.size() - 1; }
    /// Every net, in order of first appearance.
    auto nets() const noexcept {
        return std::views::iota(NetIndex(0), NetIndex(static_cast<std::uint32_t>(netCount())));
    }
    std::string_view netId(NetIndex net) const noexcept { return numbers_.id(net); }
    /// The net of an id, nothing when no terminal has that id. Looks through every net: for a
    /// request of the user, not for loops.
    NetIndex netNamed(std::string_view id) const noexcept;
    /// The net's drivers and readers, each in terminal order.
    std::span<const Terminal> drivers(NetIndex net) const noexcept {
        return {netTerminals_.data() + netBegin_[net], driverCount(net)};
    }
    std::span<const Terminal> readers(NetIndex net) const noexcept {
        return {netTerminals_.data() + netBegin_[net] + driverCount(net),
                netTerminals_.data() + netBegin_[net + 1]};
    }

    /// Bytes held beyond the document (for benchmarks).
    std::size_t bytesUsed() const noexcept;

    Netlist(Netlist &&) noexcept = default;
    Netlist &operator=(Netlist &&) noexcept = default;

private:
    Netlist() = default;

    /// The number of bits set in `word`: the processor's instruction where the build may use
    /// it; otherwise a few steps of arithmetic, which cost less than the call into the compiler's
    /// runtime that std::popcount becomes there (on the hot path of the layout).
    static std::uint32_t bitCount(std::uint64_t word) noexcept {
#ifdef __POPCNT__
        return static_cast<std::uint32_t>(std::popcount(word));
#else
        word -= (word >> 1) & 0x5555'5555'5555'5555u;
        word = (word & 0x3333'3333'3333'3333u) + ((word >> 2) & 0x3333'3333'3333'3333u);
        word = (word + (word >> 4)) & 0x0F0F'0F0F'0F0F'0F0Fu;
        return static_cast<std::uint32_t>((word * 0x0101'0101'0101'0101u) >> 56);
#endif
    }
    /// Counts kept in a byte: inTable marks a count looked up in a table of the few larger ones.
    static constexpr std::uint8_t inTable = 0xFF;
    /// A gate's or net's count from its table: (index, count) pairs sorted by index.
    static std::uint32_t
    listedCount(const std::vector<std::pair<std::uint32_t, std::uint32_t>> &table,
                std::uint32_t index) noexcept;
    std::uint32_t listedInputs(GateIndex gate) const noexcept {
        return listedCount(listedInputs_, gate);
    }
    std::size_t driverCount(NetIndex net) const noexcept {
        return netDrivers_[net] != inTable ? netDrivers_[net] : listedCount(listedDrivers_, net);
    }

    NetNumbers numbers_;
    bool mapNumbered_ = true;
    std::vector<std::uint32_t> gateNumber_; ///< per gate
    std::vector<GateIndex> gateOfNumber_;   ///< per map number - 1
    /// Per gate, its type's index in types_: one byte while a document has at most 256 types,
    /// four with more (only one of the two lists is used).
    std::vector<std::uint8_t> gateType_;
    std::vector<std::uint32_t> gateTypeWide_;
    std::uint32_t typeOf(GateIndex gate) const noexcept {
        return gateTypeWide_.empty() ? gateType_[gate] : gateTypeWide_[gate];
    }
    std::vector<std::string_view> types_;
    std::vector<Terminal> pinBegin_; ///< per gate, and one past the last
    /// Per gate, its input pins' count; inTable for a gate with 255 or more inputs, or with an
    /// input after an output, listed in listedInputs_ with mixedBit set for the latter.
    std::vector<std::uint8_t> gateInputs_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> listedInputs_;
    static constexpr std::uint32_t mixedBit = 0x80000000u;
    /// Per pin, its net.
    std::vector<NetIndex> pinNets_;
    /// Per 64 pins, from pin 64 b: a bit for each pin that is its gate's first, a bit for each
    /// output pin, and how many gates began before the block. Gates without pins are not in
    /// these counts: when one comes before a gate with pins, gateOfPinned_ lists the gates with
    /// pins (otherwise the k-th of them is gate k).
    struct PinBlock {
        std::uint64_t firsts;
        std::uint64_t drives;
        std::uint32_t gatesBefore;
    };
    std::vector<PinBlock> pinBlocks_;
    std::vector<GateIndex> gateOfPinned_;
    /// The ranks of the pins of gates whose inputs and outputs are mixed (rare): the first pin of
    /// each such gate with where its pins' ranks begin in mixedRanks_.
    std::vector<std::pair<Terminal, std::uint32_t>> mixedGates_;
    std::vector<std::uint32_t> mixedRanks_;
    std::uint32_t mixedRank(Terminal pin) const noexcept;
    std::vector<NetIndex> inputNet_, outputNet_;
    /// Per net, its terminals from netBegin_: first its drivers, as many as netDrivers_ says
    /// (inTable for 255 or more, listed in listedDrivers_), then its readers.
    std::vector<std::uint32_t> netBegin_;
    std::vector<std::uint8_t> netDrivers_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> listedDrivers_;
    std::vector<Terminal> netTerminals_;

    friend class NetlistBuilder;
};

} // namespace quendral::netlist
