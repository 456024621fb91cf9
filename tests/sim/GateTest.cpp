// Every gate type the simulator knows, over every combination of 0, 1 and X on its inputs,
// against a reference written here from the types' descriptions.
#include "SimSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quendral::sim {
namespace {

using testing::fromXml;
using testing::oneGate;
using Inputs = std::vector<Logic>;
using Reference = std::function<Logic(const Inputs &)>;
using Function = std::function<bool(const std::vector<bool> &)>;

/// The value of `f` where it is the same for every 0/1 choice of the unknown inputs, else X.
Reference exact(Function f) {
    // The returned lambda holds its own copy of `f`, so it stays valid after this function
    // returns. For AND, the inputs 0 and X give 0 under both choices, so the answer is Zero; 1 and
    // X give 0 and then 1, so it is Unknown.
    return [f](const Inputs &inputs) {
        std::vector<std::size_t> unknown;
        for (std::size_t i = 0; i < inputs.size(); ++i)
            if (inputs[i] == Logic::Unknown)
                unknown.push_back(i);
        // X positions start as false, but the choice loop overwrites them before `f` sees the
        // bits. Known inputs keep the value set here.
        std::vector<bool> bits(inputs.size());
        for (std::size_t i = 0; i < inputs.size(); ++i)
            bits[i] = inputs[i] == Logic::One;
        std::optional<bool> seen;
        // With no unknown input the limit is 1 << 0 = 1, so the body still runs once, even for a
        // gate without inputs. That is why `seen` holds a value when the final return reads it.
        for (std::size_t choice = 0; choice < (std::size_t{1} << unknown.size()); ++choice) {
            // Bit k of `choice` goes to the k-th unknown input, so two X inputs are tried as 00,
            // 10, 01 and 11.
            for (std::size_t k = 0; k < unknown.size(); ++k)
                bits[unknown[k]] = (choice >> k & 1) != 0;
            const bool value = f(bits);
            if (seen && *seen != value)
                return Logic::Unknown;
            seen = value;
        }
        return *seen ? Logic::One : Logic::Zero;
    };
}

bool all(const std::vector<bool> &b) {
    for (const bool v : b)
        if (!v)
            return false;
    return true;
}
bool any(const std::vector<bool> &b) {
    for (const bool v : b)
        if (v)
            return true;
    return false;
}
// Parity: `!=` on two bools is XOR, so 1, 1, 1 ends at true and 1, 1 at false.
bool odd(const std::vector<bool> &b) {
    bool r = false;
    for (const bool v : b)
        r = r != v;
    return r;
}

Logic kleeneNot(Logic v) {
    return v == Logic::Unknown ? v : v == Logic::One ? Logic::Zero : Logic::One;
}
// A Zero decides the result even beside an X, while One with X stays Unknown.
Logic kleeneAnd(Logic a, Logic b) {
    if (a == Logic::Zero || b == Logic::Zero)
        return Logic::Zero;
    return a == Logic::One && b == Logic::One ? Logic::One : Logic::Unknown;
}
// De Morgan's law over the two functions above: OR(1, X) becomes NOT(AND(0, X)) = NOT(0) = 1.
Logic kleeneOr(Logic a, Logic b) {
    return kleeneNot(kleeneAnd(kleeneNot(a), kleeneNot(b)));
}

/// A cover read as the usual three-valued formula: an OR of ANDs of literals.
Reference cover(std::vector<std::string> rows, bool forOne) {
    // Unlike `exact`, this does not notice when two terms together cover both values of an X. For
    // the rows "1-" and "0-" with X on the first input, both products are X and so is the sum,
    // where `exact` would give One.
    return [rows, forOne](const Inputs &inputs) {
        Logic sum = Logic::Zero;
        for (const std::string &row : rows) {
            Logic product = Logic::One;
            // A '1' takes the input as it is, and a character other than '1' or '-' takes its
            // complement. A row must not be longer than the input list, since i indexes both.
            for (std::size_t i = 0; i < row.size(); ++i)
                if (row[i] != '-')
                    product = kleeneAnd(product, row[i] == '1' ? inputs[i] : kleeneNot(inputs[i]));
            sum = kleeneOr(sum, product);
        }
        // With `forOne` false the rows describe where the function is 0, so the sum is inverted:
        // "00" gives Zero for the inputs 0, 0 and One as soon as one input is 1.
        return forOne ? sum : kleeneNot(sum);
    };
}

struct GateCase {
    std::string type;
    std::size_t inputs;
    Reference reference;
};

std::vector<GateCase> gateCases() {
    const auto b = [](const std::vector<bool> &v, std::size_t i) { return v[i]; };
    // `data` inputs, then `selects` inputs choosing among them, the first the lowest bit.
    const auto mux = [b](std::size_t data, std::size_t selects) {
        return [=](const std::vector<bool> &v) {
            std::size_t index = 0;
            // For mux(4, 2) the selects are v[4] and v[5]; with v[4] = 0 and v[5] = 1 the index is
            // 2 and the result is v[2].
            for (std::size_t s = 0; s < selects; ++s)
                index |= std::size_t{v[data + s]} << s;
            return b(v, index);
        };
    };
    // LUT digits run from the highest input combination down to 0, with input 0 as the lowest bit:
    // "1000" is 1 only at index 3, which is AND. LUT types are held to `exact` and SOP types to
    // `cover`, so the two differ in how they treat X. `$_TBUF_` has its own reference because it
    // gives X even for known inputs when v[1] is 0.
    return {
        {"AND", 2, exact(all)},
        {"and", 3, exact(all)},
        {"OR", 3, exact(any)},
        {"NAND", 2, exact([](const auto &v) { return !all(v); })},
        {"Nor", 3, exact([](const auto &v) { return !any(v); })},
        {"XOR", 3, exact(odd)},
        {"XNOR", 2, exact([](const auto &v) { return !odd(v); })},
        {"AND", 1, exact(all)},
        {"NOT", 1, exact([](const auto &v) { return !v[0]; })},
        {"inv", 1, exact([](const auto &v) { return !v[0]; })},
        {"BUF", 1, exact([](const auto &v) { return v[0]; })},
        {"BUFF", 1, exact([](const auto &v) { return v[0]; })},
        {"CONST0", 0, exact([](const auto &) { return false; })},
        {"const1", 0, exact([](const auto &) { return true; })},
        {"$_BUF_", 1, exact([](const auto &v) { return v[0]; })},
        {"$_NOT_", 1, exact([](const auto &v) { return !v[0]; })},
        {"$_AND_", 2, exact(all)},
        {"$_NAND_", 2, exact([](const auto &v) { return !all(v); })},
        {"$_OR_", 2, exact(any)},
        {"$_NOR_", 2, exact([](const auto &v) { return !any(v); })},
        {"$_XOR_", 2, exact(odd)},
        {"$_XNOR_", 2, exact([](const auto &v) { return !odd(v); })},
        {"$_ANDNOT_", 2, exact([](const auto &v) { return v[0] && !v[1]; })},
        {"$_ORNOT_", 2, exact([](const auto &v) { return v[0] || !v[1]; })},
        {"$_MUX_", 3, exact(mux(2, 1))},
        {"$_NMUX_", 3, exact([mux](const auto &v) { return !mux(2, 1)(v); })},
        {"$_MUX4_", 6, exact(mux(4, 2))},
        {"$_MUX8_", 11, exact(mux(8, 3))},
        {"$_AOI3_", 3, exact([](const auto &v) { return !((v[0] && v[1]) || v[2]); })},
        {"$_OAI3_", 3, exact([](const auto &v) { return !((v[0] || v[1]) && v[2]); })},
        {"$_AOI4_", 4, exact([](const auto &v) { return !((v[0] && v[1]) || (v[2] && v[3])); })},
        {"$_OAI4_", 4, exact([](const auto &v) { return !((v[0] || v[1]) && (v[2] || v[3])); })},
        {"$_TBUF_", 2, [](const Inputs &v) { return v[1] == Logic::One ? v[0] : Logic::Unknown; }},
        {"SOP 1-1 1;011 1", 3, cover({"1-1", "011"}, true)},
        {"SOP 1- 1;0- 1", 2, cover({"1-", "0-"}, true)},
        {"SOP 00 0", 2, cover({"00"}, false)},
        {"LUT 0110", 2, exact(odd)},
        {"LUT 1000", 2, exact(all)},
        {"LUT 11001010", 3, exact([](const auto &v) { return v[2] ? v[1] : v[0]; })},
    };
}

class GateTypes : public ::testing::TestWithParam<GateCase> {};

std::vector<std::string> inputNames(std::size_t count) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i)
        names.push_back("i" + std::to_string(i));
    return names;
}

/// Combination k: input i takes digit i of k in base 3 (0, 1, X).
Logic digit(std::size_t combination, std::size_t input) {
    // Combination 5 is 12 in base 3: input 0 gets 5 % 3 = 2, which is X, and input 1 gets 5 / 3 =
    // 1.
    for (std::size_t i = 0; i < input; ++i)
        combination /= 3;
    return static_cast<Logic>(combination % 3);
}

TEST_P(GateTypes, MatchTheReferenceForEveryCombination) {
    const GateCase &gate = GetParam();
    const auto names = inputNames(gate.inputs);
    auto sim = fromXml(oneGate(gate.type, names));
    EXPECT_TRUE(sim->circuit.unknownTypes().empty());
    // The count is 3 to the power of the inputs. A constant gate has one combination and is still
    // checked once; the 11 inputs of `$_MUX8_` give 177147 combinations, run in 2768 batches of 64
    // lanes.
    std::size_t combinations = 1;
    for (std::size_t i = 0; i < gate.inputs; ++i)
        combinations *= 3;
    for (std::size_t first = 0; first < combinations; first += 64) {
        for (std::size_t i = 0; i < gate.inputs; ++i) {
            // Lanes past the last combination stay 0, and the comparison below stops at the same
            // bound, so they are not checked.
            Word word = Word::known(0);
            for (unsigned v = 0; v < 64 && first + v < combinations; ++v)
                word.set(v, digit(first + v, i));
            sim->set(names[i], word);
        }
        sim->simulator.update();
        const Word result = sim->output("y");
        // The inputs are rebuilt from the same first + v that filled the lane, so lane v of the
        // result belongs to exactly this combination.
        for (unsigned v = 0; v < 64 && first + v < combinations; ++v) {
            Inputs inputs;
            for (std::size_t i = 0; i < gate.inputs; ++i)
                inputs.push_back(digit(first + v, i));
            std::string shown;
            for (const Logic value : inputs)
                shown += logicChar(value);
            EXPECT_EQ(logicChar(result.at(v)), logicChar(gate.reference(inputs)))
                << gate.type << " on " << shown;
        }
    }
}

std::string gateName(const ::testing::TestParamInfo<GateCase> &info) {
    std::string name;
    // GoogleTest wants unique names of letters, digits and underscores. The index separates cases
    // whose type and input count come out alike; the one-input AND becomes AND_1_7. The cast
    // matters because isalnum is undefined for negative char values.
    for (const char c : info.param.type)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name + "_" + std::to_string(info.param.inputs) + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Table, GateTypes, ::testing::ValuesIn(gateCases()), gateName);

TEST(UnknownTypes, DriveXAndAreReportedOncePerType) {
    // FOO is no known type, the NOT has two inputs, and a LUT with one input needs two digits
    // rather than three. The OR is valid and mixes the unknown net p with the known input a.
    auto sim = fromXml("<network><input id=\"a\"/>"
                       "<gate y=\"1\" type=\"FOO\"><input id=\"a\"/><output id=\"p\"/>"
                       "<output id=\"q\"/></gate>"
                       "<gate y=\"2\" type=\"FOO\"><input id=\"a\"/><output id=\"r\"/></gate>"
                       "<gate y=\"3\" type=\"NOT\"><input id=\"a\"/><input id=\"a\"/>"
                       "<output id=\"s\"/></gate>"
                       "<gate y=\"4\" type=\"LUT 011\"><input id=\"a\"/><output id=\"t\"/></gate>"
                       "<gate y=\"5\" type=\"OR\"><input id=\"p\"/><input id=\"a\"/>"
                       "<output id=\"u\"/></gate>"
                       "<output id=\"u\"/></network>");
    const auto &unknown = sim->circuit.unknownTypes();
    // Four gates make three entries, since both FOO gates share one. Entries are expected in the
    // order the types first appear in the network.
    ASSERT_EQ(unknown.size(), 3u);
    EXPECT_EQ(unknown[0].type, "FOO");
    EXPECT_EQ(unknown[0].gates, 2u);
    EXPECT_EQ(unknown[0].reason, "its outputs are unknown");
    EXPECT_EQ(unknown[1].type, "NOT");
    EXPECT_EQ(unknown[1].reason, "its pins do not fit the type, its outputs are unknown");
    EXPECT_EQ(unknown[2].type, "LUT 011");
    for (const char *id : {"p", "q", "r", "s", "t"})
        EXPECT_EQ(sim->net(id), Word::allUnknown()) << id;
    // Lanes 0 to 3 of a are 1 and the rest 0, while p is X throughout. OR gives 1 in the first
    // four lanes and X in the other sixty, so the expected word has 0x0F as its ones and the
    // complement as its unknowns.
    sim->set("a", Word::known(0x0F));
    sim->simulator.update();
    EXPECT_EQ(sim->output("u"), (Word{0x0F, ~std::uint64_t{0x0F}})); // OR(X, 1) = 1
}

} // namespace
} // namespace quendral::sim
