#pragma once

#include <quendral/map/Document.h>
#include <quendral/map/Nets.h>

#include <bit>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quendral::layout {

/// Marks "no such thing" among the indices of a netlist or a drawing.
inline constexpr std::uint32_t none = 0xFFFFFFFFu;

/// The shapes a gate is drawn with. Types are matched in any letter case, and Yosys' internal
/// cell names (`$_AND_`, `$_NOT_`, ...) stand for their plain names; any other type is a box
/// with its type text.
enum class Symbol : std::uint8_t { And, Or, Nand, Nor, Xor, Xnor, Not, Buf, Box };

/// The symbol of a gate type.
Symbol symbolOf(std::string_view type) noexcept;

/// The text a box shows for a gate type: a library cell's name alone (the type up to
/// " pins=", where its pins and functions begin, which the gate's hover text shows), any other
/// type whole.
std::string_view boxLabel(std::string_view type) noexcept;

/// A place where a net meets the network: a gate's pin or a network input or output. Terminals
/// are numbered: the gates' pins first (gate after gate, each gate's pins in document order),
/// then the network inputs, then the network outputs, each in document order.
using Terminal = std::uint32_t;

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
    /// Reads the network of `document`. Throws the failure the map would end with (a missing
    /// attribute, a `y` that is no whole number), as gateNumbers() does.
    static Netlist fromDocument(const Document &document);

    // Gates, indexed in document order.
    std::size_t gateCount() const noexcept { return gateNumber_.size(); }
    /// The gate's number in the map (1 = first listed).
    std::uint32_t gateNumber(std::uint32_t gate) const noexcept { return gateNumber_[gate]; }
    /// The gate of a map number, `none` when there is no such gate.
    std::uint32_t gateNumbered(std::uint32_t number) const noexcept;
    std::string_view gateType(std::uint32_t gate) const noexcept;
    Symbol gateSymbol(std::uint32_t gate) const noexcept { return typeSymbol_[typeOf(gate)]; }
    /// The gate's pins, as terminals: [first, last).
    Terminal firstPin(std::uint32_t gate) const noexcept { return pinBegin_[gate]; }
    Terminal endPin(std::uint32_t gate) const noexcept { return pinBegin_[gate + 1]; }
    /// How many of the gate's pins are inputs (the rest are outputs).
    std::uint32_t gateInputCount(std::uint32_t gate) const noexcept {
        return gateInputs_[gate] != inTable ? gateInputs_[gate] : listedInputs(gate) & ~mixedBit;
    }
    std::uint32_t gateOutputCount(std::uint32_t gate) const noexcept {
        return endPin(gate) - firstPin(gate) - gateInputCount(gate);
    }
    /// A pin's place among the gate's pins of its direction: 0 for the first input (or output).
    std::uint32_t pinRank(Terminal pin) const noexcept {
        const std::uint32_t gate = owner(pin);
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
    Terminal inputTerminal(std::uint32_t input) const noexcept {
        return static_cast<Terminal>(pinNets_.size() + input);
    }
    Terminal outputTerminal(std::uint32_t output) const noexcept {
        return static_cast<Terminal>(pinNets_.size() + inputNet_.size() + output);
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
    /// The gate of a pin, the index of an input or output port.
    std::uint32_t owner(Terminal terminal) const noexcept {
        if (terminal < pinNets_.size()) {
            const PinBlock &block = pinBlocks_[terminal / 64];
            const std::uint64_t upToPin = ~std::uint64_t{0} >> (63 - terminal % 64);
            const std::uint32_t k = block.gatesBefore + bitCount(block.firsts & upToPin) - 1;
            return gateOfPinned_.empty() ? k : gateOfPinned_[k];
        }
        const auto port = static_cast<std::uint32_t>(terminal - pinNets_.size());
        return port < inputNet_.size() ? port : port - static_cast<std::uint32_t>(inputNet_.size());
    }
    /// Whether the terminal drives its net: a gate's output pin or a network input.
    bool drives(Terminal terminal) const noexcept {
        if (terminal < pinNets_.size())
            return (pinBlocks_[terminal / 64].drives >> (terminal % 64) & 1) != 0;
        return terminal < pinNets_.size() + inputNet_.size();
    }
    /// The terminal's net, `none` without an id (or with an empty one).
    std::uint32_t netOf(Terminal terminal) const noexcept {
        if (terminal < pinNets_.size())
            return pinNets_[terminal];
        const auto port = static_cast<std::uint32_t>(terminal - pinNets_.size());
        return port < inputNet_.size() ? inputNet_[port] : outputNet_[port - inputNet_.size()];
    }

    // Nets.
    std::size_t netCount() const noexcept { return netBegin_.size() - 1; }
    std::string_view netId(std::uint32_t net) const noexcept { return numbers_.id(net); }
    /// The net of an id, `none` when no terminal has that id. Looks through every net: for a
    /// request of the user, not for loops.
    std::uint32_t netNamed(std::string_view id) const noexcept;
    /// The net's drivers and readers, each in terminal order.
    std::span<const Terminal> drivers(std::uint32_t net) const noexcept {
        return {netTerminals_.data() + netBegin_[net], driverCount(net)};
    }
    std::span<const Terminal> readers(std::uint32_t net) const noexcept {
        return {netTerminals_.data() + netBegin_[net] + driverCount(net),
                netTerminals_.data() + netBegin_[net + 1]};
    }

    /// The terminals [first, end) as a list (for spans of an element's terminals); the list of
    /// all terminal numbers behind it is made on first use.
    std::span<const Terminal> terminalRange(Terminal first, Terminal end) const;

    /// Bytes held beyond the document (for benchmarks).
    std::size_t bytesUsed() const noexcept;

private:
    Netlist() = default;

public:
    Netlist(Netlist &&other) noexcept;
    Netlist &operator=(Netlist &&other) noexcept;

private:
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
    std::uint32_t listedInputs(std::uint32_t gate) const noexcept {
        return listedCount(listedInputs_, gate);
    }
    std::size_t driverCount(std::uint32_t net) const noexcept {
        return netDrivers_[net] != inTable ? netDrivers_[net] : listedCount(listedDrivers_, net);
    }

    NetNumbers numbers_;
    std::vector<std::uint32_t> gateNumber_;   ///< per gate
    std::vector<std::uint32_t> gateOfNumber_; ///< per map number - 1
    /// Per gate, its type's index in types_: one byte while a document has at most 256 types,
    /// four with more (only one of the two lists is used).
    std::vector<std::uint8_t> gateType_;
    std::vector<std::uint32_t> gateTypeWide_;
    std::uint32_t typeOf(std::uint32_t gate) const noexcept {
        return gateTypeWide_.empty() ? gateType_[gate] : gateTypeWide_[gate];
    }
    std::vector<std::string_view> types_;
    std::vector<Symbol> typeSymbol_;
    std::vector<Terminal> pinBegin_; ///< per gate, and one past the last
    /// Per gate, its input pins' count; inTable for a gate with 255 or more inputs, or with an
    /// input after an output, listed in listedInputs_ with mixedBit set for the latter.
    std::vector<std::uint8_t> gateInputs_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> listedInputs_;
    static constexpr std::uint32_t mixedBit = 0x80000000u;
    /// Per pin, its net.
    std::vector<std::uint32_t> pinNets_;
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
    std::vector<std::uint32_t> gateOfPinned_;
    /// The ranks of the pins of gates whose inputs and outputs are mixed (rare): the first pin of
    /// each such gate with where its pins' ranks begin in mixedRanks_.
    std::vector<std::pair<Terminal, std::uint32_t>> mixedGates_;
    std::vector<std::uint32_t> mixedRanks_;
    std::uint32_t mixedRank(Terminal pin) const noexcept;
    std::vector<std::uint32_t> inputNet_, outputNet_;
    /// Per net, its terminals from netBegin_: first its drivers, as many as netDrivers_ says
    /// (inTable for 255 or more, listed in listedDrivers_), then its readers.
    std::vector<std::uint32_t> netBegin_;
    std::vector<std::uint8_t> netDrivers_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> listedDrivers_;
    std::vector<Terminal> netTerminals_;
    /// 0, 1, 2, ... for terminalRange(), made on first use.
    mutable std::vector<Terminal> terminalNumbers_;
    mutable std::once_flag terminalNumbersMade_;

    friend class NetlistBuilder;
};

} // namespace quendral::layout
