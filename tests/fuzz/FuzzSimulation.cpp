// Random small networks, with the simulator compared against a slow reference evaluator. Made
// from the fuzz input's bytes; kept apart from FuzzEntries.cpp so that the other targets do not
// need the simulator.
#include "FuzzSimulation.h"

#include <quendral/map/Document.h>
#include <quendral/netlist/Netlist.h>
#include <quendral/sim/Circuit.h>
#include <quendral/sim/Simulator.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace quendral::fuzz {
namespace {

using sim::Logic;

/// Reads the fuzz input a byte at a time, zeros past its end.
class Bytes {
public:
    // Keeps a view, not a copy, so the input must outlive this reader.
    explicit Bytes(std::string_view bytes) : bytes_(bytes) {}
    // Gives a number from 0 to below - 1 and uses up one byte, even when `below` is 1. `below`
    // must not be zero, and above 256 the higher numbers cannot come up. For example, byte 200
    // with below 13 gives 5.
    unsigned next(unsigned below) {
        // Without the cast, a byte above 127 could be a negative char and turn into a huge
        // unsigned number in the modulo.
        const auto byte =
            position_ < bytes_.size() ? static_cast<unsigned char>(bytes_[position_]) : 0;
        ++position_;
        return byte % below;
    }
    // Takes eight bytes, the first becoming the highest.
    std::uint64_t word() {
        std::uint64_t value = 0;
        for (int i = 0; i < 8; ++i)
            value = value << 8 | next(256);
        return value;
    }

private:
    std::string_view bytes_;
    std::size_t position_ = 0;
};

// The order of `inputs` matters to some types: the third pin of $_MUX_ selects, and the second pin
// of $_ANDNOT_ is inverted.
struct Gate {
    std::string type;
    std::vector<int> inputs; // net numbers
    int output;
};

// A type is picked by a byte modulo the length of this table, so adding or moving an entry changes
// the network that each stored input stands for. A new type also needs its case in reference and,
// if its pin count is fixed, in inputsOfType. FOO has no case in reference and so gives Unknown.
constexpr const char *types[] = {"AND", "OR",     "NAND",   "NOR",    "XOR",       "xnor", "NOT",
                                 "BUF", "CONST0", "CONST1", "$_MUX_", "$_ANDNOT_", "FOO"};

// Reads a byte only for types with a free pin count, which get one to three pins; the others leave
// the reader where it was.
std::size_t inputsOfType(const std::string &type, Bytes &bytes) {
    if (type == "NOT" || type == "BUF")
        return 1;
    if (type.starts_with("CONST"))
        return 0;
    if (type == "$_MUX_")
        return 3;
    if (type == "$_ANDNOT_")
        return 2;
    return 1 + bytes.next(3);
}

Logic notOf(Logic v) {
    return v == Logic::Unknown ? v : v == Logic::One ? Logic::Zero : Logic::One;
}

/// The gate's output from its inputs' values, by three-valued logic written out case by case.
Logic reference(const std::string &type, const std::vector<Logic> &in) {
    const auto count = [&](Logic v) { return std::count(in.begin(), in.end(), v); };
    if (type == "AND" || type == "NAND") {
        // A single Zero settles an AND whatever the rest are, so Zero is tested before Unknown:
        // AND of Zero and Unknown is Zero, and NAND of them is One. OR below does the same with
        // One.
        const Logic r = count(Logic::Zero)      ? Logic::Zero
                        : count(Logic::Unknown) ? Logic::Unknown
                                                : Logic::One;
        return type == "AND" ? r : notOf(r);
    }
    if (type == "OR" || type == "NOR") {
        const Logic r = count(Logic::One)       ? Logic::One
                        : count(Logic::Unknown) ? Logic::Unknown
                                                : Logic::Zero;
        return type == "OR" ? r : notOf(r);
    }
    if (type == "XOR" || type == "xnor") {
        if (count(Logic::Unknown))
            return Logic::Unknown;
        // Parity of the ones: three of them give One for XOR and Zero for xnor.
        const Logic r = count(Logic::One) % 2 ? Logic::One : Logic::Zero;
        return type == "XOR" ? r : notOf(r);
    }
    if (type == "NOT")
        return notOf(in[0]);
    if (type == "BUF")
        return in[0];
    if (type == "CONST0")
        return Logic::Zero;
    if (type == "CONST1")
        return Logic::One;
    if (type == "$_MUX_") {
        if (in[2] == Logic::Zero)
            return in[0];
        if (in[2] == Logic::One)
            return in[1];
        // With an unknown select the output is still known if both data pins agree.
        return in[0] == in[1] ? in[0] : Logic::Unknown;
    }
    if (type == "$_ANDNOT_")
        return reference("AND", {in[0], notOf(in[1])});
    return Logic::Unknown;
}

/// Every net of one vector: from all unknown, every driver evaluated again until nothing changes
/// (each net can only go from unknown to known, so this ends); a net whose drivers do not all
/// give one known value is unknown.
std::vector<Logic> evaluateSlowly(int nets, const std::vector<int> &inputs,
                                  const std::vector<Logic> &inputValues,
                                  const std::vector<Gate> &gates) {
    std::vector<Logic> value(nets, Logic::Unknown);
    for (bool changed = true; changed;) {
        changed = false;
        // Built afresh in each pass, and `value` is written only after all gates have been read.
        // Every gate thus sees the values of the pass before, and the order of the gates cannot
        // affect the result.
        std::vector<std::vector<Logic>> driven(nets);
        // A network input counts as one more driver of its net, so a gate that drives the same net
        // must agree with it.
        for (std::size_t i = 0; i < inputs.size(); ++i)
            driven[inputs[i]].push_back(inputValues[i]);
        for (const Gate &gate : gates) {
            std::vector<Logic> in;
            for (const int net : gate.inputs)
                in.push_back(value[net]);
            driven[gate.output].push_back(reference(gate.type, in));
        }
        for (int net = 0; net < nets; ++net) {
            // Drivers One and One give One; One and Zero, or One and Unknown, give Unknown. A net
            // without drivers stays Unknown, and so does an inverter that feeds itself.
            Logic merged = driven[net].empty() ? Logic::Unknown : driven[net].front();
            for (const Logic v : driven[net])
                if (v != merged)
                    merged = Logic::Unknown;
            if (merged != value[net]) {
                value[net] = merged;
                changed = true;
            }
        }
    }
    return value;
}

} // namespace

// Builds the same network twice from the bytes: as Gate records for the reference, and as XML that
// goes through Document, Netlist and Circuit to the simulator. The order of the reads is the input
// format, so moving one changes the meaning of stored inputs. Nothing is caught here: an exception
// from any stage reaches the caller.
std::string checkSimulation(std::string_view fuzzBytes) {
    Bytes bytes(fuzzBytes);
    const int inputCount = 1 + static_cast<int>(bytes.next(5));
    const int gateCount = static_cast<int>(bytes.next(20));
    // Nets are numbered with the inputs first, then one for each gate, then two spare ones that
    // are driven only if a gate picks them below. The most there can be is 5 + 19 + 2 = 26.
    const int nets = inputCount + gateCount + 2; // a couple that may stay undriven
    std::vector<int> inputs;
    for (int i = 0; i < inputCount; ++i)
        inputs.push_back(i);
    std::vector<Gate> gates;
    for (int g = 0; g < gateCount; ++g) {
        Gate gate{types[bytes.next(std::size(types))], {}, 0};
        const std::size_t pins = inputsOfType(gate.type, bytes);
        for (std::size_t p = 0; p < pins; ++p)
            gate.inputs.push_back(static_cast<int>(bytes.next(static_cast<unsigned>(nets))));
        // Mostly a net of its own; now and then one already driven, or an input.
        gate.output = bytes.next(4) == 0 ? static_cast<int>(bytes.next(static_cast<unsigned>(nets)))
                                         : inputCount + g;
        gates.push_back(gate);
    }
    std::string xml = "<network>";
    const auto id = [](int net) { return "n" + std::to_string(net); };
    for (const int input : inputs)
        xml += "<input id=\"" + id(input) + "\"/>";
    for (std::size_t g = 0; g < gates.size(); ++g) {
        xml += "<gate y=\"" + std::to_string(g) + "\" type=\"" + gates[g].type + "\">";
        for (const int net : gates[g].inputs)
            xml += "<input id=\"" + id(net) + "\"/>";
        xml += "<output id=\"" + id(gates[g].output) + "\"/></gate>";
    }
    // Every net becomes a network output, in number order, so that output `o` of the circuit can
    // be compared with expected[o] below.
    for (int net = 0; net < nets; ++net)
        xml += "<output id=\"" + id(net) + "\"/>";
    xml += "</network>";

    const Document document = Document::parse(xml);
    const netlist::Netlist netlist = netlist::Netlist::fromDocument(document);
    const sim::Circuit circuit = sim::Circuit::compile(netlist);
    sim::Simulator simulator(circuit);
    // The second round sets new inputs on the same simulator, so values left over from the first
    // would show up as a disagreement.
    for (int round = 0; round < 2; ++round) {
        std::vector<sim::Word> words;
        for (int i = 0; i < inputCount; ++i) {
            // ANDing two words makes a bit unknown only where both have it set, about one in four
            // for evenly spread bytes. The value bits are then cleared wherever the unknown bit is
            // set, so no vector has both.
            const std::uint64_t unknown = bytes.word() & bytes.word();
            words.push_back({bytes.word() & ~unknown, unknown});
            simulator.setInput(sim::InputIndex{static_cast<std::uint32_t>(i)}, words.back());
        }
        simulator.update();
        // Checks ten of the 64 vectors, 0, 7, 14 and so on to 63, which include both ends of the
        // word and every bit position within a byte.
        for (unsigned vector = 0; vector < 64; vector += 7) {
            std::vector<Logic> inputValues;
            for (const sim::Word &word : words)
                inputValues.push_back(word.at(vector));
            const auto expected = evaluateSlowly(nets, inputs, inputValues, gates);
            for (std::uint32_t o = 0; o < circuit.outputCount(); ++o) {
                const Logic actual = simulator.output(sim::OutputIndex{o}).at(vector);
                if (actual != expected[o])
                    return "net " + id(static_cast<int>(o)) + " in vector " +
                           std::to_string(vector) + " is " + sim::logicChar(actual) +
                           ", the reference gives " + sim::logicChar(expected[o]) + " in " + xml;
            }
        }
    }
    return {};
}

} // namespace quendral::fuzz
