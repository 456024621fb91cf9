#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

/// Gate networks read from the standard netlist formats and written as network description
/// documents.
namespace quendral::convert {

using NetId = std::uint32_t;
using GateId = std::uint32_t;

/// The position of what has no place in the source (gates of our own making).
inline constexpr std::uint64_t nowhere = UINT64_MAX;

/// Where a reader found something: a line of a text format, a byte offset of binary AIGER.
enum class PositionUnit : std::uint8_t { Line, Byte };

/// Input that cannot be converted. `where()` is the line ("12"), the byte offset ("byte 345")
/// or empty when no single place is to blame; `what()` is the reason alone.
class NetlistError : public std::runtime_error {
public:
    explicit NetlistError(const std::string &reason) : std::runtime_error(reason) {}
    NetlistError(PositionUnit unit, std::uint64_t position, const std::string &reason);
    const std::string &where() const noexcept { return where_; }

private:
    std::string where_;
};

/// How `y` is given to the gates.
enum class YMode : std::uint8_t {
    Level, ///< logic level × widest level + order within the level: the map follows the signal
    Order, ///< the gate's position in the source
};

/// A gate network: nets with names, network inputs and outputs (nets), and gates with a type and
/// input and output pins (nets), each kept in the order the reader added them. Positions (lines or
/// byte offsets, `nowhere` when there is none) say where each came from, for messages.
class Network {
public:
    explicit Network(PositionUnit unit) : unit_(unit) {}

    PositionUnit unit() const noexcept { return unit_; }
    /// "line 12" or "byte 345", for messages that point elsewhere.
    std::string placeText(std::uint64_t position) const;

    // Nets.
    /// The net of a source name, created (unnamed by any gate yet) the first time it is asked for.
    NetId netNamed(std::string_view name);
    /// A net with no name yet; name it with nameGenerated() or nameFromSource() before writing.
    NetId addNet();
    /// Gives `net` the source's own (non-empty) name; false when another net already has it.
    bool nameFromSource(NetId net, std::string_view name);
    /// Gives `net` a name of our own making: `base`, or `base_1`, `base_2`... when the source or an
    /// earlier generated name already has it.
    void nameGenerated(NetId net, std::string base);
    std::string_view name(NetId net) const { return names_[net]; }
    bool hasName(NetId net) const { return !names_[net].empty(); }
    std::size_t netCount() const noexcept { return names_.size(); }

    // Types.
    /// The index of a gate type, interned. `sequential` types (flip-flops) stand at level 0 and
    /// their inputs close no loop.
    std::uint32_t typeId(std::string_view type, bool sequential = false);
    std::string_view typeName(std::uint32_t type) const { return typeNames_[type]; }

    // Gates.
    /// Adds a gate; `outputs` follow `inputs` among its pins.
    GateId addGate(std::uint32_t type, std::span<const NetId> inputs,
                   std::span<const NetId> outputs, std::uint64_t position);
    /// Adds a gate whose pins are sorted into inputs and outputs later (setPinDirections).
    GateId addGatePins(std::uint32_t type, std::span<const NetId> pins, std::uint64_t position);
    /// Orders the pins of `gate`: those with `isOutput` false first, both groups kept in order.
    void setPinDirections(GateId gate, const std::vector<bool> &isOutput);
    std::size_t gateCount() const noexcept { return gateType_.size(); }
    std::uint32_t gateType(GateId gate) const { return gateType_[gate]; }
    std::span<const NetId> gateInputs(GateId gate) const;
    std::span<const NetId> gateOutputs(GateId gate) const;
    std::uint64_t gatePosition(GateId gate) const { return gatePosition_[gate]; }
    bool isSequential(GateId gate) const { return typeSequential_[gateType_[gate]]; }

    // Network inputs and outputs.
    void addInput(NetId net, std::uint64_t position);
    void addOutput(NetId net, std::uint64_t position);
    const std::vector<NetId> &inputs() const noexcept { return inputs_; }
    const std::vector<NetId> &outputs() const noexcept { return outputs_; }

    /// Checks that every net is driven once, by a network input or one gate output, and that
    /// every net a gate or network output uses is driven. Throws NetlistError naming the first
    /// offence in source order.
    void checkDrivers() const;

    /// The `y` of every gate, in gate order. Level: network inputs, constants and flip-flops stand
    /// at level 0, any other gate one above its highest input; y = level × (gates in the widest
    /// level) + order within the level. Order: y = the gate's index. Throws NetlistError when the
    /// gates form a loop through no flip-flop or a `y` would not fit in 32 bits.
    std::vector<std::int32_t> positions(YMode mode) const;

private:
    PositionUnit unit_;
    std::deque<std::string> names_; // deque: views into it stay valid while it grows
    std::unordered_map<std::string_view, NetId> byName_;
    std::unordered_set<std::string_view> taken_; // every name given so far
    std::vector<std::string> typeNames_;
    std::vector<bool> typeSequential_;
    std::unordered_map<std::string, std::uint32_t> typeIndex_;
    std::vector<std::uint32_t> gateType_;
    std::vector<std::uint32_t> pinBegin_{0};
    std::vector<std::uint32_t> outputBegin_;
    std::vector<NetId> pins_;
    std::vector<std::uint64_t> gatePosition_;
    std::vector<NetId> inputs_, outputs_;
    std::vector<std::uint64_t> inputPosition_, outputPosition_;

    std::vector<std::int64_t> levels() const;
    [[noreturn]] void fail(std::uint64_t position, const std::string &reason) const;
};

/// Counts of what a document holds.
struct Written {
    std::size_t inputs = 0, gates = 0, outputs = 0;
};

/// Writes `network` as a network description document (UTF-8): root `network`, an `input` per
/// network input, a `gate` with `y` (from `y`, one per gate, see Network::positions()), `type`
/// and its `input`/`output` pins per gate, then an `output` per network output, each in the
/// network's order.
Written writeDocument(const Network &network, std::span<const std::int32_t> y, std::ostream &out);

/// `text` made safe inside a double-quoted XML attribute value: markup characters and tab, line
/// feed and carriage return as references, and every byte that is not part of a well-formed
/// UTF-8 character XML allows replaced by U+FFFD.
std::string escapeAttribute(std::string_view text);

} // namespace quendral::convert
