/*
 * Converts AIGER netlists, in the ASCII and the binary form, and compares the resulting network
 * XML or the error text with an exact string. A half adder written in both forms has to give the
 * same document, which covers gate names, gate order and y positions together. The parameterised
 * cases then take one small netlist each, for naming corner cases and for refusals. ASCII errors
 * are placed by line, binary ones by byte offset.
 */
#include "ConvertSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace quendral::convert {
namespace {

using testing::Case;
using testing::document;
using testing::documentOf;

/// Two inputs, an AND, a NOR and an XOR of them: outputs s (the XOR), c (the AND) and, without a
/// symbol, the NAND.
const std::string halfAdder = "aag 5 2 0 3 3\n2\n4\n10\n6\n7\n"
                              "6 4 2\n8 5 3\n10 9 7\n"
                              "i0 x\ni1 y\no0 s\no1 c\nc\nfree text\n";
/// The same in binary: deltas 2 2, 3 2, 1 2 after the output lines.
const std::string halfAdderBinary = std::string("aig 5 2 0 3 3\n10\n6\n7\n") +
                                    "\x02\x02\x03\x02\x01\x02" +
                                    "i0 x\ni1 y\no0 s\no1 c\nc\nfree text\n";

// Builds the XML of one gate with a single output, indented as the converter writes it. The input
// names are separated by single spaces and keep their order, which matters because the documents
// are compared as text. An empty list gives a gate without input elements.
std::string gate(int y, const std::string &type, const std::string &inputs,
                 const std::string &output) {
    std::string text = "  <gate y=\"" + std::to_string(y) + "\" type=\"" + type + "\">\n";
    for (std::size_t at = 0; at < inputs.size();) {
        // The last name has no space after it, so find returns npos and min turns that into the
        // end of the string. For "y x" the first round takes 0 to 1 and the second 2 to 3.
        const auto end = std::min(inputs.find(' ', at), inputs.size());
        text += "    <input id=\"" + inputs.substr(at, end - at) + "\"/>\n";
        // Stepping over the space leaves the position one past the size after the last name, 4 for
        // "y x", which ends the loop.
        at = end + 1;
    }
    return text + "    <output id=\"" + output + "\"/>\n  </gate>\n";
}

// A y is the level times the widest level's gate count, plus the gate's place within its level:
// level 2 starts at 2 * 3 = 6 and holds NOT n3, AND n4 and BUF c at 6, 7 and 8. The gates stay in
// source order, so BUF s at 15 is written before BUF c at 8. AND inputs keep the order of the
// literals: "6 4 2" reads y, then x. Negations are named after the variable, n1_n for input x, and
// the output without a symbol simply uses n3_n.
TEST(AigerTest, HalfAdderInBothForms) {
    // Levels: NOT x, NOT y, AND n3 at 1; NOT n3, AND n4, BUF c at 2; NOT n4 at 3; n5 at 4;
    // BUF s at 5. The widest level holds three gates.
    const std::string expected =
        document("  <input id=\"x\"/>\n  <input id=\"y\"/>\n" + gate(3, "NOT", "x", "n1_n") +
                 gate(4, "NOT", "y", "n2_n") + gate(5, "AND", "y x", "n3") +
                 gate(6, "NOT", "n3", "n3_n") + gate(7, "AND", "n2_n n1_n", "n4") +
                 gate(9, "NOT", "n4", "n4_n") + gate(12, "AND", "n4_n n3_n", "n5") +
                 gate(15, "BUF", "n5", "s") + gate(8, "BUF", "n3", "c") +
                 "  <output id=\"s\"/>\n  <output id=\"c\"/>\n  <output id=\"n3_n\"/>\n");
    EXPECT_EQ(documentOf(halfAdder, Format::Aag), expected);
    // Only the notation differs, so the expected text is shared: 6 - 2 = 4 and 4 - 2 = 2 rebuild
    // the first AND's inputs, 4 and 2.
    EXPECT_EQ(documentOf(halfAdderBinary, Format::Aig), expected);
}

// In this mode the nine gates, with the added NOT and BUF gates counted, are numbered from 0 in
// the order they are written, whatever their levels.
TEST(AigerTest, YInSourceOrder) {
    const auto text = documentOf(halfAdder, Format::Aag, YMode::Order);
    std::string ys;
    // The search text is four characters long, so the value starts at at + 4 and runs to the next
    // quote. The leading space keeps the match to an attribute of that exact name.
    for (auto at = text.find(" y=\""); at != std::string::npos; at = text.find(" y=\"", at + 1))
        ys += text.substr(at + 4, text.find('"', at + 4) - at - 4) + " ";
    EXPECT_EQ(ys, "0 1 2 3 4 5 6 7 8 ");
}

class AigerCaseTest : public ::testing::TestWithParam<Case> {};

TEST_P(AigerCaseTest, ConvertsOrIsRefused) {
    // Anything that does not start with "aig" is read as ASCII, including the empty file and the
    // wrong magic, so those two cases test the ASCII header check.
    const Format format = GetParam().netlist.starts_with("aig") ? Format::Aig : Format::Aag;
    EXPECT_EQ(documentOf(GetParam().netlist, format), GetParam().expected);
}

// A generated name gives way to a symbol: with n1 taken by the second input, the first becomes
// n1_1. An output symbol adds a BUF unless it equals the name of the signal it reads. In the
// binary cases the header and the output line take 14 + 2 = 16 bytes, so a bad AND gate is blamed
// on byte 16, where it starts, even if its second delta is the wrong one. BinaryDeltaZero passes
// the length 18 because its zero bytes would otherwise end the string. In BinaryDeltaBeyond the
// first input is 6 - 1 = 5, and a delta of 6 would go below zero.
INSTANTIATE_TEST_SUITE_P(
    Netlists, AigerCaseTest,
    ::testing::Values(
        Case{"ConstantsAndANegatedInput", "aag 1 1 0 3 0\n2\n0\n1\n3\ni0 a\no0 zero\n",
             document("  <input id=\"a\"/>\n"
                      "  <gate y=\"0\" type=\"CONST0\">\n    <output id=\"const0\"/>\n  </gate>\n"
                      "  <gate y=\"1\" type=\"CONST1\">\n    <output id=\"const1\"/>\n  </gate>\n" +
                      gate(2, "NOT", "a", "n1_n") + gate(3, "BUF", "const0", "zero") +
                      "  <output id=\"zero\"/>\n  <output id=\"const1\"/>\n"
                      "  <output id=\"n1_n\"/>\n")},
        Case{"GeneratedNamesMakeWay", "aag 2 2 0 3 0\n2\n4\n2\n0\n5\ni1 n1\no1 n2_n\n",
             document("  <input id=\"n1_1\"/>\n  <input id=\"n1\"/>\n"
                      "  <gate y=\"0\" type=\"CONST0\">\n    <output id=\"const0\"/>\n  </gate>\n" +
                      gate(2, "NOT", "n1", "n2_n_1") + gate(3, "BUF", "const0", "n2_n") +
                      "  <output id=\"n1_1\"/>\n  <output id=\"n2_n\"/>\n"
                      "  <output id=\"n2_n_1\"/>\n")},
        Case{"OutputNamedLikeItsInput", "aag 1 1 0 1 0\n2\n2\ni0 a\no0 a\n",
             document("  <input id=\"a\"/>\n  <output id=\"a\"/>\n")},
        Case{"OutputsSharingAnInput", "aag 1 1 0 2 0\n2\n2\n2\ni0 a\no0 p\no1 q\n",
             document("  <input id=\"a\"/>\n" + gate(2, "BUF", "a", "p") +
                      gate(3, "BUF", "a", "q") + "  <output id=\"p\"/>\n  <output id=\"q\"/>\n")},
        Case{"Empty", "", "error : empty file: not an AIGER file"},
        Case{"NotAHeader", "aag 1 2\n", "error 1: expected the header 'aag M I L O A'"},
        Case{"WrongMagic", "AAG 0 0 0 0 0\n", "error 1: expected the header 'aag M I L O A'"},
        Case{"HeaderWord", "aag 1 one 0 0 0\n",
             "error 1: expected a number in the header, found 'one'"},
        Case{"Latch", "aag 1 0 1 0 0\n2 3\n",
             "error 1: latches are not supported (L = 1): only combinational networks can be "
             "converted"},
        Case{"Property", "aag 1 1 0 0 0 1\n2\n2\n",
             "error 1: bad-state, constraint, justice and fairness properties are not supported: "
             "only combinational networks can be converted"},
        Case{"TooFewVariables", "aag 1 1 0 0 1\n2\n2 2 2\n",
             "error 1: I + L + A = 2 is more than M = 1"},
        Case{"HugeM", "aag 4294967296 0 0 0 0\n",
             "error 1: M = 4294967296 is beyond the largest variable index 2147483646"},
        Case{"OddInput", "aag 1 1 0 0 0\n3\n",
             "error 2: an input literal must be even and at least 2, not 3"},
        Case{"InputTwice", "aag 2 2 0 0 0\n2\n2\n", "error 3: variable 1 is already defined"},
        Case{"AndOverInput", "aag 2 1 0 0 1\n2\n2 0 1\n", "error 3: variable 1 is already defined"},
        Case{"LiteralBeyond", "aag 1 1 0 1 0\n2\n4\n", "error 3: literal 4 is beyond 2M + 1 = 3"},
        Case{"Undefined", "aag 2 1 0 1 0\n2\n4\n",
             "error 3: literal 4 uses variable 2, which is never defined"},
        Case{"UndefinedInAnd", "aag 3 1 0 0 1\n2\n6 4 2\n",
             "error 3: literal 4 uses variable 2, which is never defined"},
        Case{"ShortAnd", "aag 2 1 0 0 1\n2\n4 2\n",
             "error 3: expected an AND gate 'lhs rhs0 rhs1'"},
        Case{"MissingOutput", "aag 1 1 0 1 0\n2\n",
             "error 3: unexpected end of file: expected an output literal"},
        Case{"Loop", "aag 2 0 0 1 2\n2\n2 4 4\n4 2 2\n",
             "error 3: signal 'n1' depends on itself through a loop with no flip-flop"},
        // The loop is found at a NOT of our own making; the message names a gate of the source.
        Case{"LoopThroughNegations", "aag 4 1 0 1 3\n2\n8\n4 7 7\n6 5 5\n8 2 2\n",
             "error 5: signal 'n3' depends on itself through a loop with no flip-flop"},
        Case{"UnknownSymbol", "aag 1 1 0 0 0\n2\nl0 q\n",
             "error 3: expected a symbol 'i<index> name', 'o<index> name' or the comment line 'c'"},
        Case{"SymbolWithoutName", "aag 1 1 0 0 0\n2\ni0 \n",
             "error 3: expected a symbol 'i<index> name', 'o<index> name' or the comment line 'c'"},
        Case{"SymbolBeyond", "aag 1 1 0 0 0\n2\ni1 q\n", "error 3: input 1 does not exist"},
        Case{"SymbolTwiceForOne", "aag 1 1 0 0 0\n2\ni0 q\ni0 r\n",
             "error 4: input 0 already has a symbol"},
        Case{"SameSymbolForTwo", "aag 2 2 0 0 0\n2\n4\ni0 q\ni1 q\n",
             "error 5: symbol 'q' is given twice"},
        Case{"BinaryM", "aig 3 1 0 0 1\n", "error byte 0: M must equal I + L + A in binary AIGER"},
        Case{"BinaryCutOff", std::string("aig 3 2 0 1 1\n6\n\x02"),
             "error byte 16: unexpected end of file in the AND gates"},
        Case{"BinaryDeltaZero", std::string("aig 3 2 0 1 1\n6\n\x00\x00", 18),
             "error byte 16: malformed AND gate 6: first input delta 0 out of range"},
        Case{"BinaryDeltaBeyond", std::string("aig 3 2 0 1 1\n6\n\x01\x06"),
             "error byte 16: malformed AND gate 6: second input delta 6 out of range"},
        Case{"BinaryLongNumber", std::string("aig 3 2 0 1 1\n6\n\xFF\xFF\xFF\xFF\xFF\x01"),
             "error byte 16: malformed AND gate: a number of more than 32 bits"},
        Case{"BinarySymbolOffset", std::string("aig 1 1 0 0 0\nx0 q\n"),
             "error byte 14: expected a symbol 'i<index> name', 'o<index> name' or the comment "
             "line 'c'"}),
    testing::caseName);

} // namespace
} // namespace quendral::convert
