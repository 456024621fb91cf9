/*
 * Reads .bench netlists and checks them at three stages: the Network they are parsed into, the XML
 * document made from it, and the gate map. The first tests look at names, types, line numbers and
 * positions directly in the Network. Later ones compare whole documents or maps, so that level
 * order and escaping are seen in the final text. Malformed netlists are expected to give an error
 * text that names the line to blame.
 */
#include "ConvertSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quendral::convert {
namespace {

using testing::Case;
using testing::document;
using testing::documentOf;
using testing::mapOf;

// Turns net ids into names, in the same order and with repeats kept, so that expectations can be
// written as plain strings.
std::vector<std::string> names(const Network &network, const std::vector<NetId> &nets) {
    std::vector<std::string> result;
    for (NetId net : nets)
        result.emplace_back(network.name(net));
    return result;
}

// The netlist mixes CR LF and LF line ends, upper and lower case keywords and loose spacing, and
// its last line has no line end. Signals may be read before they are defined: z uses d one line
// before d appears. Gates are numbered from 0 as written, so z is 0, the flip-flop d is 1 and c is
// 2.
TEST(BenchTest, ReadsEveryLineFormAndSpacing) {
    const Network network = testing::read("# a comment line\r\n"
                                          "\r\n"
                                          "  INPUT( a )   # trailing comment\r\n"
                                          "input(b)\n"
                                          "\tOUTPUT (z)\n"
                                          "z=NOR(d,b)\n"
                                          "d = DFF(c)\n"
                                          "  c   =  nand ( a ,b , d )  \n"
                                          "e = BUFF(c)\n"
                                          "f = NOT(e)",
                                          Format::Bench);
    EXPECT_EQ(names(network, network.inputs()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(names(network, network.outputs()), (std::vector<std::string>{"z"}));
    // The checks below index gates 1 and 2, so the test has to stop here if the count is wrong.
    ASSERT_EQ(network.gateCount(), 5u);
    EXPECT_EQ(network.typeName(network.gateType(2)), "nand"); // types are kept as written
    const auto inputs = network.gateInputs(2);
    EXPECT_EQ(names(network, {inputs.begin(), inputs.end()}),
              (std::vector<std::string>{"a", "b", "d"}));
    EXPECT_EQ(network.name(network.gateOutputs(2).front()), "c");
    EXPECT_EQ(network.gatePosition(2), 8u);
    EXPECT_TRUE(network.isSequential(1));
    EXPECT_FALSE(network.isSequential(2));
}

// With two gates in the widest level, level L starts at 2 * L. So d gets 0, c and f share level 1
// as 2 and 3, e gets 4 and z gets 6, listed in netlist order as 6, 0, 2, 4, 3.
TEST(BenchTest, PositionsFollowLevelsAndNetlistOrder) {
    // The DFF d breaks the loop c → d → c and stands at level 0; the widest level holds two gates.
    const std::string netlist = "INPUT(a)\nINPUT(b)\nOUTPUT(z)\n"
                                "z = NOR(c, e)\n" // level 3, written first
                                "d = DFF(c)\n"    // level 0
                                "c = NAND(a, d)\n"
                                "e = NOT(c)\n"
                                "f = AND(a, b)\n"; // level 1, after c in the netlist
    const Network network = testing::read(netlist, Format::Bench);
    EXPECT_EQ(network.positions(YMode::Level), (std::vector<std::int32_t>{6, 0, 2, 4, 3}));
    EXPECT_EQ(network.positions(YMode::Order), (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
    // The map lists gates by rising y and numbers them from 1 without gaps, so z, written first in
    // the netlist, comes last as gate 5.
    EXPECT_EQ(mapOf(netlist, Format::Bench),
              "input;  id: a\n\ninput;  id: b\n\n"
              "1. gate;  typ: DFF\n          I:c\n          O:d\n\n"
              "2. gate;  typ: NAND\n          I:a\n          I:d\n          O:c\n\n"
              "3. gate;  typ: AND\n          I:a\n          I:b\n          O:f\n\n"
              "4. gate;  typ: NOT\n          I:c\n          O:e\n\n"
              "5. gate;  typ: NOR\n          I:c\n          I:e\n          O:z\n\n"
              "output;  id: z\n\n");
}

// Constants are accepted with or without parentheses and in either case. The two of them fill
// level 0, which makes it the widest, so the NOT at level 1 starts at 1 * 2 = 2. Unlike ordinary
// types, which keep their spelling, vdd is written as CONST1.
TEST(BenchTest, ConstantsStandAtLevelZero) {
    EXPECT_EQ(testing::read("one = VDD()\nzero = gnd\nx = NOT(one)\n", Format::Bench)
                  .positions(YMode::Level),
              (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(documentOf("INPUT(a)\nOUTPUT(b)\nb = vdd\n", Format::Bench),
              document("  <input id=\"a\"/>\n"
                       "  <gate y=\"0\" type=\"CONST1\">\n    <output id=\"b\"/>\n  </gate>\n"
                       "  <output id=\"b\"/>\n"));
}

// The double quotes around q' belong to the name. The document has to hold the escaped forms,
// while the map has to show the names and the type AND<2> as the netlist spells them.
TEST(BenchTest, NamesThatNeedEscapingComeBackUnchanged) {
    const std::string netlist = "INPUT(a&b)\nINPUT(<c>)\nOUTPUT(\"q'\")\n"
                                "\"q'\" = AND<2>(a&b, <c>)\n";
    const auto text = documentOf(netlist, Format::Bench);
    EXPECT_NE(text.find("<input id=\"a&amp;b\"/>"), std::string::npos);
    EXPECT_NE(text.find("type=\"AND&lt;2&gt;\""), std::string::npos);
    EXPECT_EQ(mapOf(netlist, Format::Bench),
              "input;  id: a&b\n\ninput;  id: <c>\n\n"
              "1. gate;  typ: AND<2>\n          I:a&b\n          I:<c>\n"
              "          O:\"q'\"\n\noutput;  id: \"q'\"\n\n");
}

class MalformedBenchTest : public ::testing::TestWithParam<Case> {};

TEST_P(MalformedBenchTest, IsRefusedWithTheLineToBlame) {
    EXPECT_EQ(documentOf(GetParam().netlist, Format::Bench), GetParam().expected);
}

// Expected for the malformed lines below that hold no equals sign, such as a bare word or an INPUT
// with two signals.
const std::string lineForms =
    "expected 'INPUT(signal)', 'OUTPUT(signal)' or 'signal = TYPE(signal, ...)'";
// Expected once a malformed line holds an equals sign, whichever side of it is wrong.
const std::string assignmentForm = "expected 'signal = TYPE(signal, ...)'";

INSTANTIATE_TEST_SUITE_P(
    Netlists, MalformedBenchTest,
    ::testing::Values(
        Case{"Empty", "", "error : no INPUT, OUTPUT or gate lines: not a .bench netlist"},
        Case{"CommentsOnly", "# comments only\n\n",
             "error : no INPUT, OUTPUT or gate lines: not a .bench netlist"},
        Case{"Word", "INPUT(a)\nhello\n", "error 2: " + lineForms},
        Case{"TwoInputs", "INPUT(a, b)\n", "error 1: " + lineForms},
        Case{"NoInput", "INPUT()\n", "error 1: " + lineForms},
        Case{"Wire", "WIRE(a)\n", "error 1: " + lineForms},
        Case{"Unclosed", "INPUT(a\n", "error 1: " + lineForms},
        Case{"CutOff", "INPUT(a)\nb = AND(a,\n", "error 2: " + assignmentForm},
        Case{"EmptyArgument", "INPUT(a)\nb = AND(a, )\n", "error 2: " + assignmentForm},
        Case{"NoOutput", "INPUT(a)\n= NOT(a)\n", "error 2: " + assignmentForm},
        Case{"TwoOutputs", "INPUT(a)\nb c = NOT(a)\n", "error 2: " + assignmentForm},
        Case{"NoParentheses", "INPUT(a)\nb = NOT a\n", "error 2: " + assignmentForm},
        Case{"NoType", "INPUT(a)\nb = (a)\n", "error 2: " + assignmentForm},
        Case{"TwoEquals", "INPUT(a)\nb = = NOT(a)\n", "error 2: " + assignmentForm},
        Case{"InputTwice", "INPUT(a)\nINPUT(a)\n",
             "error 2: signal 'a' is already defined on line 1"},
        Case{"GateDrivesInput", "INPUT(a)\n\na = NOT(a)\n",
             "error 3: signal 'a' is already defined on line 1"},
        Case{"Undefined", "INPUT(a)\nb = AND(a, c)\n", "error 2: signal 'c' is never defined"},
        Case{"UndefinedOutput", "INPUT(a)\nOUTPUT(z)\n", "error 2: signal 'z' is never defined"},
        Case{"Loop", "INPUT(a)\nb = AND(a, c)\nc = NOT(b)\n",
             "error 2: signal 'b' depends on itself through a loop with no flip-flop"},
        Case{"LoopAfterOthers", "INPUT(a)\nx = NOT(a)\nb = AND(x, c)\nc = NOT(b)\nd = NOT(d)\n",
             "error 3: signal 'b' depends on itself through a loop with no flip-flop"}),
    testing::caseName);

} // namespace
} // namespace quendral::convert
