/*
 * Reads BLIF netlists and checks how their parts become gates. A .names cover turns into one gate,
 * whose type is a known gate name where the cover matches one and otherwise SOP followed by its
 * rows. A .gate or .subckt also stays a single gate, with pins ordered by the model when the file
 * defines it. The remaining cases compare a whole document or an error text with its line.
 */
#include "ConvertSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace quendral::convert {
namespace {

using testing::Case;
using testing::document;
using testing::documentOf;

/// The type of the one gate a cover of the inputs `inputs` becomes.
std::string coverType(const std::string &inputs, const std::string &rows) {
    // The rows have to bring their own line ends, because .end follows them directly. An empty
    // input list leaves .names with only y, which is how the constants are tested.
    const std::string text =
        ".model m\n.inputs " + inputs + "\n.outputs y\n.names " + inputs + " y\n" + rows + ".end\n";
    const Network network = testing::read(text, Format::Blif);
    // The question mark matches no expected type, so a cover that yields no gate or several fails
    // the comparison instead of reading a gate that may not exist.
    return network.gateCount() == 1 ? std::string(network.typeName(network.gateType(0))) : "?";
}

// A row ending in 1 lists input values that give 1, and a row ending in 0 lists those that give 0,
// so "11 0" is NAND. The name follows the function and not the spelling: NAND is found from "0- 1"
// and "-0 1" as well, and the redundant row 111 does not hide an OR. XOR of three inputs means an
// odd number of ones: 100, 010, 001 and 111. A cover that fits no name keeps its rows, joined by
// semicolons.
TEST(BlifTest, CoversOfTheNamedGatesAreNamed) {
    EXPECT_EQ(coverType("a", "1 1\n"), "BUF");
    EXPECT_EQ(coverType("a", "0 1\n"), "NOT");
    EXPECT_EQ(coverType("a", "1 0\n"), "NOT"); // OFF-set
    EXPECT_EQ(coverType("a b", "11 1\n"), "AND");
    EXPECT_EQ(coverType("a b", "0- 1\n-0 1\n"), "NAND");
    EXPECT_EQ(coverType("a b", "11 0\n"), "NAND");
    EXPECT_EQ(coverType("a b", "1- 1\n-1 1\n"), "OR");
    EXPECT_EQ(coverType("a b", "00 0\n"), "OR");
    EXPECT_EQ(coverType("a b", "00 1\n"), "NOR");
    EXPECT_EQ(coverType("a b", "10 1\n01 1\n"), "XOR");
    EXPECT_EQ(coverType("a b", "11 1\n00 1\n"), "XNOR");
    EXPECT_EQ(coverType("a b", "10 0\n01 0\n"), "XNOR");
    EXPECT_EQ(coverType("a b c", "100 1\n010 1\n001 1\n111 1\n"), "XOR");
    EXPECT_EQ(coverType("a b c", "11- 1\n1-1 1\n111 1\n"), "SOP 11- 1;1-1 1;111 1");
    EXPECT_EQ(coverType("a b c", "1-- 1\n-1- 1\n--1 1\n111 1\n"), "OR"); // a redundant row
    EXPECT_EQ(coverType("a b c d e f g", "1111111 1\n"), "AND");
    // Naming this BUF would be wrong for a gate that still lists two inputs, so the rows are kept.
    EXPECT_EQ(coverType("a b", "1- 1\n"), "SOP 1- 1"); // b is not used: no gate of both
    EXPECT_EQ(coverType("a b", ""), "SOP ");           // no row: constant 0 of two inputs
    EXPECT_EQ(coverType("", ""), "CONST0");
    EXPECT_EQ(coverType("", "1\n"), "CONST1");
    EXPECT_EQ(coverType("", "0\n"), "CONST0");
}

// Twelve inputs have 4096 combinations, while these covers can be told from their rows alone: one
// row of only ones or only zeros, or one row for each input.
TEST(BlifTest, WideCoversAreNamedByTheirShape) {
    const std::string inputs = "a b c d e f g h i j k l";
    EXPECT_EQ(coverType(inputs, "111111111111 1\n"), "AND");
    EXPECT_EQ(coverType(inputs, "000000000000 1\n"), "NOR");
    EXPECT_EQ(coverType(inputs, "111111111111 0\n"), "NAND");
    // Row i has its single 1 at place i with dashes elsewhere: i + 1 + (11 - i) = 12 characters,
    // as many as there are inputs. Together the rows say that any one input is enough, which is
    // OR.
    std::string single;
    for (int i = 0; i < 12; ++i)
        single += std::string(static_cast<std::size_t>(i), '-') + "1" +
                  std::string(static_cast<std::size_t>(11 - i), '-') + " 1\n";
    EXPECT_EQ(coverType(inputs, single), "OR");
    // The dash leaves the last input unused, so this is not an AND of all twelve.
    EXPECT_EQ(coverType(inputs, "11111111111- 1\n"), "SOP 11111111111- 1");
}

// The model is defined after the lines that use it, so its pin order can only be applied once it
// has been read. The first instance writes q=b before x=a and still has to list a, then b.
TEST(BlifTest, SubcircuitPinsFollowTheModelWhateverTheLineOrder) {
    // Two instances of one model with their pairs in different orders: the same pin order, the
    // model's .inputs, then its .outputs.
    const std::string text = documentOf(".model top\n.inputs a b\n.outputs s1 c1 s2 c2\n"
                                        ".subckt half q=b x=a c=c1 s=s1\n"
                                        ".subckt half s=s2 x=a c=c2 q=b\n"
                                        ".end\n"
                                        ".model half\n.inputs x q\n.outputs s c\n.end\n",
                                        Format::Blif);
    // The four leading spaces select the elements inside gates; the network's own inputs and
    // outputs are indented by two and are left out.
    EXPECT_EQ(testing::idsOf(text, "    <input"), "a b a b");
    EXPECT_EQ(testing::idsOf(text, "    <output"), "s1 c1 s2 c2");
}

class BlifCaseTest : public ::testing::TestWithParam<Case> {};

// Refusals arrive as text as well, so one comparison serves both kinds of case.
TEST_P(BlifCaseTest, ConvertsOrIsRefused) {
    EXPECT_EQ(documentOf(GetParam().netlist, Format::Blif), GetParam().expected);
}

// The first case covers a continued line, comments and both kinds of subcircuit. The model half is
// not expanded but becomes one gate, with s as its output although that pin is written in the
// middle. For nand2 and elsewhere, which have no model in the netlist, the last pin is the output.
// Level 2 holds three gates, so level 1 starts at 3 and level 2 at 6. Commands such as .area are
// skipped, whereas .latch, .exdc and unknown ones are refused. Pin errors are blamed on the
// .subckt line, even though the model comes later.
INSTANTIATE_TEST_SUITE_P(
    Netlists, BlifCaseTest,
    ::testing::Values(
        Case{"ModelsGatesAndSubcircuits",
             "# a comment\n.model top\n.inputs a \\\n  b c # continued\n.outputs y z w\n"
             ".names a b t\n11 1\n"
             ".subckt half x=a s=u q=b\n"
             ".gate nand2 A=t B=c Y=y\n"
             ".subckt elsewhere p=u q=z\n"
             ".names u c a w\n1-1 1\n011 1\n"
             ".end\n\n"
             ".model half\n.inputs x q\n.outputs s\n.names x q s\n10 1\n.end\n",
             document(
                 "  <input id=\"a\"/>\n  <input id=\"b\"/>\n  <input id=\"c\"/>\n"
                 "  <gate y=\"3\" type=\"AND\">\n    <input id=\"a\"/>\n    <input id=\"b\"/>\n"
                 "    <output id=\"t\"/>\n  </gate>\n"
                 "  <gate y=\"4\" type=\"half\">\n    <input id=\"a\"/>\n    <input id=\"b\"/>\n"
                 "    <output id=\"u\"/>\n  </gate>\n"
                 "  <gate y=\"6\" type=\"nand2\">\n    <input id=\"t\"/>\n    <input id=\"c\"/>\n"
                 "    <output id=\"y\"/>\n  </gate>\n"
                 "  <gate y=\"7\" type=\"elsewhere\">\n    <input id=\"u\"/>\n"
                 "    <output id=\"z\"/>\n  </gate>\n"
                 "  <gate y=\"8\" type=\"SOP 1-1 1;011 1\">\n    <input id=\"u\"/>\n"
                 "    <input id=\"c\"/>\n    <input id=\"a\"/>\n    <output id=\"w\"/>\n  </gate>\n"
                 "  <output id=\"y\"/>\n  <output id=\"z\"/>\n  <output id=\"w\"/>\n")},
        Case{"NoModelLine", ".inputs a\n.outputs y\n.names a y\n0 1\n",
             document("  <input id=\"a\"/>\n  <gate y=\"1\" type=\"NOT\">\n    <input id=\"a\"/>\n"
                      "    <output id=\"y\"/>\n  </gate>\n  <output id=\"y\"/>\n")},
        Case{"IgnoredCommands",
             ".model m\n.inputs a\n.outputs a\n.area 12\n.default_input_arrival 0 0\n.end\n",
             document("  <input id=\"a\"/>\n  <output id=\"a\"/>\n")},
        Case{"Empty", "", "error : empty file: not a BLIF netlist"},
        Case{"CommentsOnly", "# nothing\n\n",
             "error : no '.model' or other BLIF command: not a BLIF netlist"},
        Case{"Latch", ".model m\n.inputs a\n.latch a b re clk 0\n",
             "error 3: latches are not supported: only combinational networks can be converted"},
        Case{"Unknown", ".model m\n.frobnicate\n", "error 2: unknown BLIF command '.frobnicate'"},
        Case{"Exdc", ".model m\n.exdc\n", "error 2: '.exdc' is not supported"},
        Case{"RowOutsideCover", ".model m\n.inputs a\n11 1\n",
             "error 3: expected a BLIF command, found '11'"},
        Case{"RowTooLong", ".model m\n.inputs a b\n.names a b y\n1-0 1\n",
             "error 4: expected a cover row of 2 characters 0, 1 or - and the output 0 or 1"},
        Case{"RowBadCharacter", ".model m\n.inputs a b\n.names a b y\n1x 1\n",
             "error 4: expected a cover row of 2 characters 0, 1 or - and the output 0 or 1"},
        Case{"ConstantRow", ".model m\n.names y\n1 1\n",
             "error 3: expected the cover row '1' or '0'"},
        Case{"MixedCover", ".model m\n.inputs a b\n.names a b y\n11 1\n00 0\n",
             "error 5: the cover mixes rows for output 1 and output 0"},
        Case{"NamesWithoutOutput", ".model m\n.names\n",
             "error 2: '.names' needs at least its output signal"},
        Case{"GateWithoutPins", ".model m\n.gate and2\n",
             "error 2: '.gate' needs a type and at least one pin 'formal=actual'"},
        Case{"PinWithoutEquals", ".model m\n.inputs a\n.gate and2 A=a Y\n",
             "error 3: expected a pin 'formal=actual', found 'Y'"},
        Case{
            "UnknownPinOfModel",
            ".model m\n.inputs a\n.subckt s x=a r=y\n.end\n.model s\n.inputs x\n.outputs q\n.end\n",
            "error 3: model 's' has no pin 'r'"},
        Case{"PinOfModelTwice",
             ".model m\n.inputs a\n.subckt s x=a x=a q=y\n.end\n"
             ".model s\n.inputs x\n.outputs q\n.end\n",
             "error 3: pin 'x' of model 's' is connected twice"},
        Case{"PinOfModelLeftOut",
             ".model m\n.inputs a\n.outputs y\n.subckt s y=a q=y\n.end\n"
             ".model s\n.inputs x y\n.outputs q\n.end\n",
             "error 4: pin 'x' of model 's' is not connected"},
        Case{"Undefined", ".model m\n.outputs y\n.names a y\n1 1\n",
             "error 3: signal 'a' is never defined"},
        Case{"DrivenTwice", ".model m\n.inputs a\n.names a\n1\n",
             "error 3: signal 'a' is already defined on line 2"},
        Case{"JunkAfterEnd", ".model m\n.end\n.inputs a\n",
             "error 3: expected '.model' after '.end', found '.inputs'"},
        Case{"Loop", ".model m\n.names b a\n1 1\n.names a b\n1 1\n.end\n",
             "error 2: signal 'a' depends on itself through a loop with no flip-flop"}),
    testing::caseName);

} // namespace
} // namespace quendral::convert
