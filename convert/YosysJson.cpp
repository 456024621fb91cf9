// The JSON netlist Yosys writes with `write_json`, read as a stream of parse events (nlohmann's
// SAX interface): only the top module's ports, cells and net names are kept.
#include "Text.h"
#include "YosysCells.h"
#include <quendral/convert/Readers.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <unordered_map>

namespace quendral::convert {

namespace {

using Json = nlohmann::json;

// Appended to the errors for a second module and for a memory or process, so it is worded to
// follow a semicolon.
constexpr std::string_view flattenAdvice =
    "run 'synth -flatten' (or 'synth; flatten') in Yosys first";

/// A bit of a signal: a net number, or a constant.
struct Bit {
    // `net` has meaning only when the kind is Net; constants are stored with net 0. The kind must
    // therefore be tested before `net` is used, since 0 is also a value a net number can take
    // here.
    enum Kind : std::uint8_t { Net, Zero, One } kind;
    std::uint64_t net;
};

/// Counts the lines the parser has read, through the iterator it reads the stream with.
struct LineCount {
    // Starts at 1 and goes up at each newline passed, so positions in errors are one-based.
    std::uint64_t lines = 1;
};

// A single-pass iterator over the stream's buffer. The counter is held by pointer, because the
// parser takes its iterators by value: a count kept inside the iterator would advance in the
// parser's copy, out of the Collector's sight.
class CountingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char *;
    using reference = char;

    // The default-constructed iterator marks the end of the stream. It has no counter, so it may
    // be compared but not advanced.
    CountingIterator() = default;
    CountingIterator(std::istream &in, LineCount &count) : at_(in), count_(&count) {}
    char operator*() const { return *at_; }
    CountingIterator &operator++() {
        // The character is examined before the step, because after it the stream has moved on and
        // the newline could no longer be seen.
        if (*at_ == '\n')
            ++count_->lines;
        ++at_;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    // Stream buffer iterators compare equal when both are at the end or neither is. The comparison
    // therefore answers "is the input finished?", not "is this the same position?".
    bool operator==(const CountingIterator &other) const { return at_ == other.at_; }

private:
    std::istreambuf_iterator<char> at_;
    LineCount *count_ = nullptr;
};

struct Signal { // a port or a net name
    std::string name;
    std::vector<Bit> bits;
    // The lowest index of the range, used by bitName(). The Collector clamps it to the 32-bit
    // range, so adding a width to it in 64 bits cannot overflow.
    std::int64_t offset = 0;
    bool upto = false, hidden = false, output = false;
    // The line on which the signal's JSON object opens; errors about the port or name point there.
    std::uint64_t line = 0;

    /// The name of bit `k`: the signal's name, with `[index]` when it has more than one bit.
    std::string bitName(std::size_t k) const {
        // A one-bit signal keeps its bare name even when its offset is not 0.
        if (bits.size() == 1)
            return name;
        // Bit 0 has the lowest index, unless `upto` reverses the range. With 4 bits and offset 0,
        // bit 0 is [0], or [3] when `upto` is set. With 2 bits and offset -2, bits 0 and 1 are
        // [-2] and [-1].
        const auto width = static_cast<std::int64_t>(bits.size());
        const std::int64_t index = upto ? offset + width - 1 - static_cast<std::int64_t>(k)
                                        : offset + static_cast<std::int64_t>(k);
        return name + "[" + std::to_string(index) + "]";
    }
};

/// A cell parameter: a string (Yosys writes constants as strings of bits, the highest first) or,
/// from `write_json -compat-int`, a number.
struct Parameter {
    std::string name, value;
    // Tells how to read `value`: "101" is the decimal number one hundred and one when this is set,
    // and the three bits of 5 when it is not.
    bool number = false;
};

struct Cell {
    std::string name, type;
    // Directions and connections come from separate JSON objects that may appear in either order,
    // so they are stored apart and matched by port name once the whole file has been read.
    std::vector<std::pair<std::string, std::string>> directions; // port → "input"/"output"
    std::vector<std::pair<std::string, std::vector<Bit>>> connections;
    std::uint64_t line = 0;
    std::vector<Parameter> parameters;
};

/// What the reader keeps of the top module.
struct Module {
    std::vector<Signal> ports, netnames;
    std::vector<Cell> cells;
};

/// Collects the top module as the parser walks the file. Paths are followed by depth and the
/// key at each depth: modules / NAME / ports|cells|netnames / NAME / field / ...
class Collector : public nlohmann::json_sax<Json> {
public:
    // Keeps a reference, so the counter must outlive the collector. It must also be the one the
    // parser's iterator advances, or the recorded lines would be wrong.
    explicit Collector(const LineCount &count) : count_(count) {}

    bool sawModule() const noexcept { return sawModule_; }
    Module &module() noexcept { return module_; }

    bool null() override { return scalar("null"); }
    bool boolean(bool) override { return scalar("a boolean"); }
    bool number_integer(number_integer_t value) override {
        // A value that is not negative takes the same path as the unsigned event, so the two
        // events cannot treat equal numbers differently.
        if (value >= 0)
            return number(static_cast<std::uint64_t>(value));
        // Of the signal fields only the offset may be negative. Clamping at INT32_MIN keeps the
        // index arithmetic in bitName() within 64 bits.
        if (keys_.size() == 5 && (within("ports") || within("netnames")) && objects(5) &&
            keys_[4] == "offset") // wire [-1:-2] n: offset -2
            signals().back().offset = std::max<std::int64_t>(value, INT32_MIN);
        if (inParameters())
            module_.cells.back().parameters.push_back({keys_[5], std::to_string(value), true});
        // Reached for the offset and parameter cases too. It rejects the value only inside a list
        // of bits, which neither of those is, so they pass through.
        return scalar("a negative number");
    }
    bool number_unsigned(number_unsigned_t value) override { return number(value); }
    bool number_float(number_float_t, const string_t &) override { return scalar("a fraction"); }
    bool binary(binary_t &) override { return scalar("binary data"); }

    bool string(string_t &value) override {
        // Tested first, since a string in a list of bits is a constant. The quotes matter: "0" is
        // the constant zero, whereas an unquoted 0 arrives as a number and is taken as net 0.
        if (inBits()) {
            if (value == "0" || value == "1")
                bits().push_back({value == "0" ? Bit::Zero : Bit::One, 0});
            else if (value == "x" || value == "z")
                fail("an undefined bit '" + value +
                     "': give it a value (Yosys: setundef -zero) before converting");
            else
                fail("unexpected bit '" + value + "'");
            return true;
        }
        // The depth counts the open levels, and keys_[i] is the key last read at level i. For a
        // port's direction the keys are modules, NAME, ports, PORT, direction: depth 5, with the
        // field in keys_[4]. Port directions and parameters lie one object deeper, so their names
        // are in keys_[5].
        const std::size_t depth = keys_.size();
        if (depth == 5 && within("ports") && objects(5) && keys_[4] == "direction") {
            if (value != "input" && value != "output")
                fail("port '" + module_.ports.back().name + "' is '" + value +
                     "': only input and output ports can be converted");
            module_.ports.back().output = value == "output";
        } else if (depth == 5 && within("cells") && objects(5) && keys_[4] == "type") {
            module_.cells.back().type = value;
        } else if (depth == 6 && within("cells") && objects(6) && keys_[4] == "port_directions") {
            module_.cells.back().directions.emplace_back(keys_[5], value);
        } else if (inParameters()) {
            module_.cells.back().parameters.push_back({keys_[5], value, false});
        }
        // Strings elsewhere, such as attributes, are skipped without an error.
        return true;
    }

    bool start_object(std::size_t) override {
        // The level is opened before the depth is read, so the depth includes the new object: 3 is
        // a module's body, 5 a single port, net name or cell.
        open(false);
        const std::size_t depth = keys_.size();
        if (depth == 3 && keys_[0] == "modules" && objects(3)) {
            // Checked as the second module's body opens, so the conversion stops there instead of
            // mixing its ports and cells into those of the first.
            if (sawModule_)
                fail("a second module '" + keys_[1] + "': only one flat module can be converted; " +
                     std::string(flattenAdvice));
            sawModule_ = true;
        } else if (depth == 5 && within("ports") && objects(5)) {
            // The entry is added as its object opens, and the fields that follow fill in back().
            // That makes their order within the object irrelevant, and the recorded line is that
            // of the opening brace.
            module_.ports.push_back({keys_[3], {}, 0, false, false, false, line()});
        } else if (depth == 5 && within("netnames") && objects(5)) {
            module_.netnames.push_back({keys_[3], {}, 0, false, false, false, line()});
        } else if (depth == 5 && within("cells") && objects(5)) {
            module_.cells.push_back({keys_[3], {}, {}, {}, line(), {}});
        }
        return true;
    }
    bool key(string_t &value) override {
        // The key replaces the previous one at the same level, so keys_ holds the current path and
        // not a history of keys.
        if (!keys_.empty())
            keys_.back() = value;
        const std::size_t depth = keys_.size();
        // Here the section is only remembered. The error waits for a key inside it, one level
        // deeper, so an empty "memories": {} is accepted and the message can name the first entry.
        if (depth == 3 && keys_[0] == "modules" && objects(3) &&
            (value == "memories" || value == "processes"))
            memoriesOrProcesses_ = value;
        if (depth == 4 && !memoriesOrProcesses_.empty() && keys_[2] == memoriesOrProcesses_)
            fail(std::string(memoriesOrProcesses_ == "memories" ? "memory '" : "process '") +
                 value + "': only gates can be converted; " + std::string(flattenAdvice));
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override {
        open(true);
        // The connection is recorded when its array opens, even if no bits follow. An empty list
        // thus counts as a port of width 0, which a `$lut` or `$sop` with WIDTH 0 needs for its
        // port A.
        if (keys_.size() == 7 && within("cells") && objects(6) && keys_[4] == "connections")
            module_.cells.back().connections.emplace_back(keys_[5], std::vector<Bit>{});
        return true;
    }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t, const std::string &,
                     const nlohmann::detail::exception &error) override {
        // Only the text after the first ": " is kept. That drops the library's own position, since
        // fail() adds the line from the shared counter.
        std::string message = error.what();
        // "[json.exception.parse_error.101] parse error at line 3, column 4: syntax error ..."
        if (const auto colon = message.find(": "); colon != std::string::npos)
            message = message.substr(colon + 2);
        fail("not valid JSON: " + message);
    }

private:
    const LineCount &count_;
    Module module_;
    bool sawModule_ = false;
    /// The key at each open level; arrays hold "[]".
    std::vector<std::string> keys_;
    // Parallel to keys_: open() and close() change both together, so index i describes the same
    // level in each.
    std::vector<bool> isArray_;
    std::string memoriesOrProcesses_;

    std::uint64_t line() const { return count_.lines; }
    [[noreturn]] void fail(const std::string &reason) const {
        throw NetlistError(PositionUnit::Line, line(), reason);
    }

    // A new object starts with an empty key, which stands until key() replaces it.
    void open(bool array) {
        keys_.emplace_back(array ? "[]" : "");
        isArray_.push_back(array);
    }
    bool close() {
        keys_.pop_back();
        isArray_.pop_back();
        return true;
    }

    /// Whether the parser is inside modules / NAME / `section` / ...
    bool within(std::string_view section) const {
        // Four levels are needed for a section to be open. The module's name in keys_[1] is not
        // compared, because start_object() has already limited the file to one module.
        return keys_.size() >= 4 && keys_[0] == "modules" && keys_[2] == section;
    }
    /// Whether the outermost `count` open levels are all objects.
    bool objects(std::size_t count) const {
        // Comparing keys does not cover the levels that hold free names, such as the module or the
        // port. This check makes sure no array stands there, or a value nested in one could be
        // taken for a field of the last port or cell.
        return isArray_.size() >= count &&
               std::find(isArray_.begin(), isArray_.begin() + static_cast<std::ptrdiff_t>(count),
                         true) == isArray_.begin() + static_cast<std::ptrdiff_t>(count);
    }

    bool inBits() const {
        const std::size_t depth = keys_.size();
        // The depth must match exactly, so a value nested deeper inside the list is not taken for
        // a bit. Signals keep their bits at depth 6; cells have one more level, the port name, and
        // keep theirs at 7.
        if (depth == 6 && (within("ports") || within("netnames")) && keys_[4] == "bits" &&
            objects(5) && isArray_[5])
            return true;
        return depth == 7 && within("cells") && keys_[4] == "connections" && objects(6) &&
               isArray_[6];
    }
    std::vector<Bit> &bits() {
        // Valid only while inBits() holds; the depth then tells a cell's connection from a
        // signal's list. The entry reached through back() was added when its object or array
        // opened.
        if (keys_.size() == 7)
            return module_.cells.back().connections.back().second;
        return signals().back().bits;
    }
    /// The ports or the net names, whichever the parser is in.
    std::vector<Signal> &signals() {
        // Call it only inside one of these two sections, since anything other than ports is taken
        // to be net names.
        return keys_[2] == "ports" ? module_.ports : module_.netnames;
    }
    bool inParameters() const {
        return keys_.size() == 6 && within("cells") && objects(6) && keys_[4] == "parameters";
    }

    bool number(std::uint64_t value) {
        if (inBits()) {
            bits().push_back({Bit::Net, value});
            return true;
        }
        if (inParameters())
            module_.cells.back().parameters.push_back({keys_[5], std::to_string(value), true});
        // A parameter stored just above falls through to here without effect, as it lies at depth
        // 6 and the signal fields at depth 5.
        const std::size_t depth = keys_.size();
        if (depth == 5 && (within("ports") || within("netnames")) && objects(5)) {
            Signal &signal = signals().back();
            if (keys_[4] == "offset")
                signal.offset = value > INT32_MAX ? INT32_MAX : static_cast<std::int64_t>(value);
            else if (keys_[4] == "upto")
                signal.upto = value != 0;
            else if (keys_[4] == "hide_name")
                signal.hidden = value != 0;
        }
        return true;
    }
    bool scalar(std::string_view what) {
        if (inBits())
            fail("unexpected " + std::string(what) + " among the bits");
        return true;
    }
};

} // namespace

std::optional<GateCell> gateCell(std::string_view type) {
    // The views in this table and the next refer to string literals, so a returned GateCell stays
    // valid for the life of the program. `$_FF_` has to be listed here: it has no code after its
    // family, so the split below would find nothing.
    static const std::unordered_map<std::string_view, GateCell> gates = {
        {"$_BUF_", {"A", "Y"}},
        {"$_NOT_", {"A", "Y"}},
        {"$_AND_", {"A B", "Y"}},
        {"$_NAND_", {"A B", "Y"}},
        {"$_OR_", {"A B", "Y"}},
        {"$_NOR_", {"A B", "Y"}},
        {"$_XOR_", {"A B", "Y"}},
        {"$_XNOR_", {"A B", "Y"}},
        {"$_ANDNOT_", {"A B", "Y"}},
        {"$_ORNOT_", {"A B", "Y"}},
        {"$_MUX_", {"A B S", "Y"}},
        {"$_NMUX_", {"A B S", "Y"}},
        {"$_MUX4_", {"A B C D S T", "Y"}},
        {"$_MUX8_", {"A B C D E F G H S T U", "Y"}},
        {"$_MUX16_", {"A B C D E F G H I J K L M N O P S T U V", "Y"}},
        {"$_AOI3_", {"A B C", "Y"}},
        {"$_OAI3_", {"A B C", "Y"}},
        {"$_AOI4_", {"A B C D", "Y"}},
        {"$_OAI4_", {"A B C D", "Y"}},
        {"$_TBUF_", {"A E", "Y"}},
        {"$_FF_", {"D", "Q", true}},
    };
    if (const auto found = gates.find(type); found != gates.end())
        return found->second;
    // Storage cells $_FAMILY_CODE_, CODE giving clock and enable polarities (P, N) and reset
    // values (0, 1); the number of its letters tells the variant apart.
    static const std::map<std::pair<std::string_view, std::size_t>, std::string_view> storage = {
        {{"DFF", 1}, "D C"},        {{"DFF", 3}, "D C R"},         {{"DFFE", 2}, "D C E"},
        {{"DFFE", 4}, "D C R E"},   {{"DFFSR", 3}, "C S R D"},     {{"DFFSRE", 4}, "C S R E D"},
        {{"SDFF", 3}, "D C R"},     {{"SDFFE", 4}, "D C R E"},     {{"SDFFCE", 4}, "D C R E"},
        {{"ALDFF", 2}, "D C L AD"}, {{"ALDFFE", 3}, "D C L AD E"}, {{"DLATCH", 1}, "E D"},
        {{"DLATCH", 3}, "E R D"},   {{"DLATCHSR", 3}, "E S R D"},  {{"SR", 2}, "S R"},
    };
    // The length check comes first because "$_" alone both starts with "$_" and ends with "_", and
    // its size minus 3 would wrap around.
    if (type.size() < 5 || !type.starts_with("$_") || !type.ends_with("_"))
        return std::nullopt;
    // For `$_DFFE_PP0P_` this leaves DFFE_PP0P. The last underscore splits it into the family DFFE
    // and the four-letter code PP0P, and the table gives the inputs D C R E.
    const std::string_view inner = type.substr(2, type.size() - 3);
    const auto split = inner.rfind('_');
    if (split == std::string_view::npos)
        return std::nullopt;
    const std::string_view code = inner.substr(split + 1);
    if (code.empty() || code.find_first_not_of("PN01") != std::string_view::npos)
        return std::nullopt;
    const auto found = storage.find({inner.substr(0, split), code.size()});
    if (found == storage.end())
        return std::nullopt;
    return GateCell{found->second, "Q", true};
}

namespace {

/// A port a cell must have: its name, its width in bits and its direction.
struct PortShape {
    std::string_view name;
    std::uint64_t width;
    bool output;
};

/// Builds the network of the collected module.
class ModuleBuilder {
public:
    // Keeps a reference to the module, which must outlive the builder. A builder serves for one
    // build(), since that moves the network out.
    explicit ModuleBuilder(Module &module) : module_(module) {}

    Network build() {
        // The order matters: naming comes first so that nets get source names by priority, and
        // constants become gates ahead of the cells that use them. Generated names come last, when
        // every net number in use has its net.
        nameNets();
        addConstants();
        addInputs();
        for (const Cell &cell : module_.cells)
            addCell(cell);
        addOutputs();
        // Goes through the vector rather than the hash map, so names are given in the order the
        // nets were created and do not depend on hashing. A net number 57 without a name becomes
        // n57.
        for (const auto &[net, bit] : bitNets_)
            if (!network_.hasName(net))
                network_.nameGenerated(net, std::string("n").append(std::to_string(bit)));
        return std::move(network_);
    }

private:
    Module &module_;
    Network network_{PositionUnit::Line};
    std::unordered_map<std::uint64_t, NetId> netOfBit_;
    std::vector<std::pair<NetId, std::uint64_t>> bitNets_; // for the names of unnamed bits
    // Shared scratch space: addCell() clears both, one of the pin-collecting methods fills them,
    // and addGate() then takes them.
    std::vector<NetId> inputs_, outputs_;                  // pins of the cell being added

    NetId netOf(std::uint64_t bit) {
        // The 0 is a placeholder that is overwritten at once for a new number. One lookup thus
        // serves both cases, and each net number maps to exactly one net.
        const auto [where, fresh] = netOfBit_.emplace(bit, 0);
        if (fresh) {
            where->second = network_.addNet();
            bitNets_.emplace_back(where->second, bit);
        }
        return where->second;
    }
    NetId netOf(const Bit &bit) {
        return bit.kind == Bit::Net ? netOf(bit.net) : network_.constant(bit.kind == Bit::One);
    }

    /// Names: input ports, output ports, named nets, then nets Yosys made up; first come first.
    void nameNets() {
        const auto name = [&](const Signal &signal) {
            for (std::size_t k = 0; k < signal.bits.size(); ++k)
                if (signal.bits[k].kind == Bit::Net) {
                    const NetId net = netOf(signal.bits[k].net);
                    // The first name given stays. If net 5 is bit 0 of an input port `a` and also
                    // a net name `b`, it is called after `a`. Constant bits were skipped above, as
                    // they have no net number.
                    if (!network_.hasName(net))
                        network_.nameFromSource(net, signal.bitName(k), signal.line);
                }
        };
        // False sorts before true in both loops, which puts inputs ahead of outputs and visible
        // names ahead of hidden ones. Within each group the order of the file holds.
        for (bool output : {false, true})
            for (const Signal &port : module_.ports)
                if (port.output == output)
                    name(port);
        for (bool hidden : {false, true})
            for (const Signal &signal : module_.netnames)
                if (signal.hidden == hidden)
                    name(signal);
    }

    /// The constants cells and output ports use, as gates of their own before the cells.
    void addConstants() {
        bool used[2] = {false, false};
        const auto note = [&](const std::vector<Bit> &bits) {
            for (const Bit &bit : bits)
                if (bit.kind != Bit::Net)
                    used[bit.kind == Bit::One] = true;
        };
        for (const Cell &cell : module_.cells)
            for (const auto &connection : cell.connections)
                note(connection.second);
        // Input ports are left out here because addInputs() rejects a constant bit in them.
        for (const Signal &port : module_.ports)
            if (port.output)
                note(port.bits);
        for (int value = 0; value < 2; ++value)
            if (used[value])
                network_.constant(value == 1);
    }

    void addInputs() {
        for (const Signal &port : module_.ports)
            if (!port.output)
                for (const Bit &bit : port.bits) {
                    // An input has to be a net that the outside can drive, so a constant ends the
                    // conversion with the port's line.
                    if (bit.kind != Bit::Net)
                        throw NetlistError(PositionUnit::Line, port.line,
                                           "input port '" + port.name + "' has a constant bit");
                    network_.addInput(netOf(bit.net), port.line);
                }
    }

    /// Each bit of an output port under its port's name, through a buffer where the net has
    /// another.
    void addOutputs() {
        for (const Signal &port : module_.ports)
            if (port.output)
                for (std::size_t k = 0; k < port.bits.size(); ++k)
                    network_.addNamedOutput(netOf(port.bits[k]), port.bitName(k), port.line,
                                            port.line);
    }

    [[noreturn]] static void fail(const Cell &cell, const std::string &reason) {
        throw NetlistError(PositionUnit::Line, cell.line,
                           "cell '" + cell.name + "' (" + cell.type + "): " + reason);
    }

    /// Checks that every connection has a direction, and that no output drives a constant.
    static void checkDirections(const Cell &cell) {
        // Only connected ports are checked; a direction listed for a port without a connection is
        // ignored.
        for (const auto &connection : cell.connections) {
            const std::string &port = connection.first;
            const std::vector<Bit> &bits = connection.second;
            const auto direction =
                std::find_if(cell.directions.begin(), cell.directions.end(),
                             [&](const auto &entry) { return entry.first == port; });
            if (direction == cell.directions.end())
                throw NetlistError(PositionUnit::Line, cell.line,
                                   "cell '" + cell.name + "' gives no direction for port '" + port +
                                       "'");
            if (direction->second != "input" && direction->second != "output")
                throw NetlistError(PositionUnit::Line, cell.line,
                                   "cell '" + cell.name + "' port '" + port + "' is '" +
                                       direction->second +
                                       "': only input and output pins can be converted");
            if (direction->second == "output")
                for (const Bit &bit : bits)
                    if (bit.kind != Bit::Net)
                        throw NetlistError(PositionUnit::Line, cell.line,
                                           "cell '" + cell.name +
                                               "' drives a constant from port '" + port + "'");
        }
    }

    static bool isOutput(const Cell &cell, std::string_view port) {
        for (const auto &[name, direction] : cell.directions)
            if (name == port)
                return direction == "output";
        // Reached for a port with no direction, but addCell() runs checkDirections() first, so
        // connected ports do have one.
        return false;
    }

    /// Checks that the cell has exactly the ports of `shapes`, and puts their bits in that order
    /// into inputs_ and outputs_.
    void pinsInOrder(const Cell &cell, std::span<const PortShape> shapes) {
        // Two passes make the match exact: this one rejects ports the shape does not have, and the
        // next rejects ports the cell lacks.
        for (const auto &connection : cell.connections)
            if (std::none_of(shapes.begin(), shapes.end(), [&](const PortShape &shape) {
                    return shape.name == connection.first;
                }))
                fail(cell, "port '" + connection.first + "' is not a port of " + cell.type);
        for (const PortShape &shape : shapes) {
            const auto connection =
                std::find_if(cell.connections.begin(), cell.connections.end(),
                             [&](const auto &entry) { return entry.first == shape.name; });
            const std::string port(shape.name);
            if (connection == cell.connections.end())
                fail(cell, "no port '" + port + "'");
            if (connection->second.size() != shape.width)
                fail(cell, "port '" + port + "' has " + std::to_string(connection->second.size()) +
                               " bits, not " + std::to_string(shape.width));
            if (isOutput(cell, port) != shape.output)
                fail(cell,
                     "port '" + port + "' is " +
                         (shape.output ? "an output, not an input" : "an input, not an output"));
            // A wide port adds its bits one by one from bit 0, so pin i of a LUT's A is bit i of
            // the input value.
            for (const Bit &bit : connection->second)
                (shape.output ? outputs_ : inputs_).push_back(netOf(bit));
        }
    }

    void addCell(const Cell &cell) {
        if (cell.type.empty())
            throw NetlistError(PositionUnit::Line, cell.line,
                               "cell '" + cell.name + "' has no type");
        // Must come before the pins are collected, because isOutput() treats a missing direction
        // as an input.
        checkDirections(cell);
        inputs_.clear();
        outputs_.clear();
        std::string type = cell.type;
        bool storage = false;
        if (const auto gate = gateCell(cell.type)) {
            std::vector<PortShape> shapes;
            // Splits the names at spaces. For "A B S" `at` is 0, 2 and 4; the last search finds no
            // space, so min() ends the name at the size, 5, and `at` becomes 6, which stops the
            // loop.
            for (std::size_t at = 0; at < gate->inputs.size();) {
                const auto end = std::min(gate->inputs.find(' ', at), gate->inputs.size());
                shapes.push_back({gate->inputs.substr(at, end - at), 1, false});
                at = end + 1;
            }
            shapes.push_back({gate->output, 1, true});
            pinsInOrder(cell, shapes);
            storage = gate->storage;
        } else if (cell.type == "$lut") {
            type = lutType(cell);
        } else if (cell.type == "$sop") {
            // Unknown names starting with `$_` are let past this test and handled by otherType(),
            // under their own name and ports.
            type = sopType(cell);
        } else if (cell.type.starts_with("$") && !cell.type.starts_with("$_")) {
            fail(cell, "a word-level cell, whose function lies in its parameters and port widths; "
                       "map it to gates in Yosys first ('techmap; simplemap', or "
                       "'abc -g AND,NAND,OR,NOR,XOR,XNOR,MUX')");
        } else {
            type = otherType(cell);
        }
        // `storage` can be true only for types gateCell() knows; LUTs, SOPs and cells of other
        // libraries are added as non-storage.
        network_.addGate(network_.typeId(type, storage), inputs_, outputs_, cell.line);
    }

    const Parameter &parameter(const Cell &cell, std::string_view name) {
        for (const Parameter &entry : cell.parameters)
            if (entry.name == name)
                return entry;
        fail(cell, "no parameter " + std::string(name));
    }

    /// A parameter's bits, the lowest first: `width` of them.
    std::string bitsOf(const Cell &cell, std::string_view name, std::uint64_t width) {
        const Parameter &entry = parameter(cell, name);
        std::string bits;
        if (entry.number) {
            // write_json -compat-int writes numbers only for parameters of up to 32 bits.
            if (width > 64)
                fail(cell, std::string(name) + " is a number where " + widthText_ + " needs " +
                               std::to_string(width) + " bits");
            // The width is compared with 64 before the shift, since shifting a 64-bit value by 64
            // is undefined. The value 8 fits in 4 bits and gives "0001", lowest first; in 3 bits,
            // 8 >> 3 is 1 and it is rejected.
            const auto value = text::unsignedNumber(entry.value);
            if (!value || (width < 64 && (*value >> width) != 0))
                fail(cell, std::string(name) + " " + entry.value + " does not fit in " +
                               std::to_string(width) + " bits");
            for (std::uint64_t i = 0; i < width; ++i)
                bits += i < 64 && ((*value >> i) & 1) != 0 ? '1' : '0';
            return bits;
        }
        if (const auto odd = entry.value.find_first_not_of("01"); odd != std::string::npos) {
            if (entry.value[odd] == 'x' || entry.value[odd] == 'z')
                fail(cell, std::string(name) + " has an undefined bit '" + entry.value[odd] +
                               "'; give it a value (Yosys: setundef -zero) before converting");
            fail(cell, std::string(name) + " is not a string of bits");
        }
        // The length must match exactly; a short string is not padded with zeros.
        if (entry.value.size() != width)
            fail(cell, std::string(name) + " has " + std::to_string(entry.value.size()) +
                           " bits where " + widthText_ + " needs " + std::to_string(width));
        return {entry.value.rbegin(), entry.value.rend()};
    }

    std::uint64_t numberOf(const Cell &cell, std::string_view name) {
        constexpr std::uint64_t largest = 1u << 24; // far beyond any cell Yosys makes
        const Parameter &entry = parameter(cell, name);
        std::optional<std::uint64_t> value;
        if (entry.number) {
            value = text::unsignedNumber(entry.value);
        } else if (entry.value.find_first_not_of("01") == std::string::npos) {
            const auto first = entry.value.find('1');
            value = 0;
            // Leading zeros do not count, so a 32-bit string for 4 is fine. The largest allowed
            // value, 2 to the 24th, takes 25 bits; anything longer is marked too large without
            // being computed, which keeps the loop below from overflowing.
            if (first != std::string::npos && entry.value.size() - first > 25)
                value = largest + 1;
            else
                for (char bit : entry.value)
                    *value = *value * 2 + static_cast<std::uint64_t>(bit - '0');
        }
        if (!value || *value > largest)
            fail(cell, std::string(name) + " '" + entry.value + "' is not a number up to " +
                           std::to_string(largest));
        return *value;
    }

    /// `LUT` and the LUT parameter as Yosys writes it, the output for the highest input value
    /// first; input pin i is bit i of the input value.
    std::string lutType(const Cell &cell) {
        const std::uint64_t width = numberOf(cell, "WIDTH");
        const PortShape shapes[] = {{"A", width, false}, {"Y", 1, true}};
        pinsInOrder(cell, shapes);
        // Bounds the table at 2 to the 20th entries and keeps the shift below within 64 bits. A
        // WIDTH that disagrees with port A has been reported by pinsInOrder() before this.
        if (width > 20)
            fail(cell,
                 "WIDTH " + std::to_string(width) + " is more inputs than a LUT can have here");
        // Set before bitsOf(), whose messages quote it.
        widthText_ = "WIDTH " + std::to_string(width);
        // bitsOf() puts the lowest bit first, so the table is reversed again for the type. A
        // two-input AND with LUT 8, or "1000", comes back as "0001" and becomes "LUT 1000"; both
        // notations give the same type.
        const std::string bits = bitsOf(cell, "LUT", std::uint64_t{1} << width);
        return "LUT " + std::string(bits.rbegin(), bits.rend());
    }

    /// `SOP` and its products as BLIF covers give them: per product the input plane (0, 1 or -
    /// per input pin) and the output 1, joined by ';'. A product that needs an input to be 0 and
    /// 1 at once is never true and left out.
    std::string sopType(const Cell &cell) {
        const std::uint64_t width = numberOf(cell, "WIDTH"), depth = numberOf(cell, "DEPTH");
        const PortShape shapes[] = {{"A", width, false}, {"Y", 1, true}};
        pinsInOrder(cell, shapes);
        widthText_ = "WIDTH " + std::to_string(width) + " and DEPTH " + std::to_string(depth);
        // The product cannot overflow, as both factors are at most 2 to the 24th.
        const std::string bits = bitsOf(cell, "TABLE", 2 * width * depth);
        // Without inputs each product has no condition and is true, so one product is enough for
        // constant 1, and no products give constant 0.
        if (width == 0)
            return depth > 0 ? "CONST1" : "CONST0";
        std::string type = "SOP ";
        bool first = true;
        for (std::uint64_t product = 0; product < depth; ++product) {
            std::string row;
            for (std::uint64_t i = 0; i < width; ++i) {
                // Each input has two table bits: the lower asks for 0, the higher for 1. With
                // WIDTH 2, DEPTH 1 and TABLE "0010", the bits lowest first are 0100: input 0 must
                // be 1, input 1 is free, and the result is "SOP 1- 1".
                const char zero = bits[2 * (product * width + i)];
                const char one = bits[2 * (product * width + i) + 1];
                row += zero == '1' ? (one == '1' ? '!' : '0') : one == '1' ? '1' : '-';
            }
            if (row.find('!') != std::string::npos)
                continue;
            // The separator depends on `first` and not on the product number, because earlier
            // products may have been left out.
            type.append(first ? "" : ";").append(row).append(" 1");
            first = false;
        }
        return type;
    }

    /// The type of a cell of another library: its type and its parameters sorted by name; its
    /// inputs by port name, then its outputs by port name, each port's bits from bit 0.
    std::string otherType(const Cell &cell) {
        // Pointers into the cell are sorted instead of copies; the cell is const here, so they
        // stay valid.
        std::vector<const std::pair<std::string, std::vector<Bit>> *> ports;
        for (const auto &connection : cell.connections)
            ports.push_back(&connection);
        std::stable_sort(ports.begin(), ports.end(),
                         [](const auto *a, const auto *b) { return a->first < b->first; });
        // One pass over the sorted ports fills both lists, so two cells with the same ports get
        // the same pin order however the file lists them.
        for (const auto *port : ports)
            for (const Bit &bit : port->second)
                (isOutput(cell, port->first) ? outputs_ : inputs_).push_back(netOf(bit));
        std::vector<const Parameter *> parameters;
        for (const Parameter &entry : cell.parameters)
            parameters.push_back(&entry);
        std::stable_sort(parameters.begin(), parameters.end(),
                         [](const auto *a, const auto *b) { return a->name < b->name; });
        // Parameters become part of the type, so cells that differ in them stay distinct. A cell
        // FOO with B=1 and A=01 gives "FOO A=01 B=1"; the values are used as written, without
        // converting bits to numbers.
        std::string type = cell.type;
        for (const Parameter *entry : parameters)
            type.append(" ").append(entry->name).append("=").append(entry->value);
        return type;
    }

    std::string widthText_; // for messages about a parameter's width
};

} // namespace

Network readYosysJson(std::istream &in) {
    // Declared first because both the iterator and the collector refer to it throughout the parse.
    LineCount count;
    Collector collected(count);
    CountingIterator first(in, count), last;
    // The result is not needed: the collector's handlers return true or throw, and a syntax error
    // arrives as a NetlistError from parse_error().
    Json::sax_parse(first, last, &collected);
    // Valid JSON without an object under "modules" ends here; the error has no line, since no
    // single place is at fault.
    if (!collected.sawModule())
        throw NetlistError("no module in 'modules': not a Yosys JSON netlist");
    return ModuleBuilder(collected.module()).build();
}

} // namespace quendral::convert
