/*
 * Builds Yosys JSON netlists as text and checks what the reader makes of them: the whole converted
 * document, the type and pins of one gate, the levels, or the message of a refusal. The helpers
 * work in layers: module wraps ports and cells in a complete netlist, cell writes one cell, and
 * oneCell makes both from a short port list. On the way back gateOf cuts the converted document
 * down to one line. Refusals cite line numbers, so the line breaks the helpers write are part of
 * what the tests expect, and changing them changes the expected messages.
 */
#include "ConvertSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace quendral::convert {
namespace {

using testing::Case;
using testing::document;
using testing::documentOf;

/// A module `top` with the given ports, cells and net names (JSON object bodies).
std::string module(const std::string &ports, const std::string &cells, const std::string &netnames,
                   const std::string &more = "") {
    return "{\n  \"creator\": \"Yosys\",\n  \"modules\": {\n    \"top\": {\n"
           "      \"attributes\": { \"top\": \"00000000000000000000000000000001\" },\n"
           "      \"ports\": {" +
           ports + "},\n      \"cells\": {" + cells + "},\n" + more + "      \"netnames\": {" +
           netnames + "}\n    }\n  }\n}\n";
}

// The bodies are pasted in as they are, so names must need no JSON escaping and the caller writes
// the commas between entries.
std::string cell(const std::string &name, const std::string &type, const std::string &directions,
                 const std::string &connections) {
    // The leading line break gives each cell its own first line, the one that refusals cite, even
    // when the fault lies in the connections two lines further down. The text "parameters": {}
    // must stay exactly so, because oneCell searches for it.
    return "\n        \"" + name + "\": { \"hide_name\": 1, \"type\": \"" + type +
           "\", \"parameters\": {}, \"attributes\": {},\n          \"port_directions\": {" +
           directions + "},\n          \"connections\": {" + connections + "} }";
}

const std::string andCell = cell("$abc$1", "$_AND_", R"("A": "input", "B": "input", "Y": "output")",
                                 R"("A": [ 2 ], "B": [ 3 ], "Y": [ 5 ])");

TEST(YosysJsonTest, CellsPortsAndNames) {
    // a[1:0] in, y and q out (levels: constants 0; AND and both buffers 1; NOT 2; OR 3); bit 5 is
    // the AND's output, named only by a hidden net name; bit 6, the NOT's output, has no name at
    // all; q[1] is the constant 1, q[0] the input a[0].
    const std::string json = module(
        R"( "a": { "direction": "input", "bits": [ 2, 3 ] },
            "y": { "direction": "output", "bits": [ 6 ] },
            "q": { "direction": "output", "bits": [ 2, "1" ] } )",
        andCell + "," +
            cell("$not", "$_NOT_", R"("A": "input", "Y": "output")", R"("Y": [ 7 ], "A": [ 5 ])") +
            "," +
            cell("u", "$_OR_", R"("A": "input", "B": "input", "Y": "output")",
                 R"("A": [ 7 ], "B": [ "0" ], "Y": [ 6 ])"),
        R"( "$abc$new_n5": { "hide_name": 1, "bits": [ 5 ] },
            "a": { "hide_name": 0, "bits": [ 2, 3 ] },
            "y": { "hide_name": 0, "bits": [ 6 ] } )");
    // Gates come in the order constants, cells, output buffers, and not by y. Here y is 3 * level
    // + place in the level: the AND and the buffers share level 1 and get 3, 4 and 5, the NOT gets
    // 6, the OR 9. Port y names bit 6 itself and needs no buffer, while the bits of q already have
    // the names a[0] and const1, so each gets one. Bit 7 has no name and becomes n7.
    EXPECT_EQ(documentOf(json, Format::Json),
              document("  <input id=\"a[0]\"/>\n  <input id=\"a[1]\"/>\n"
                       "  <gate y=\"0\" type=\"CONST0\">\n    <output id=\"const0\"/>\n  </gate>\n"
                       "  <gate y=\"1\" type=\"CONST1\">\n    <output id=\"const1\"/>\n  </gate>\n"
                       "  <gate y=\"3\" type=\"$_AND_\">\n    <input id=\"a[0]\"/>\n"
                       "    <input id=\"a[1]\"/>\n    <output id=\"$abc$new_n5\"/>\n  </gate>\n"
                       "  <gate y=\"6\" type=\"$_NOT_\">\n    <input id=\"$abc$new_n5\"/>\n"
                       "    <output id=\"n7\"/>\n  </gate>\n"
                       "  <gate y=\"9\" type=\"$_OR_\">\n    <input id=\"n7\"/>\n"
                       "    <input id=\"const0\"/>\n    <output id=\"y\"/>\n  </gate>\n"
                       "  <gate y=\"4\" type=\"BUF\">\n    <input id=\"a[0]\"/>\n"
                       "    <output id=\"q[0]\"/>\n  </gate>\n"
                       "  <gate y=\"5\" type=\"BUF\">\n    <input id=\"const1\"/>\n"
                       "    <output id=\"q[1]\"/>\n  </gate>\n"
                       "  <output id=\"y\"/>\n  <output id=\"q[0]\"/>\n  <output id=\"q[1]\"/>\n"));
}

// A bit's index is its place plus the offset, so d with offset 4 starts at d[4] and n with offset
// -2 at n[-2]. With "upto" the index falls instead: the three bits of u are u[2], u[1], u[0]. The
// order of the bits in the list stays the same either way.
TEST(YosysJsonTest, BitNamesFollowOffsetAndDirection) {
    const std::string json = module(
        R"( "d": { "direction": "input", "bits": [ 2, 3 ], "offset": 4 },
            "u": { "direction": "input", "bits": [ 4, 5, 6 ], "upto": 1 },
            "n": { "direction": "input", "bits": [ 7, 8 ], "offset": -2 } )",
        "", "");
    EXPECT_EQ(documentOf(json, Format::Json),
              document("  <input id=\"d[4]\"/>\n  <input id=\"d[5]\"/>\n  <input id=\"u[2]\"/>\n"
                       "  <input id=\"u[1]\"/>\n  <input id=\"u[0]\"/>\n  <input id=\"n[-2]\"/>\n"
                       "  <input id=\"n[-1]\"/>\n"));
}

TEST(YosysJsonTest, FlipFlopsBreakLoops) {
    // q toggles: q' = NOT q through a flip-flop; the flip-flop stands at level 0.
    const std::string json = module(
        R"( "clk": { "direction": "input", "bits": [ 2 ] },
            "q": { "direction": "output", "bits": [ 3 ] } )",
        cell("ff", "$_DFF_P_", R"("C": "input", "D": "input", "Q": "output")",
             R"("C": [ 2 ], "D": [ 4 ], "Q": [ 3 ])") +
            "," +
            cell("inv", "$_NOT_", R"("A": "input", "Y": "output")", R"("A": [ 3 ], "Y": [ 4 ])"),
        "");
    // The levels are asked of the network itself, since a document would only show them mixed with
    // the place in the level.
    const Network network = testing::read(json, Format::Json);
    // One entry per gate in cell order: the flip-flop at 0, the inverter that reads it at 1. If
    // the path from D to Q counted, each of the two would have to stand above the other and no
    // level would exist.
    EXPECT_EQ(network.positions(YMode::Level), (std::vector<std::int32_t>{0, 1}));
}

/// A cell of `type` over the input ports a, b, c, d, e (bits 2 to 6) and output ports y, z (bits
/// 7, 8), with its ports in the order given: "A:in:a" connects the cell's input port A to a.
std::string oneCell(const std::string &type, const std::vector<std::string> &ports,
                    const std::string &parameters = "") {
    // Must agree with the ports written below, which use the same numbers. A letter outside the
    // table makes at() throw, so a typing error in a test can't pass as some other net.
    static const std::map<char, int> bit = {{'a', 2}, {'b', 3}, {'c', 4}, {'d', 5},
                                            {'e', 6}, {'y', 7}, {'z', 8}};
    std::string directions, connections;
    for (const std::string &port : ports) {
        // The outer two colons split the text. For "A:in:a" they are at 1 and 4, which gives the
        // name "A", the direction "in" (two characters from position 2) and the net "a". A
        // direction other than "in" counts as output.
        const auto first = port.find(':'), second = port.rfind(':');
        const std::string name = port.substr(0, first);
        const std::string direction =
            port.substr(first + 1, second - first - 1) == "in" ? "input" : "output";
        std::string bits;
        // One letter is one bit, the lowest first: "D:in:ba" becomes "D": [ 3, 2 ], a port of two
        // bits with b as bit 0.
        for (char net : port.substr(second + 1))
            bits += (bits.empty() ? "" : ", ") + std::to_string(bit.at(net));
        directions +=
            (directions.empty() ? "" : ", ") + ("\"" + name + "\": \"" + direction + "\"");
        connections += (connections.empty() ? "" : ", ") + ("\"" + name + "\": [ " + bits + " ]");
    }
    std::string ports_;
    for (const char *name : {"a", "b", "c", "d", "e"})
        ports_ += std::string(ports_.empty() ? "" : ",") + "\n \"" + name +
                  "\": { \"direction\": \"input\", \"bits\": [ " + std::to_string(bit.at(name[0])) +
                  " ] }";
    // Bit 7 takes its name from this port. Bit 8, the letter z, gets no name in the document and
    // is expected as n8.
    ports_ += ",\n \"y\": { \"direction\": \"output\", \"bits\": [ 7 ] }";
    std::string text = cell("c", type, directions, connections);
    // 16 is the length of the text being replaced, "parameters": {} with its quotes. If cell wrote
    // it differently, find would return npos and replace would throw.
    if (!parameters.empty())
        text.replace(text.find("\"parameters\": {}"), 16, "\"parameters\": {" + parameters + "}");
    return module(ports_, text, "");
}

/// The type and the pins of the one gate of a document but the output buffers: "TYPE: a b | y".
std::string gateOf(const std::string &text) {
    // Takes the first gate in the document. That is the cell under test as long as it reads no
    // constant, since constant gates come before the cells and output buffers after them.
    const auto type = text.find(" type=\"");
    // A refusal has no gate, so its message is returned unchanged and shows up in the failed
    // comparison.
    if (type == std::string::npos)
        return text;
    const auto end = text.find("\"", type + 7);
    // Stopping at the end of this gate keeps the pins of later gates and the document's own
    // outputs out of the result.
    const auto close = text.find("</gate>", end);
    const std::string gate = "\n" + text.substr(end, close - end);
    const std::string outputs = testing::idsOf(gate, "    <output");
    return text.substr(type + 7, end - type - 7) + ": " + testing::idsOf(gate, "    <input") +
           (outputs.empty() ? "" : " | " + outputs);
}

// The nets are chosen so that a wrong order shows. $_DFFSR_PPP_ has C on a, S on b, R on c and D
// on d, so "a b c d" means the order C, S, R, D, which sorting by port name would not give.
// $_MUX4_ has six inputs for five nets, so b appears twice.
TEST(YosysJsonTest, GatePinsFollowTheCellLibraryWhateverTheKeyOrder) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"S:in:c", "Y:out:y", "B:in:b", "A:in:a"}, "$_MUX_: a b c | y"},
        {{"B:in:b", "S:in:c", "A:in:a", "Y:out:y"}, "$_NMUX_: a b c | y"},
        {{"D:in:d", "A:in:a", "C:in:c", "Y:out:y", "B:in:b"}, "$_AOI4_: a b c d | y"},
        {{"C:in:c", "Y:out:y", "B:in:b", "A:in:a"}, "$_OAI3_: a b c | y"},
        {{"B:in:b", "A:in:a", "Y:out:y"}, "$_ANDNOT_: a b | y"},
        {{"Y:out:y", "B:in:b", "A:in:a"}, "$_ORNOT_: a b | y"},
        {{"T:in:e", "S:in:d", "D:in:c", "C:in:b", "B:in:a", "A:in:b", "Y:out:y"},
         "$_MUX4_: b a b c d e | y"},
        {{"R:in:c", "Q:out:y", "C:in:b", "D:in:a"}, "$_DFF_PN0_: a b c | y"},
        {{"D:in:d", "R:in:c", "S:in:b", "C:in:a", "Q:out:y"}, "$_DFFSR_PPP_: a b c d | y"},
        {{"D:in:b", "E:in:a", "Q:out:y"}, "$_DLATCH_P_: a b | y"},
        // Other cells: inputs by port name, then outputs by port name.
        {{"Z:out:y", "B:in:b", "A:in:a"}, "NAND2: a b | y"},
        {{"Q:out:z", "P:out:y", "D:in:ba"}, "pair: b a | y n8"},
    };
    for (const auto &[ports, expected] : cases) {
        // The cell type is read from the expected text, up to its colon, so the two can't differ
        // within a row.
        const std::string type = expected.substr(0, expected.find(':'));
        EXPECT_EQ(gateOf(documentOf(oneCell(type, ports), Format::Json)), expected) << type;
        // The same ports are written backwards as well; a reader that kept the order of the JSON
        // keys would fail at least one of the two runs.
        auto reversed = ports;
        std::reverse(reversed.begin(), reversed.end());
        EXPECT_EQ(gateOf(documentOf(oneCell(type, reversed), Format::Json)), expected) << type;
    }
}

// The $sop tables are strings with the highest bit first, so they are read from the right.
// "01101001" gives the pairs 10 01 for the first product and 01 10 for the second. A pair 10 means
// the input must be 0 and 01 that it must be 1, hence "01 1;10 1".
TEST(YosysJsonTest, CellFunctionsInParametersGoIntoTheType) {
    // Net a is A[0] and b is A[1]. In "0110" the digits stand for the input values 3, 2, 1, 0, so
    // the output is 1 when exactly one input is 1.
    const std::vector<std::string> lut = {"A:in:ab", "Y:out:y"};
    // Yosys writes a LUT's bits with the output for the highest input value first; with
    // -compat-int a number. A[0] is the lowest bit of the input value.
    EXPECT_EQ(
        gateOf(documentOf(oneCell("$lut", lut, R"("LUT": "0110", "WIDTH": "10")"), Format::Json)),
        "LUT 0110: a b | y");
    // A single 1 at the front belongs to input value 3, where a and b are both 1. WIDTH is a
    // number here and the bit string "10" above; both mean 2.
    EXPECT_EQ(
        gateOf(documentOf(oneCell("$lut", lut, R"("LUT": "1000", "WIDTH": 2)"), Format::Json)),
        "LUT 1000: a b | y");
    // The number 6 is 110 in binary and has to be filled up to the 2^2 = 4 digits of a two-input
    // table, so the leading 0 matters.
    EXPECT_EQ(gateOf(documentOf(oneCell("$lut", lut, R"("WIDTH": 2, "LUT": 6)"), Format::Json)),
              "LUT 0110: a b | y");
    // $sop: per product and input two bits, "input is 0" and "input is 1", the lowest first.
    EXPECT_EQ(gateOf(documentOf(oneCell("$sop", {"A:in:ab", "Y:out:y"},
                                        R"("DEPTH": "10", "TABLE": "01101001", "WIDTH": 2)"),
                                Format::Json)),
              "SOP 01 1;10 1: a b | y");
    // Read from the right the table is 10 00 10 for the first product and 00 10 10 for the second.
    // The pair 00 sets no condition on its input and becomes "-", which gives 0-0 and -00.
    EXPECT_EQ(gateOf(documentOf(oneCell("$sop", {"A:in:abc", "Y:out:y"},
                                        R"("DEPTH": 2, "TABLE": "010100010001", "WIDTH": 3)"),
                                Format::Json)),
              "SOP 0-0 1;-00 1: a b c | y");
    // Cells of other libraries: their parameters, sorted by name.
    EXPECT_EQ(gateOf(documentOf(oneCell("SB_LUT4",
                                        {"O:out:y", "I0:in:a", "I1:in:b", "I2:in:c", "I3:in:d"},
                                        R"("LUT_INIT": "0110100110010110", "A": "x")"),
                                Format::Json)),
              "SB_LUT4 A=x LUT_INIT=0110100110010110: a b c d | y");
}

// Shows both kinds of output side by side: the first port lists the net a directly, while k has a
// name of its own and appears under it although it is driven by a constant.
TEST(YosysJsonTest, OutputPortWithoutANameIsTheNetItself) {
    const std::string json = module(
        R"( "a": { "direction": "input", "bits": [ 2 ] },
            "": { "direction": "output", "bits": [ 2 ] },
            "k": { "direction": "output", "bits": [ "1" ] } )",
        "", "");
    const std::string text = documentOf(json, Format::Json);
    // The document must also pass the checker, not just list the right ids; on failure the whole
    // text is printed.
    EXPECT_EQ(testing::checkErrors(text), std::vector<std::string>{}) << text;
    EXPECT_EQ(testing::idsOf(text, "  <output"), "a k");
}

// Unlike the Verilog cases these are all refusals. documentOf returns the error as text, so a
// netlist that is accepted by mistake fails with its converted document in the output.
class YosysJsonCaseTest : public ::testing::TestWithParam<Case> {};

TEST_P(YosysJsonCaseTest, IsRefused) {
    EXPECT_EQ(documentOf(GetParam().netlist, Format::Json), GetParam().expected);
}

// The advice that ends the messages for a second module and for a memory. It is a std::string so
// that the cases can append it to a literal with +.
const std::string flatten = "run 'synth -flatten' (or 'synth; flatten') in Yosys first";

INSTANTIATE_TEST_SUITE_P(
    Netlists, YosysJsonCaseTest,
    ::testing::Values(
        Case{"Empty", "",
             "error 1: not valid JSON: syntax error while parsing value - unexpected end of input; "
             "expected '[', '{', or a literal"},
        Case{"NotJson", "{\n  \"modules\": {\n    oops\n",
             "error 3: not valid JSON: syntax error while parsing object key - invalid literal; "
             "last read: '\"modules\": {<U+000A>    o'; expected string literal"},
        Case{"NoModule", "{ \"creator\": \"Yosys\" }",
             "error : no module in 'modules': not a Yosys JSON netlist"},
        Case{"SecondModule", "{ \"modules\": {\n \"a\": {},\n \"b\": {} } }",
             "error 3: a second module 'b': only one flat module can be converted; " + flatten},
        Case{"Memory", module("", "", "", "      \"memories\": {\n \"mem\": { } },\n"),
             "error 9: memory 'mem': only gates can be converted; " + flatten},
        Case{"UndefinedBit",
             module("\n \"y\": { \"direction\": \"output\", \"bits\": [ \"x\" ] }", "", ""),
             "error 7: an undefined bit 'x': give it a value (Yosys: setundef -zero) before "
             "converting"},
        Case{"InoutPort", module("\n \"p\": { \"direction\": \"inout\", \"bits\": [ 2 ] }", "", ""),
             "error 7: port 'p' is 'inout': only input and output ports can be converted"},
        Case{"NoDirection", module("", cell("c", "$_NOT_", "", R"("A": [ 2 ], "Y": [ 3 ])"), ""),
             "error 8: cell 'c' gives no direction for port 'A'"},
        Case{"Undriven",
             module("",
                    cell("c", "$_NOT_", R"("A": "input", "Y": "output")",
                         R"("A": [ 2 ], "Y": [ 3 ])"),
                    ""),
             "error 8: signal 'n2' is never defined"},
        Case{"DrivenTwice",
             module("\n \"a\": { \"direction\": \"input\", \"bits\": [ 2 ] }",
                    cell("c", "$_NOT_", R"("A": "input", "Y": "output")",
                         R"("A": [ 2 ], "Y": [ 2 ])"),
                    ""),
             "error 9: signal 'a' is already defined on line 7"},
        // The buffer to z reads y, which nothing drives: the message points at z.
        Case{"UndrivenOutputs",
             "{ \"modules\": { \"top\": {\n \"ports\": {\n"
             " \"y\": { \"direction\": \"output\", \"bits\": [ 5 ] },\n"
             " \"z\": { \"direction\": \"output\", \"bits\": [ 5 ] } } } } }\n",
             "error 4: signal 'y' is never defined"},
        Case{"WordLevelCell", oneCell("$and", {"A:in:ab", "B:in:cd", "Y:out:yz"}),
             "error 14: cell 'c' ($and): a word-level cell, whose function lies in its parameters "
             "and port widths; map it to gates in Yosys first ('techmap; simplemap', or "
             "'abc -g AND,NAND,OR,NOR,XOR,XNOR,MUX')"},
        Case{"LutOfOtherWidth",
             oneCell("$lut", {"A:in:ab", "Y:out:y"}, R"("LUT": "01", "WIDTH": 2)"),
             "error 14: cell 'c' ($lut): LUT has 2 bits where WIDTH 2 needs 4"},
        Case{"LutUndefined", oneCell("$lut", {"A:in:a", "Y:out:y"}, R"("LUT": "x1", "WIDTH": 1)"),
             "error 14: cell 'c' ($lut): LUT has an undefined bit 'x'; give it a value (Yosys: "
             "setundef -zero) before converting"},
        Case{"GateCellWithoutAPort", oneCell("$_MUX_", {"A:in:a", "B:in:b", "Y:out:y"}),
             "error 14: cell 'c' ($_MUX_): no port 'S'"},
        Case{"GateCellWithAnOddPort", oneCell("$_NOT_", {"A:in:a", "B:in:b", "Y:out:y"}),
             "error 14: cell 'c' ($_NOT_): port 'B' is not a port of $_NOT_"},
        Case{"GateCellOfTwoBits", oneCell("$_NOT_", {"A:in:ab", "Y:out:y"}),
             "error 14: cell 'c' ($_NOT_): port 'A' has 2 bits, not 1"},
        Case{"GateCellOutputAsInput", oneCell("$_NOT_", {"A:in:a", "Y:in:y"}),
             "error 14: cell 'c' ($_NOT_): port 'Y' is an output, not an input"}),
    testing::caseName);

} // namespace
} // namespace quendral::convert
