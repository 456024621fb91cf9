// Library cells run from their type texts: combinational functions over every 0/1/X
// combination against references written here, storage over clock cycles, and a Verilog
// netlist over a Liberty library against the same network in plain gates.
#include "SimSupport.h"

#include <quendral/convert/Conversion.h>

#include <quendral/convert/CellType.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace quendral::sim {
namespace {

using testing::fromXml;
using Bits = std::vector<bool>;

// Escapes character by character, so an ampersand produced by an escape is never escaped again:
// `A&B<C` becomes `A&amp;B&lt;C`. The double quote is covered because oneCell puts the text inside
// a double-quoted attribute, while `>` may stand as it is there.
std::string xmlEscaped(std::string_view text) {
    std::string escaped;
    for (const char c : text)
        escaped += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '"' ? "&quot;" : std::string(1, c);
    return escaped;
}

/// A document with network inputs `inputs`, one gate of `type` reading them and driving
/// `outputs`, which are the network outputs.
std::string oneCell(std::string_view type, const std::vector<std::string> &inputs,
                    const std::vector<std::string> &outputs) {
    // The gate's pins are written as bare net ids with no pin names, so `inputs` and `outputs`
    // must follow the order of the pin list in `type`.
    std::string xml = "<network>";
    for (const std::string &input : inputs)
        xml += "<input id=\"" + input + "\"/>";
    xml += "<gate y=\"1\" type=\"" + xmlEscaped(type) + "\">";
    for (const std::string &input : inputs)
        xml += "<input id=\"" + input + "\"/>";
    for (const std::string &output : outputs)
        xml += "<output id=\"" + output + "\"/>";
    xml += "</gate>";
    for (const std::string &output : outputs)
        xml += "<output id=\"" + output + "\"/>";
    return xml + "</network>";
}

/// The type text of a combinational cell whose outputs' functions are given in Liberty's syntax.
std::string cellType(const std::vector<std::string> &inputs,
                     const std::vector<std::pair<std::string, std::string>> &functions) {
    // The pins are filled in before variables() is asked, because the lookup gives parseFunction
    // positions in that very list. Functions are then added in the order of the outputs, which
    // keeps function i with output i.
    convert::CellType cell;
    cell.name = "CELL";
    cell.inputs = inputs;
    for (const auto &[output, function] : functions)
        cell.outputs.push_back(output);
    const auto names = cell.variables();
    const auto lookup = [&](std::string_view name) -> std::optional<convert::VariableIndex> {
        const auto found = std::find(names.begin(), names.end(), name);
        // A name outside the cell's variables yields no index, which leaves it to parseFunction to
        // deal with the unknown name.
        if (found == names.end())
            return std::nullopt;
        return static_cast<convert::VariableIndex>(found - names.begin());
    };
    for (const auto &[output, function] : functions)
        cell.functions.push_back(convert::parseFunction(function, lookup));
    return convert::printCellType(cell);
}

/// The value of `f` where every 0/1 choice of the unknown inputs gives the same, else X.
Logic exactly(const std::function<bool(const Bits &)> &f, const std::vector<Logic> &inputs) {
    // Positions of the X inputs. Only these are varied below, while the known inputs keep their
    // bits throughout.
    std::vector<std::size_t> unknown;
    Bits bits(inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        bits[i] = inputs[i] == Logic::One;
        if (inputs[i] == Logic::Unknown)
            unknown.push_back(i);
    }
    std::optional<bool> seen;
    // With n unknown inputs this runs 2^n times, and with none it runs once, so `seen` holds a
    // value at the return. Bit k of `choice` goes to the k-th unknown input. For the multiplexer
    // with A=1, B=1, S=X both choices give 1, so the answer is 1; with A=1, B=0, S=X the first
    // gives 1 and the second 0, so it is X.
    for (std::size_t choice = 0; choice < (std::size_t{1} << unknown.size()); ++choice) {
        for (std::size_t k = 0; k < unknown.size(); ++k)
            bits[unknown[k]] = (choice >> k & 1) != 0;
        if (seen && *seen != f(bits))
            return Logic::Unknown;
        seen = f(bits);
    }
    return *seen ? Logic::One : Logic::Zero;
}

// One row of the table of functions. The reference receives its bits in the order of `inputs`, so
// v[0] is the first name listed. The row's name becomes part of the test's name, so it must be
// unique and made of characters GoogleTest accepts there.
struct CombinationalCase {
    std::string name;
    std::vector<std::string> inputs;
    /// Per output: its name, its function in Liberty's syntax and the reference.
    std::vector<std::tuple<std::string, std::string, std::function<bool(const Bits &)>>> outputs;
};

// The rows spell the same operators in different ways: `!` and postfix `'` for not, a space, `&`
// and `*` for and, `|` and `+` for or. The precedence rows can tell a wrong grouping apart. For
// `A|B&C^D` with A=0, B=0, C=0, D=1 the reference gives 0, where (B&C)^D would give 1. For `!A B'`
// with A=0, B=1 it gives 0, where !(A B') would give 1.
std::vector<CombinationalCase> combinationalCases() {
    return {
        {"NandPostfix",
         {"A", "B"},
         {{"Y", "(A B)'", [](const Bits &v) { return !(v[0] && v[1]); }}}},
        {"NorBang", {"A", "B"}, {{"Y", "!(A|B)", [](const Bits &v) { return !(v[0] || v[1]); }}}},
        {"Aoi21",
         {"A", "B", "C"},
         {{"Y", "!(A&B | C)", [](const Bits &v) { return !((v[0] && v[1]) || v[2]); }}}},
        {"Oai22Star",
         {"A", "B", "C", "D"},
         {{"Y", "((A+B)*(C+D))'",
           [](const Bits &v) { return !((v[0] || v[1]) && (v[2] || v[3])); }}}},
        {"Xnor", {"A", "B"}, {{"Y", "(A^B)'", [](const Bits &v) { return v[0] == v[1]; }}}},
        {"Mux2", // reads S twice: exact, data where both agree under an unknown select
         {"A", "B", "S"},
         {{"Y", "A S' + B S", [](const Bits &v) { return v[2] ? v[1] : v[0]; }}}},
        {"Majority", // reads every input twice
         {"A", "B", "C"},
         {{"Y", "A B + A C + B C", [](const Bits &v) { return (v[0] + v[1] + v[2]) >= 2; }}}},
        {"FullAdder",
         {"A", "B", "CI"},
         {{"S", "A^B^CI", [](const Bits &v) { return (v[0] != v[1]) != v[2]; }},
          {"CO", "A*B+A*CI+B*CI", [](const Bits &v) { return (v[0] + v[1] + v[2]) >= 2; }}}},
        {"Constants",
         {"A"},
         {{"HI", "1", [](const Bits &) { return true; }},
          {"LO", "0", [](const Bits &) { return false; }},
          {"Y", "A&1|0", [](const Bits &v) { return v[0]; }}}},
        {"NotBindsTightest",
         {"A", "B"},
         {{"Y", "!A B'", [](const Bits &v) { return !v[0] && !v[1]; }}}},
        {"XorOverAnd", // ^ binds tighter than &, & tighter than |
         {"A", "B", "C", "D"},
         {{"Y", "A|B&C^D", [](const Bits &v) { return v[0] || (v[1] && (v[2] != v[3])); }}}},
    };
}

// GoogleTest finds this by argument-dependent lookup and prints the row's name for the parameter
// instead of a dump of its bytes.
void PrintTo(const CombinationalCase &c, std::ostream *out) {
    *out << c.name;
}

class CombinationalCells : public ::testing::TestWithParam<CombinationalCase> {};

/// Combination k: input i takes digit i of k in base 3 (0, 1, X).
Logic digit(std::size_t combination, std::size_t input) {
    // Dividing by 3 once per earlier input drops the lower digits. Combination 5 is 2 + 1*3, so
    // input 0 gets digit 2 (X) and input 1 gets digit 1.
    for (std::size_t i = 0; i < input; ++i)
        combination /= 3;
    // The cast relies on the enumerators of Logic having the values 0, 1 and 2 in the order 0, 1,
    // X.
    return static_cast<Logic>(combination % 3);
}

// Each of the 64 lanes of a Word carries one combination, so a single update() evaluates up to 64
// of them. Four inputs make 3^4 = 81 combinations, done as a pass of 64 and a pass of 17.
TEST_P(CombinationalCells, MatchTheReferenceForEveryCombination) {
    const CombinationalCase &c = GetParam();
    std::vector<std::pair<std::string, std::string>> functions;
    std::vector<std::string> outputs;
    for (const auto &[output, function, reference] : c.outputs) {
        functions.emplace_back(output, function);
        outputs.push_back(output);
    }
    const std::string type = cellType(c.inputs, functions);
    auto sim = fromXml(oneCell(type, c.inputs, outputs));
    // Checked first because a gate of unknown type gives X on its outputs, which would otherwise
    // show up as a long list of wrong values.
    ASSERT_TRUE(sim->circuit.unknownTypes().empty()) << type;
    std::size_t combinations = 1;
    for (std::size_t i = 0; i < c.inputs.size(); ++i)
        combinations *= 3;
    for (std::size_t first = 0; first < combinations; first += 64) {
        for (std::size_t i = 0; i < c.inputs.size(); ++i) {
            // Lanes beyond the last combination keep the value 0. The comparison below uses the
            // same bound and does not look at them.
            Word word = Word::known(0);
            for (unsigned v = 0; v < 64 && first + v < combinations; ++v)
                word.set(v, digit(first + v, i));
            sim->set(c.inputs[i], word);
        }
        sim->simulator.update();
        for (const auto &[output, function, reference] : c.outputs) {
            const Word result = sim->output(output);
            for (unsigned v = 0; v < 64 && first + v < combinations; ++v) {
                // The inputs of lane v are worked out again with digit(), the same call that set
                // them, so the reference sees just what the simulator was given.
                std::vector<Logic> inputs;
                std::string shown;
                for (std::size_t i = 0; i < c.inputs.size(); ++i) {
                    inputs.push_back(digit(first + v, i));
                    shown += logicChar(inputs.back());
                }
                // Compared as characters so that a failure prints the logic values in readable
                // form.
                EXPECT_EQ(logicChar(result.at(v)), logicChar(exactly(reference, inputs)))
                    << type << ": " << output << " on " << shown;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CombinationalCells, ::testing::ValuesIn(combinationalCases()),
                         [](const auto &info) { return info.param.name; });

// Puts the same value in all 64 lanes, so a test that uses it can read any one lane; the
// sequential tests read lane 0.
Word every(Logic value) {
    Word word = Word::known(0);
    for (unsigned v = 0; v < 64; ++v)
        word.set(v, value);
    return word;
}

// Any character other than 0 and 1 counts as X; the tables write it as `x`.
Logic logicOf(char c) {
    return c == '0' ? Logic::Zero : c == '1' ? Logic::One : Logic::Unknown;
}

/// A cell with a storage over clock cycles: each cycle sets the inputs, clocks, and expects the
/// outputs.
struct SequentialCase {
    std::string name;
    std::string type;
    // The strings in `start` and `cycles` are indexed by these lists: character i belongs to the
    // i-th input or output. With inputs CLK, D, R and outputs Q, QN, the cycle `x11`, `10` sets
    // CLK=X, D=1, R=1 and expects Q=1, QN=0.
    std::vector<std::string> inputs, outputs;
    InitialState initial;
    std::string start;                                       ///< the outputs before any clock
    std::vector<std::pair<std::string, std::string>> cycles; ///< inputs, then outputs after
};

// The cycles of a row build on each other, since the state carries over. In the flip-flop row
// `x1x` follows Q=1: with D=1 and the clear unknown, the next state is 0 or 1, hence `xx`. Then
// `x0x` has D=0, so clearing or not gives 0 and the state is known again. CLK is mostly X there,
// because the step comes from clock() and not from the pin's value.
std::vector<SequentialCase> sequentialCases() {
    const std::string dffr = "DFFR pins=CLK,D,R;Q,QN ff=IQ,IQN ff.next_state=D ff.clocked_on=CLK "
                             "ff.clear=!R f.Q=IQ f.QN=IQN";
    // In the clear-and-preset row, `100` makes both active and the two L settings put both outputs
    // at 0. The JK row toggles with `11`: from 0 to 1, then back to 0. In the latch row, `1x`
    // keeps 1 because the data equals the held value, while `0x` gives X because they differ.
    return {
        {"DffWithClear",
         dffr,
         {"CLK", "D", "R"},
         {"Q", "QN"},
         InitialState::Unknown,
         "xx",
         {{"x11", "10"},
          {"x00", "01"},
          {"x11", "10"},
          // clear unknown: the state is decided only where clearing agrees with D
          {"x1x", "xx"},
          {"x0x", "01"},
          {"010", "01"}}},
        {"DffStartsAtZero",
         dffr,
         {"CLK", "D", "R"},
         {"Q", "QN"},
         InitialState::Zero,
         "01",
         {{"111", "10"}}},
        {"ClearAndPresetBothLow",
         "DFFSR pins=D,R,S;Q,QN ff=IQ,IQN ff.next_state=D ff.clear=!R ff.preset=!S "
         "ff.clear_preset_var1=L ff.clear_preset_var2=L f.Q=IQ f.QN=IQN",
         {"D", "R", "S"},
         {"Q", "QN"},
         InitialState::Unknown,
         "xx",
         {{"011", "01"}, {"010", "10"}, {"001", "01"}, {"100", "00"}, {"111", "10"}}},
        {"JkTogglesFromItsState",
         "JK pins=J,K;Q ff=IQ,IQN ff.next_state=(J&IQN)|(!K&IQ) f.Q=IQ",
         {"J", "K"},
         {"Q"},
         InitialState::Zero,
         "0",
         {{"11", "1"}, {"11", "0"}, {"00", "0"}, {"10", "1"}, {"00", "1"}, {"01", "0"}}},
        {"Latch",
         "LAT pins=D,G;Q latch=IQ,IQN latch.data_in=D latch.enable=G f.Q=IQ",
         {"D", "G"},
         {"Q"},
         InitialState::Unknown,
         "x",
         {{"11", "1"}, {"00", "1"}, {"1x", "1"}, {"0x", "x"}, {"01", "0"}}},
    };
}

void PrintTo(const SequentialCase &c, std::ostream *out) {
    *out << c.name;
}

class SequentialCells : public ::testing::TestWithParam<SequentialCase> {};

TEST_P(SequentialCells, FollowTheirCycles) {
    const SequentialCase &c = GetParam();
    auto sim = fromXml(oneCell(c.type, c.inputs, c.outputs), c.initial);
    ASSERT_TRUE(sim->circuit.unknownTypes().empty()) << c.type;
    // Compares lane 0 of each output with the character at the same position in `values`, so
    // `values` needs one character per output.
    const auto expect = [&](const std::string &values, const std::string &when) {
        for (std::size_t o = 0; o < c.outputs.size(); ++o)
            EXPECT_EQ(logicChar(sim->output(c.outputs[o]).at(0)), values[o])
                << c.outputs[o] << " " << when;
    };
    // Read before any input is set and before any update(), so the initial state must already show
    // on the outputs.
    expect(c.start, "at the start");
    for (std::size_t k = 0; k < c.cycles.size(); ++k) {
        const auto &[inputs, outputs] = c.cycles[k];
        for (std::size_t i = 0; i < c.inputs.size(); ++i)
            sim->set(c.inputs[i], every(logicOf(inputs[i])));
        // The new inputs are propagated before clock() so that the storage takes its next state
        // from them. The outputs are then read with no further update(), so this also checks that
        // clock() leaves them up to date.
        sim->simulator.update();
        sim->simulator.clock();
        expect(outputs, "after cycle " + std::to_string(k + 1) + " with " + inputs);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SequentialCells, ::testing::ValuesIn(sequentialCases()),
                         [](const auto &info) { return info.param.name; });

TEST(ThreeStateCells, DriveXWhereHighImpedance) {
    // Liberty's three_state is where the output is high-impedance.
    auto sim = fromXml(oneCell("TBUF pins=A,EN;Y f.Y=A z.Y=!EN", {"A", "EN"}, {"Y"}));
    // The first member of a Word holds the values and the second marks the unknown lanes. The
    // enable is 1 in lanes 0 to 3, X in lanes 4 and 5, and 0 in lanes 6 and 7.
    sim->set("A", Word{0b0101'0101, 0});
    sim->set("EN", Word{0b0000'1111, 0b0011'0000});
    sim->simulator.update();
    const Word y = sim->output("Y");
    // Lanes 4 to 7 must be X: an unknown enable counts like a disabled output. Lanes 0 to 3 pass A
    // through, giving 0101. The masks leave out the higher lanes, which the test does not set up.
    EXPECT_EQ(y.unknown & 0xFF, 0b1111'0000u);
    EXPECT_EQ(y.bits & 0x0F, 0b0101u);
}

TEST(CellTypes, WithoutAFunctionOrWithOtherPinsAreUnknown) {
    auto sim =
        fromXml("<network><input id=\"a\"/>"
                "<gate y=\"1\" type=\"BOX pins=A;Y\"><input id=\"a\"/><output id=\"p\"/></gate>"
                "<gate y=\"2\" type=\"INVX1 pins=A;Y f.Y=!A\"><input id=\"a\"/>"
                "<input id=\"a\"/><output id=\"q\"/></gate>"
                "<output id=\"p\"/><output id=\"q\"/></network>");
    // The first gate names no function for Y. The second has one, but connects two nets to a type
    // with a single input pin, so its function is not used either. The entries are expected in the
    // order of the gates.
    const auto &unknown = sim->circuit.unknownTypes();
    ASSERT_EQ(unknown.size(), 2u);
    EXPECT_EQ(unknown[0].type, "BOX pins=A;Y");
    EXPECT_EQ(unknown[0].reason, "its outputs are unknown");
    EXPECT_EQ(unknown[1].reason, "its pins do not fit the type, its outputs are unknown");
    sim->set("a", Word::known(0));
    sim->simulator.update();
    // Input `a` is a known 0 in every lane, so the X here comes from the gates' types and not from
    // their inputs.
    EXPECT_EQ(sim->output("p"), Word::allUnknown());
    EXPECT_EQ(sim->output("q"), Word::allUnknown());
}

/// A Verilog netlist over a Liberty library gives what the same network in plain gates gives,
/// cycle after cycle, on random vectors.
TEST(CellNetlists, VerilogOverLibertyMatchesPlainGates) {
    const std::string data = std::string(QUENDRAL_SOURCE_DIR) + "/tests/data/";
    convert::ConversionOptions options;
    options.verilog.liberty.push_back(data + "liberty/small.lib");
    std::ifstream verilog(data + "sim/cells.v", std::ios::binary);
    const std::string verilogName = data + "sim/cells.v";
    const convert::Conversion conversion = convert::convertNetlist(verilog, verilogName, options);
    // Both networks start from zero, so known values are compared from the first cycle on.
    testing::Simulated cells(convert::convertedDocument(conversion), InitialState::Zero);
    auto plain = testing::fromFile(data + "sim/cells.bench", InitialState::Zero);
    EXPECT_TRUE(cells.circuit.unknownTypes().empty());
    // Inputs and outputs are paired by index below, so differing counts must end the test here.
    ASSERT_EQ(cells.circuit.inputCount(), plain->circuit.inputCount());
    ASSERT_EQ(cells.circuit.outputCount(), plain->circuit.outputCount());
    // The fixed seed makes each run use the same vectors, so a failure can be repeated.
    std::mt19937_64 random(22);
    // Each lane is a run of its own through eight cycles, so 64 input sequences are tried at once.
    for (int cycle = 0; cycle < 8; ++cycle) {
        for (std::uint32_t i = 0; i < cells.circuit.inputCount(); ++i) {
            const Word word = Word::known(random());
            cells.simulator.setInput(InputIndex{i}, word);
            plain->simulator.setInput(InputIndex{i}, word);
        }
        // The outputs are compared after update() and before clock(), so cycle 0 shows the
        // starting state and each later cycle the state left by the clock before it. Both
        // simulators must be clocked in the same cycle, or their states would drift apart.
        cells.simulator.update();
        plain->simulator.update();
        for (std::uint32_t o = 0; o < cells.circuit.outputCount(); ++o)
            EXPECT_EQ(cells.simulator.output(OutputIndex{o}),
                      plain->simulator.output(OutputIndex{o}))
                << cells.circuit.outputId(OutputIndex{o}) << " in cycle " << cycle;
        cells.simulator.clock();
        plain->simulator.clock();
    }
}

} // namespace
} // namespace quendral::sim
