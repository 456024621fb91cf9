#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <quendral/convert/HugePages.h>
#include <quendral/convert/TextIndex.h>

#include <quendral/map/Document.h>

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

/// What a warning is about, for a program that says it in its own words.
enum class WarningCode : std::uint8_t {
    NameSuffixed, ///< a name would be written as another's id: it got a suffix
    TypeSuffixed, ///< the same for a gate type
};

/// Something in the source the conversion went past, for standard error: where it is (a line or
/// byte offset, `nowhere` when no single place is to blame) and what it is, in English (`text`)
/// and as its code and parts.
struct Warning {
    std::uint64_t position;
    std::string text;
    WarningCode code = WarningCode::NameSuffixed;
    /// The parts, quoted as `text` quotes them: the source's text, the id it is written as, the
    /// id it would have had, and the source's text that holds that id.
    std::string source, written, wanted, holder;
    std::uint64_t holderPosition = nowhere; ///< where the holder is
    bool notUtf8 = false;                   ///< the source's text is not UTF-8
};

class Decoder;

/// The positions of a million nets or gates: four bytes each while every one fits in them (a
/// file of fewer than 2^32 − 1 lines or bytes), eight from the first that does not.
class Positions {
public:
    void reserve(std::size_t count) { wide_ ? wides_.reserve(count) : narrows_.reserve(count); }
    void push_back(std::uint64_t position) {
        if (!wide_ && !fits(position))
            widen();
        if (wide_)
            wides_.push_back(position);
        else
            narrows_.push_back(narrowed(position));
    }
    void set(std::size_t index, std::uint64_t position) {
        if (!wide_ && !fits(position))
            widen();
        if (wide_)
            wides_[index] = position;
        else
            narrows_[index] = narrowed(position);
    }
    std::uint64_t operator[](std::size_t index) const {
        return wide_ ? wides_[index] : widened(narrows_[index]);
    }
    std::size_t size() const noexcept { return wide_ ? wides_.size() : narrows_.size(); }
    /// Gives the memory of the first `count` positions back, for those never read again.
    void releaseFront(std::size_t count) {
        wide_ ? convert::releaseFront(wides_, count) : convert::releaseFront(narrows_, count);
    }

private:
    static constexpr std::uint32_t narrowNowhere = UINT32_MAX;
    HugeVector<std::uint32_t> narrows_;
    HugeVector<std::uint64_t> wides_;
    bool wide_ = false;

    static bool fits(std::uint64_t position) {
        return position == nowhere || position < narrowNowhere;
    }
    static std::uint32_t narrowed(std::uint64_t position) {
        return position == nowhere ? narrowNowhere : static_cast<std::uint32_t>(position);
    }
    static std::uint64_t widened(std::uint32_t position) {
        return position == narrowNowhere ? nowhere : position;
    }
    void widen() {
        wides_.reserve(narrows_.capacity());
        for (const std::uint32_t position : narrows_)
            wides_.push_back(widened(position));
        narrows_ = {};
        wide_ = true;
    }
};

/// A gate network: nets with names, network inputs and outputs (nets), and gates with a type and
/// input and output pins (nets), each kept in the order the reader added them. Positions (lines or
/// byte offsets, `nowhere` when there is none) say where each came from, for messages.
///
/// The policy every reader shares lives here: constants are gates CONST0/CONST1 driving nets
/// named const0/const1; a network output with a name of its own is driven through a BUF; names
/// of our own making (`n<k>`...) make way for the source's; finish() writes each name as an id
/// XML can hold, keeping distinct names distinct, and checks that every net has one driver.
class Network {
public:
    explicit Network(PositionUnit unit) : unit_(unit) {}

    PositionUnit unit() const noexcept { return unit_; }
    /// "line 12" or "byte 345", for messages that point elsewhere.
    std::string placeText(std::uint64_t position) const;

    /// Makes room for about `nets` nets, `gates` gates and `pins` pins at once, so that a large
    /// network is not copied as it grows. Only a hint: the network grows beyond it.
    void reserve(std::size_t nets, std::size_t gates, std::size_t pins);
    /// Makes room for about `count` names from the source at once, for a reader that gives most
    /// nets one: the index of the names then never holds its old and new slots at once.
    void reserveNames(std::size_t count);

    // Nets.
    /// The net of a source name, created (unnamed by any gate yet) the first time it is asked for
    /// at `position`.
    NetId netNamed(std::string_view name, std::uint64_t position);
    /// A net with no name yet; name it with nameGenerated() or nameFromSource() before finish().
    NetId addNet();
    /// Gives `net` the source's own (non-empty) name found at `position`; false when another net
    /// already has it.
    bool nameFromSource(NetId net, std::string_view name, std::uint64_t position);
    /// nameFromSource() without a copy: the name's characters stay where they are, in a text that
    /// keepTexts() is given before the network is finished.
    bool nameFromKeptSource(NetId net, std::string_view name, std::uint64_t position);
    /// Keeps `texts` as long as the network, for names that view it. Its characters must be on
    /// the heap (a short string keeps its own in the object, which moves): reserve room first.
    void keepTexts(std::string texts) { texts_.adopt(std::move(texts)); }
    /// Gives `net` a name of our own making when finish() runs: `base`, or `base_1`, `base_2`...
    /// when a name of the source or an earlier one of ours already has it.
    void nameGenerated(NetId net, std::string base);
    /// The net's name: as the source gives it until finish(), then as it is written.
    std::string_view name(NetId net) const { return names_[net]; }
    /// Whether the net has a name from the source (or, after finish(), any name).
    bool hasName(NetId net) const { return !names_[net].empty(); }
    std::size_t netCount() const noexcept { return names_.size(); }

    // Types.
    /// The index of a gate type, interned. `sequential` types (flip-flops) stand at level 0 and
    /// their inputs close no loop.
    std::uint32_t typeId(std::string_view type, bool sequential = false);
    std::string_view typeName(std::uint32_t type) const { return typeNames_[type]; }
    std::size_t typeCount() const noexcept { return typeNames_.size(); }

    // Gates.
    /// Adds a gate; `outputs` follow `inputs` among its pins.
    GateId addGate(std::uint32_t type, std::span<const NetId> inputs,
                   std::span<const NetId> outputs, std::uint64_t position);
    /// Puts the pins of `gate` in a new order: pin i becomes its pins[order[i]]; the first
    /// `inputs` of them are its inputs, the rest its outputs.
    void arrangePins(GateId gate, std::span<const std::uint32_t> order, std::size_t inputs);
    std::size_t gateCount() const noexcept { return gateType_.size(); }
    std::uint32_t gateType(GateId gate) const { return gateType_[gate]; }
    std::span<const NetId> gateInputs(GateId gate) const;
    std::span<const NetId> gateOutputs(GateId gate) const;
    std::uint64_t gatePosition(GateId gate) const { return gatePosition_[gate]; }
    bool isSequential(GateId gate) const { return typeSequential_[gateType_[gate]]; }
    /// The net of the constant `value`, driven by a gate CONST0 or CONST1 of our own making that
    /// the first call adds, named const0 or const1.
    NetId constant(bool value);

    // Network inputs and outputs.
    void addInput(NetId net, std::uint64_t position);
    void addOutput(NetId net, std::uint64_t position);
    /// A network output named `name` (found at `namePosition`) carrying `from`: `from` itself
    /// when it has that name or the name is empty, else a new net of that name driven by a BUF
    /// from `from`, which stands at `position` in messages. False when another net has the name
    /// already; the output then has a name of our own making.
    bool addNamedOutput(NetId from, std::string_view name, std::uint64_t namePosition,
                        std::uint64_t position);
    const std::vector<NetId> &inputs() const noexcept { return inputs_; }
    const std::vector<NetId> &outputs() const noexcept { return outputs_; }

    /// Ends the reading. Writes every name and type as XML can hold it: text that is not UTF-8 is
    /// read in `encoding` (an iconv name such as windows-1250; none when empty), and what XML
    /// still cannot hold becomes U+FFFD. Where two different source names would give one id, the
    /// later gets a suffix `_1`, `_2`... and a warning. Names of our own making follow. Then checks
    /// that every net is driven once, by a network input or one gate output, and that every net a
    /// gate or network output uses is driven. Throws NetlistError naming the first offence in
    /// source order, or for an encoding iconv does not know.
    void finish(const std::string &encoding = {});
    const std::vector<Warning> &warnings() const noexcept { return warnings_; }

    /// The `y` of every gate, in gate order. Level: network inputs, constants and flip-flops stand
    /// at level 0, any other gate one above its highest input; y = level × (gates in the widest
    /// level) + order within the level. Order: y = the gate's index. Throws NetlistError when the
    /// gates form a loop through no flip-flop or a `y` would be beyond 2^31 − 1.
    std::vector<std::int32_t> positions(YMode mode) const;

    /// finish() and then positions(), the gates' levels worked out beside the finishing in a
    /// large network. finish()'s failure comes first.
    std::vector<std::int32_t> finishAndPosition(const std::string &encoding, YMode mode);

private:
    static constexpr NetId noNet = UINT32_MAX;

    PositionUnit unit_;
    TextArena texts_;                    // every name's and type's characters, each kept once
    HugeVector<std::string_view> names_; // into texts_; empty: no name yet
    Positions namePosition_;
    TextIndex byName_;                                     // every source name given so far
    std::vector<std::pair<NetId, std::string>> generated_; // names of our own making, to give
    std::vector<std::string_view> typeNames_;              // into texts_
    std::vector<bool> typeSequential_;
    std::unordered_map<std::string_view, std::uint32_t> typeIndex_; // over typeNames_
    HugeVector<std::uint32_t> gateType_;
    HugeVector<std::uint32_t> pinBegin_{0};
    HugeVector<std::uint32_t> outputBegin_;
    HugeVector<NetId> pins_;
    Positions gatePosition_;
    std::vector<NetId> inputs_, outputs_;
    std::vector<std::uint64_t> inputPosition_, outputPosition_;
    NetId constant_[2] = {noNet, noNet};
    std::vector<Warning> warnings_;

    auto nameOf() const {
        return [this](NetId net) -> std::string_view { return names_[net]; };
    }
    void writeNames(Decoder *decoder);
    void writeTypes(Decoder *decoder);
    template <typename Texts, typename PositionOf>
    void writeDistinct(Texts &texts, std::string_view what, WarningCode code, Decoder *decoder,
                       PositionOf positionOf, TextIndex &idOf);
    void keepName(NetId net, std::string_view name) { names_[net] = texts_.keep(name); }
    void checkDrivers() const;
    /// Each gate's level, and the gate a loop's message names (noNet without a loop).
    struct Levels {
        HugeVector<std::uint32_t> level;
        GateId loopGate;
    };
    Levels levels() const;
    std::optional<HugeVector<std::uint32_t>> levelsInOrder(const HugeVector<GateId> &driver) const;
    std::vector<std::int32_t> positions(const Levels &levels, YMode mode) const;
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

/// The document that parsing what writeDocument() writes with `reading` gives (its places
/// included), built without the text.
Document networkDocument(const Network &network, std::span<const std::int32_t> y,
                         Document::Reading reading = Document::Reading::ModelOnly);

/// `text` made safe inside a double-quoted XML attribute value: markup characters and tab, line
/// feed and carriage return as references, and every byte that is not part of a well-formed
/// UTF-8 character XML allows replaced by U+FFFD.
std::string escapeAttribute(std::string_view text);

/// Whether iconv can read text in `encoding`.
bool isKnownEncoding(const std::string &encoding);

} // namespace quendral::convert
