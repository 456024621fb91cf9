#include "ConvertSupport.h"

#include <gtest/gtest.h>

#include <string>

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

std::string cell(const std::string &name, const std::string &type, const std::string &directions,
                 const std::string &connections) {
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
    const Network network = testing::read(json, Format::Json);
    EXPECT_EQ(network.positions(YMode::Level), (std::vector<std::int32_t>{0, 1}));
}

class YosysJsonCaseTest : public ::testing::TestWithParam<Case> {};

TEST_P(YosysJsonCaseTest, IsRefused) {
    EXPECT_EQ(documentOf(GetParam().netlist, Format::Json), GetParam().expected);
}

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
             "error 9: signal 'a' is already defined on line 7"}),
    testing::caseName);

} // namespace
} // namespace quendral::convert
