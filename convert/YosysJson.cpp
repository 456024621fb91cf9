// The JSON netlist Yosys writes with `write_json`, read as a stream of parse events (nlohmann's
// SAX interface): only the top module's ports, cells and net names are kept.
#include "Readers.h"

#include <nlohmann/json.hpp>

#include <iterator>
#include <unordered_map>

namespace quendral::convert {

namespace {

using Json = nlohmann::json;

constexpr std::string_view flattenAdvice =
    "run 'synth -flatten' (or 'synth; flatten') in Yosys first";

/// A bit of a signal: a net number, or a constant.
struct Bit {
    enum Kind : std::uint8_t { Net, Zero, One } kind;
    std::uint64_t net;
};

/// Counts the lines the parser has read, through the iterator it reads the stream with.
struct LineCount {
    std::uint64_t lines = 1;
};

class CountingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char *;
    using reference = char;

    CountingIterator() = default;
    CountingIterator(std::istream &in, LineCount &count) : at_(in), count_(&count) {}
    char operator*() const { return *at_; }
    CountingIterator &operator++() {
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
    bool operator==(const CountingIterator &other) const { return at_ == other.at_; }

private:
    std::istreambuf_iterator<char> at_;
    LineCount *count_ = nullptr;
};

struct Signal { // a port or a net name
    std::string name;
    std::vector<Bit> bits;
    std::int64_t offset = 0;
    bool upto = false, hidden = false, output = false;
    std::uint64_t line = 0;

    /// The name of bit `k`: the signal's name, with `[index]` when it has more than one bit.
    std::string bitName(std::size_t k) const {
        if (bits.size() == 1)
            return name;
        const auto width = static_cast<std::int64_t>(bits.size());
        const std::int64_t index = upto ? offset + width - 1 - static_cast<std::int64_t>(k)
                                        : offset + static_cast<std::int64_t>(k);
        return name + "[" + std::to_string(index) + "]";
    }
};

struct Cell {
    std::string name, type;
    std::vector<std::pair<std::string, std::string>> directions; // port → "input"/"output"
    std::vector<std::pair<std::string, std::vector<Bit>>> connections;
    std::uint64_t line = 0;
};

/// Storage cells of Yosys's library: they stand at level 0 and break loops, like a DFF.
bool isStorage(std::string_view type) {
    for (std::string_view prefix : {"$_DFF", "$_SDFF", "$_ALDFF", "$_DLATCH", "$_SR_", "$_FF_"})
        if (type.starts_with(prefix))
            return true;
    for (std::string_view name :
         {"$dff", "$dffe", "$adff", "$adffe", "$sdff", "$sdffe", "$sdffce", "$aldff", "$aldffe",
          "$dffsr", "$dffsre", "$dlatch", "$adlatch", "$dlatchsr", "$sr", "$ff"})
        if (type == name)
            return true;
    return false;
}

/// Collects the top module as the parser walks the file. Paths are followed by depth and the
/// key at each depth: modules / NAME / ports|cells|netnames / NAME / field / ...
class Collector : public nlohmann::json_sax<Json> {
public:
    explicit Collector(const LineCount &count) : count_(count) {}

    std::vector<Signal> ports, netnames;
    std::vector<Cell> cells;
    bool sawModule = false;

    bool null() override { return scalar("null"); }
    bool boolean(bool) override { return scalar("a boolean"); }
    bool number_integer(number_integer_t value) override {
        if (value >= 0)
            return number(static_cast<std::uint64_t>(value));
        if (keys_.size() == 5 && (within("ports") || within("netnames")) && objects(5) &&
            keys_[4] == "offset") // wire [-1:-2] n: offset -2
            (keys_[2] == "ports" ? ports : netnames).back().offset =
                std::max<std::int64_t>(value, INT32_MIN);
        return scalar("a negative number");
    }
    bool number_unsigned(number_unsigned_t value) override { return number(value); }
    bool number_float(number_float_t, const string_t &) override { return scalar("a fraction"); }
    bool binary(binary_t &) override { return scalar("binary data"); }

    bool string(string_t &value) override {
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
        const std::size_t depth = keys_.size();
        if (depth == 5 && within("ports") && objects(5) && keys_[4] == "direction") {
            if (value != "input" && value != "output")
                fail("port '" + ports.back().name + "' is '" + value +
                     "': only input and output ports can be converted");
            ports.back().output = value == "output";
        } else if (depth == 5 && within("cells") && objects(5) && keys_[4] == "type") {
            cells.back().type = value;
        } else if (depth == 6 && within("cells") && objects(6) && keys_[4] == "port_directions") {
            cells.back().directions.emplace_back(keys_[5], value);
        }
        return true;
    }

    bool start_object(std::size_t) override {
        open(false);
        const std::size_t depth = keys_.size();
        if (depth == 3 && keys_[0] == "modules" && objects(3)) {
            if (sawModule)
                fail("a second module '" + keys_[1] + "': only one flat module can be converted; " +
                     std::string(flattenAdvice));
            sawModule = true;
        } else if (depth == 5 && within("ports") && objects(5)) {
            ports.push_back({keys_[3], {}, 0, false, false, false, line()});
        } else if (depth == 5 && within("netnames") && objects(5)) {
            netnames.push_back({keys_[3], {}, 0, false, false, false, line()});
        } else if (depth == 5 && within("cells") && objects(5)) {
            cells.push_back({keys_[3], {}, {}, {}, line()});
        }
        return true;
    }
    bool key(string_t &value) override {
        if (!keys_.empty())
            keys_.back() = value;
        const std::size_t depth = keys_.size();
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
        if (keys_.size() == 7 && within("cells") && objects(6) && keys_[4] == "connections")
            cells.back().connections.emplace_back(keys_[5], std::vector<Bit>{});
        return true;
    }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t, const std::string &,
                     const nlohmann::detail::exception &error) override {
        std::string message = error.what();
        // "[json.exception.parse_error.101] parse error at line 3, column 4: syntax error ..."
        if (const auto colon = message.find(": "); colon != std::string::npos)
            message = message.substr(colon + 2);
        fail("not valid JSON: " + message);
    }

private:
    const LineCount &count_;
    /// The key at each open level; arrays hold "[]".
    std::vector<std::string> keys_;
    std::vector<bool> isArray_;
    std::string memoriesOrProcesses_;

    std::uint64_t line() const { return count_.lines; }
    [[noreturn]] void fail(const std::string &reason) const {
        throw NetlistError(PositionUnit::Line, line(), reason);
    }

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
        return keys_.size() >= 4 && keys_[0] == "modules" && keys_[2] == section;
    }
    /// Whether the outermost `count` open levels are all objects.
    bool objects(std::size_t count) const {
        return isArray_.size() >= count &&
               std::find(isArray_.begin(), isArray_.begin() + static_cast<std::ptrdiff_t>(count),
                         true) == isArray_.begin() + static_cast<std::ptrdiff_t>(count);
    }

    bool inBits() const {
        const std::size_t depth = keys_.size();
        if (depth == 6 && (within("ports") || within("netnames")) && keys_[4] == "bits" &&
            objects(5) && isArray_[5])
            return true;
        return depth == 7 && within("cells") && keys_[4] == "connections" && objects(6) &&
               isArray_[6];
    }
    std::vector<Bit> &bits() {
        if (keys_.size() == 7)
            return cells.back().connections.back().second;
        return (keys_[2] == "ports" ? ports : netnames).back().bits;
    }

    bool number(std::uint64_t value) {
        if (inBits()) {
            bits().push_back({Bit::Net, value});
            return true;
        }
        const std::size_t depth = keys_.size();
        if (depth == 5 && (within("ports") || within("netnames")) && objects(5)) {
            Signal &signal = (keys_[2] == "ports" ? ports : netnames).back();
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

Network build(Collector &collected) {
    Network network(PositionUnit::Line);
    std::unordered_map<std::uint64_t, NetId> netOfBit;
    std::vector<std::uint64_t> bitOfNet; // for the names made up for unnamed bits
    const auto netOf = [&](std::uint64_t bit) {
        const auto [where, fresh] = netOfBit.emplace(bit, 0);
        if (fresh) {
            where->second = network.addNet();
            bitOfNet.push_back(bit);
        }
        return where->second;
    };

    // Names: input ports, output ports, named nets, then nets Yosys made up; first come first.
    for (bool output : {false, true})
        for (const Signal &port : collected.ports)
            if (port.output == output)
                for (std::size_t k = 0; k < port.bits.size(); ++k)
                    if (port.bits[k].kind == Bit::Net) {
                        const NetId net = netOf(port.bits[k].net);
                        if (!network.hasName(net))
                            network.nameFromSource(net, port.bitName(k));
                    }
    for (bool hidden : {false, true})
        for (const Signal &signal : collected.netnames)
            if (signal.hidden == hidden)
                for (std::size_t k = 0; k < signal.bits.size(); ++k)
                    if (signal.bits[k].kind == Bit::Net) {
                        const NetId net = netOf(signal.bits[k].net);
                        if (!network.hasName(net))
                            network.nameFromSource(net, signal.bitName(k));
                    }

    // Constants, as gates of their own before the cells.
    bool constantUsed[2] = {false, false};
    const auto noteConstants = [&](const std::vector<Bit> &bits) {
        for (const Bit &bit : bits)
            if (bit.kind != Bit::Net)
                constantUsed[bit.kind == Bit::One] = true;
    };
    for (const Cell &cell : collected.cells)
        for (const auto &connection : cell.connections)
            noteConstants(connection.second);
    for (const Signal &port : collected.ports)
        if (port.output)
            noteConstants(port.bits);
    NetId constant[2] = {0, 0};
    for (int value = 0; value < 2; ++value)
        if (constantUsed[value]) {
            constant[value] = network.addNet();
            bitOfNet.push_back(UINT64_MAX);
        }
    const auto netOfBitOrConstant = [&](const Bit &bit) {
        return bit.kind == Bit::Net ? netOf(bit.net) : constant[bit.kind == Bit::One];
    };

    // Input ports.
    std::vector<NetId> pins;
    for (const Signal &port : collected.ports)
        if (!port.output)
            for (std::size_t k = 0; k < port.bits.size(); ++k) {
                if (port.bits[k].kind != Bit::Net)
                    throw NetlistError(PositionUnit::Line, port.line,
                                       "input port '" + port.name + "' has a constant bit");
                network.addInput(netOf(port.bits[k].net), port.line);
            }

    // Cells.
    std::vector<std::pair<GateId, std::vector<bool>>> directions;
    for (int value = 0; value < 2; ++value)
        if (constantUsed[value])
            network.addGate(network.typeId(value == 0 ? "CONST0" : "CONST1"), {},
                            {&constant[value], 1}, nowhere);
    for (const Cell &cell : collected.cells) {
        if (cell.type.empty())
            throw NetlistError(PositionUnit::Line, cell.line,
                               "cell '" + cell.name + "' has no type");
        pins.clear();
        std::vector<bool> isOutput;
        for (const auto &connection : cell.connections) {
            const std::string &port = connection.first;
            const std::vector<Bit> &bits = connection.second;
            const auto direction =
                std::find_if(cell.directions.begin(), cell.directions.end(),
                             [&](const auto &entry) { return entry.first == connection.first; });
            if (direction == cell.directions.end())
                throw NetlistError(PositionUnit::Line, cell.line,
                                   "cell '" + cell.name + "' gives no direction for port '" + port +
                                       "'");
            if (direction->second != "input" && direction->second != "output")
                throw NetlistError(PositionUnit::Line, cell.line,
                                   "cell '" + cell.name + "' port '" + port + "' is '" +
                                       direction->second +
                                       "': only input and output pins can be converted");
            for (const Bit &bit : bits) {
                if (direction->second == "output" && bit.kind != Bit::Net)
                    throw NetlistError(PositionUnit::Line, cell.line,
                                       "cell '" + cell.name + "' drives a constant from port '" +
                                           port + "'");
                pins.push_back(netOfBitOrConstant(bit));
                isOutput.push_back(direction->second == "output");
            }
        }
        const GateId gate =
            network.addGatePins(network.typeId(cell.type, isStorage(cell.type)), pins, cell.line);
        network.setPinDirections(gate, isOutput);
    }

    // Output ports: each bit under its port's name, through a buffer where the net has another.
    const std::uint32_t bufferType = network.typeId("BUF");
    for (const Signal &port : collected.ports)
        if (port.output)
            for (std::size_t k = 0; k < port.bits.size(); ++k) {
                const NetId from = netOfBitOrConstant(port.bits[k]);
                const std::string name = port.bitName(k);
                NetId net = from;
                if (network.name(from) != name) {
                    net = network.addNet();
                    bitOfNet.push_back(UINT64_MAX);
                    if (!network.nameFromSource(net, name))
                        network.nameGenerated(net, name);
                    network.addGate(bufferType, {&from, 1}, {&net, 1}, nowhere);
                }
                network.addOutput(net, port.line);
            }

    for (NetId net = 0; net < network.netCount(); ++net)
        if (!network.hasName(net)) {
            if (bitOfNet[net] != UINT64_MAX)
                network.nameGenerated(net, std::string("n").append(std::to_string(bitOfNet[net])));
            else
                network.nameGenerated(net,
                                      net == constant[0] && constantUsed[0] ? "const0" : "const1");
        }
    network.checkDrivers();
    return network;
}

} // namespace

Network readYosysJson(std::istream &in) {
    LineCount count;
    Collector collected(count);
    CountingIterator first(in, count), last;
    Json::sax_parse(first, last, &collected);
    if (!collected.sawModule)
        throw NetlistError("no module in 'modules': not a Yosys JSON netlist");
    return build(collected);
}

} // namespace quendral::convert
