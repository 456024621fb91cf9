#include "Netlist.h"

#include "Document.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace quendral::netlist {
namespace {

using Names = std::vector<std::string>;

std::string documentOf(const Netlist &netlist) {
    std::ostringstream out;
    writeNetwork(netlist, out);
    return out.str();
}

std::string mapOf(const Netlist &netlist) {
    testing::TextSink sink;
    listNetwork(Document::parse(documentOf(netlist)), sink);
    return sink.text;
}

TEST(NetlistTest, ReadsEveryLineFormAndSpacing) {
    const auto netlist = parseBench("# a comment line\r\n"
                                    "\r\n"
                                    "  INPUT( a )   # trailing comment\r\n"
                                    "input(b)\n"
                                    "\tOUTPUT (z)\n"
                                    "z=NOR(d,b)\n"
                                    "d = DFF(c)\n"
                                    "  c   =  nand ( a ,b , d )  \n"
                                    "e = BUFF(c)\n"
                                    "f = NOT(e)");
    EXPECT_EQ(netlist.inputs, (Names{"a", "b"}));
    EXPECT_EQ(netlist.outputs, (Names{"z"}));
    ASSERT_EQ(netlist.gates.size(), 5u);
    const Gate &nand = netlist.gates[2];
    EXPECT_EQ(nand.output, "c");
    EXPECT_EQ(nand.type, "nand"); // types are kept as written
    EXPECT_EQ(nand.inputs, (Names{"a", "b", "d"}));
    EXPECT_EQ(nand.line, 8u);
    EXPECT_EQ(netlist.gates[0].inputs, (Names{"d", "b"}));
    EXPECT_EQ(netlist.gates[4].type, "NOT");
}

TEST(NetlistTest, PositionsFollowLevelsAndNetlistOrder) {
    // The DFF d breaks the loop c → d → c and stands at level 0 with the network inputs.
    const auto netlist = parseBench("INPUT(a)\nINPUT(b)\nOUTPUT(z)\n"
                                    "z = NOR(c, e)\n" // level 3, written first
                                    "d = DFF(c)\n"    // level 0
                                    "c = NAND(a, d)\n"
                                    "e = NOT(c)\n"
                                    "f = AND(a, b)\n"); // level 1, after c in the netlist
    EXPECT_EQ(gatePositions(netlist), (std::vector<std::int32_t>{30, 0, 10, 20, 11}));
    EXPECT_EQ(mapOf(netlist), "input;  id: a\n\ninput;  id: b\n\n"
                              "1. gate;  typ: DFF\n          I:c\n          O:d\n\n"
                              "2. gate;  typ: NAND\n          I:a\n          I:d\n          O:c\n\n"
                              "3. gate;  typ: AND\n          I:a\n          I:b\n          O:f\n\n"
                              "4. gate;  typ: NOT\n          I:c\n          O:e\n\n"
                              "5. gate;  typ: NOR\n          I:c\n          I:e\n          O:z\n\n"
                              "output;  id: z\n\n");
}

TEST(NetlistTest, StrideGrowsWithTheWidestLevel) {
    std::string text = "INPUT(a)\n";
    for (int g = 0; g < 11; ++g)
        text += "g" + std::to_string(g) + " = NOT(a)\n";
    text += "h = NOT(g10)\n";
    const auto positions = gatePositions(parseBench(text));
    EXPECT_EQ(positions.front(), 100);
    EXPECT_EQ(positions[10], 110);
    EXPECT_EQ(positions.back(), 200);
}

TEST(NetlistTest, GatesWithoutInputsAndConstantsStandAtLevelOne) {
    EXPECT_EQ(gatePositions(parseBench("one = VDD()\nx = NOT(one)\n")),
              (std::vector<std::int32_t>{10, 20}));
}

TEST(NetlistTest, NamesThatNeedEscapingComeBackUnchanged) {
    const auto netlist = parseBench("INPUT(a&b)\nINPUT(<c>)\nOUTPUT(\"q'\")\n"
                                    "\"q'\" = AND<2>(a&b, <c>)\n");
    const auto document = documentOf(netlist);
    EXPECT_NE(document.find("<input id=\"a&amp;b\"/>"), std::string::npos);
    EXPECT_NE(document.find("type=\"AND&lt;2&gt;\""), std::string::npos);
    EXPECT_EQ(mapOf(netlist), "input;  id: a&b\n\ninput;  id: <c>\n\n"
                              "1. gate;  typ: AND<2>\n          I:a&b\n          I:<c>\n"
                              "          O:\"q'\"\n\noutput;  id: \"q'\"\n\n");
}

TEST(NetlistTest, EscapesAttributeText) {
    EXPECT_EQ(escapeAttribute("plain N1"), "plain N1");
    EXPECT_EQ(escapeAttribute("&<>\"'"), "&amp;&lt;&gt;&quot;'");
    EXPECT_EQ(escapeAttribute("a\tb\nc\r"), "a&#9;b&#10;c&#13;");
    EXPECT_EQ(escapeAttribute("vstup_č"), "vstup_č");
}

struct MalformedCase {
    std::string netlist;
    std::string message;
};

void PrintTo(const MalformedCase &malformed, std::ostream *out) {
    *out << ::testing::PrintToString(malformed.netlist);
}

class MalformedNetlistTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedNetlistTest, IsRefusedWithTheLineToBlame) {
    const auto &[netlist, message] = GetParam();
    try {
        parseBench(netlist);
        ADD_FAILURE() << "accepted: " << netlist;
    } catch (const NetlistError &error) {
        EXPECT_EQ(std::string(error.what()), message);
    }
}

const std::string lineForms =
    "expected 'INPUT(signal)', 'OUTPUT(signal)' or 'signal = TYPE(signal, ...)'";
const std::string assignmentForm = "expected 'signal = TYPE(signal, ...)'";

INSTANTIATE_TEST_SUITE_P(
    Netlists, MalformedNetlistTest,
    ::testing::Values(
        MalformedCase{"", "no INPUT, OUTPUT or gate lines: not a .bench netlist"},
        MalformedCase{"# comments only\n\n",
                      "no INPUT, OUTPUT or gate lines: not a .bench netlist"},
        MalformedCase{"INPUT(a)\nhello\n", "line 2: " + lineForms},
        MalformedCase{"INPUT(a, b)\n", "line 1: " + lineForms},
        MalformedCase{"INPUT()\n", "line 1: " + lineForms},
        MalformedCase{"WIRE(a)\n", "line 1: " + lineForms},
        MalformedCase{"INPUT(a\n", "line 1: " + lineForms},
        MalformedCase{"INPUT(a)\nb = AND(a,\n", "line 2: " + assignmentForm},
        MalformedCase{"INPUT(a)\nb = AND(a, )\n", "line 2: " + assignmentForm},
        MalformedCase{"INPUT(a)\n= NOT(a)\n", "line 2: " + assignmentForm},
        MalformedCase{"INPUT(a)\nb c = NOT(a)\n", "line 2: " + assignmentForm},
        MalformedCase{"INPUT(a)\nb = NOT a\n", "line 2: " + assignmentForm},
        MalformedCase{"INPUT(a)\nb = (a)\n", "line 2: " + assignmentForm},
        MalformedCase{"INPUT(a)\nb = = NOT(a)\n", "line 2: " + assignmentForm},
        MalformedCase{"INPUT(a)\nINPUT(a)\n", "line 2: signal 'a' is already defined on line 1"},
        MalformedCase{"INPUT(a)\n\na = NOT(a)\n",
                      "line 3: signal 'a' is already defined on line 1"},
        MalformedCase{"INPUT(a)\nb = AND(a, c)\n", "line 2: signal 'c' is never defined"},
        MalformedCase{"INPUT(a)\nOUTPUT(z)\n", "line 2: signal 'z' is never defined"},
        MalformedCase{"INPUT(a)\nb = AND(a, c)\nc = NOT(b)\n",
                      "line 2: signal 'b' depends on itself through a loop with no DFF"},
        MalformedCase{"INPUT(a)\nx = NOT(a)\nb = AND(x, c)\nc = NOT(b)\nd = NOT(d)\n",
                      "line 3: signal 'b' depends on itself through a loop with no DFF"}));

} // namespace
} // namespace quendral::netlist
