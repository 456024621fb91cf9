/*
 * Parses Boolean cell functions and one-line cell type texts, then checks how they print, how they
 * evaluate and how bad text is refused. A resolver callback turns names into variable indices; the
 * same index later picks the name to print and the value to evaluate. Small helpers turn a
 * CellTypeError into plain text, so accepted and refused input are compared as strings.
 */
#include <quendral/convert/CellType.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quendral::convert {
namespace {

/// A function of the variables a, b, c... read and printed back.
std::string reprinted(const std::string &text) {
    // The position in this list is the variable index: the resolver returns it and printFunction
    // looks names up by it, so both must share one order.
    static const std::vector<std::string> names = {"a", "b", "c", "d", "A[0]"};
    try {
        const auto function = parseFunction(text, [](std::string_view name) {
            for (std::size_t i = 0; i < names.size(); ++i)
                if (names[i] == name)
                    return std::optional<VariableIndex>(static_cast<VariableIndex>(i));
            // No index means an unknown name, which parseFunction reports as the "reads 'q'" error
            // expected below.
            return std::optional<VariableIndex>();
        });
        return printFunction(function, names);
    } catch (const CellTypeError &error) {
        return std::string("error: ") + error.what();
    }
}

TEST(CellTypeTest, FunctionsInLibertySyntaxPrintInOneForm) {
    EXPECT_EQ(reprinted("a"), "a");
    EXPECT_EQ(reprinted("!a"), "!a");
    EXPECT_EQ(reprinted("a'"), "!a");
    // Double negation is kept, not folded away.
    EXPECT_EQ(reprinted("a''"), "!!a");
    EXPECT_EQ(reprinted("(a b)'"), "!(a&b)");
    EXPECT_EQ(reprinted("a b c"), "a&b&c");
    EXPECT_EQ(reprinted("a*b + c"), "a&b|c");
    EXPECT_EQ(reprinted("a | b & c"), "a|b&c");
    EXPECT_EQ(reprinted("(a | b) & c"), "(a|b)&c");
    EXPECT_EQ(reprinted("a & b ^ c"), "a&b^c"); // ^ binds tighter than &
    EXPECT_EQ(reprinted("(a & b) ^ c"), "(a&b)^c");
    EXPECT_EQ(reprinted("a & (b & c)"), "a&(b&c)"); // the tree as written
    // The ! takes just the operand next to it, and adjacency then means AND: (!a)&b, not !(a&b).
    EXPECT_EQ(reprinted("!(a)(b)"), "!a&b");
    // Constants stay in the tree: 1 0 prints as 1&0 rather than being reduced to 0.
    EXPECT_EQ(reprinted("A[0] + 1 0"), "A[0]|1&0");
    EXPECT_EQ(reprinted(" ( ( a ) ) "), "a");
    EXPECT_EQ(reprinted(""), "error: function '' ends where an operand is expected");
    EXPECT_EQ(reprinted("a &"), "error: function 'a &' ends where an operand is expected");
    EXPECT_EQ(reprinted("(a"), "error: function '(a' has an unclosed '('");
    EXPECT_EQ(reprinted("a)"), "error: function 'a)' has an unmatched ')'");
    EXPECT_EQ(reprinted("a & | b"),
              "error: function 'a & | b' has '|' where an operand is expected");
    EXPECT_EQ(reprinted("q"),
              "error: function 'q' reads 'q', which is no input or state of the cell");
}

TEST(CellTypeTest, FunctionsEvaluateEveryRow) {
    // Maps 'a' to 0 up to 'd' to 3, matching the order of the values array below.
    const auto function = parseFunction("!(a b + c) ^ d", [](std::string_view name) {
        return std::optional<VariableIndex>(static_cast<VariableIndex>(name[0] - 'a'));
    });
    for (int row = 0; row < 16; ++row) {
        const bool a = row & 1, b = row & 2, c = row & 4, d = row & 8;
        const bool values[] = {a, b, c, d};
        // C++ applies ! before !=, so this is the negated OR, XORed with d. Row 5 sets a and c: (a
        // && b) || c is true, its negation false, and false != false gives false.
        EXPECT_EQ(function.evaluate(values), !((a && b) || c) != d) << row;
    }
}

TEST(CellTypeTest, DeepNestingNeedsNoRecursion) {
    // A parser using one stack frame per parenthesis would risk exhausting the stack at this
    // depth.
    const std::size_t depth = 1'000'000;
    const std::string text = std::string(depth, '(') + "a" + std::string(depth, ')') + "'";
    const auto function =
        parseFunction(text, [](std::string_view) { return std::optional<VariableIndex>(0); });
    const bool values[] = {true};
    EXPECT_FALSE(function.evaluate(values));
    // Two steps suffice for a', so the million parentheses leave nothing behind.
    EXPECT_EQ(function.steps.size(), 2u);
}

TEST(CellTypeTest, TypeTextsReadBackAsWritten) {
    // Reading and printing must be exact inverses here, so functions use the printer's own
    // spelling. TIE has no inputs, BLACK no outputs or functions, and PAD's Y reads another output
    // pin.
    for (const std::string text : {
             "NAND2X1 pins=A,B;Y f.Y=!(A&B)",
             "FAX1 pins=A,B,C;YC,YS f.YC=A&B|A&C|B&C f.YS=A^B^C",
             "DFFSR pins=CLK,D,R,S;Q ff=P0002,P0003 ff.next_state=D ff.clocked_on=CLK "
             "ff.clear=!R ff.preset=!S ff.clear_preset_var1=L ff.clear_preset_var2=L f.Q=P0002",
             "LATCH pins=CLK,D;Q latch=IQ,IQN latch.data_in=D latch.enable=CLK f.Q=IQ",
             "TBUFX1 pins=A,EN;Y f.Y=!A z.Y=EN",
             "PAD pins=A;Y,YPAD f.Y=YPAD",
             "TIE pins=;Y f.Y=1",
             "BLACK pins=A[1],A[0];",
         }) {
        const CellType cell = parseCellType(text);
        EXPECT_EQ(printCellType(cell), text);
    }
    const CellType nand = parseCellType("NAND2X1 pins=A,B;Y f.Y=!(A&B)");
    EXPECT_EQ(nand.inputs, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(nand.outputs, (std::vector<std::string>{"Y"}));
    // Both inputs high make the NAND false. If A or B were given index 2, the false there would
    // make it true.
    const bool high[] = {true, true, false};
    EXPECT_FALSE(nand.functions[0].evaluate(high));
}

TEST(CellTypeTest, MalformedTypeTextsAreRefusedWithTheReason) {
    const auto refusal = [](const std::string &text) {
        try {
            parseCellType(text);
            // Accepted text yields "read", which matches no expected message. The explicit
            // std::string keeps both returns of one type, as the lambda's deduced return type
            // requires.
            return std::string("read");
        } catch (const CellTypeError &error) {
            return std::string(error.what());
        }
    };
    EXPECT_EQ(refusal("NAND2"), "cell type 'NAND2': expected 'NAME pins=INPUTS;OUTPUTS'");
    EXPECT_EQ(refusal("X pins=A"),
              "cell type 'X pins=A': pins= needs ';' between the inputs and the outputs");
    EXPECT_EQ(refusal("X pins=A;Y f.Z=A"), "cell type 'X pins=A;Y f.Z=A': 'f.Z' names no output");
    EXPECT_EQ(refusal("X pins=A;Y f.Y=A f.Y=A"),
              "cell type 'X pins=A;Y f.Y=A f.Y=A': 'f.Y' is given twice");
    EXPECT_EQ(refusal("X pins=A,A;Y"), "cell type 'X pins=A,A;Y': the name 'A' is used twice");
    EXPECT_EQ(refusal("X pins=A;Y g=1"), "cell type 'X pins=A;Y g=1': unknown parameter 'g'");
    // Which parameters are known depends on the kind of storage: enable goes with latch, as in the
    // LATCH text above, and not with ff.
    EXPECT_EQ(refusal("X pins=A;Y ff=S,T ff.enable=A"),
              "cell type 'X pins=A;Y ff=S,T ff.enable=A': unknown parameter 'ff.enable'");
    EXPECT_EQ(refusal("X pins=A;Y ff=S,T ff.clear_preset_var1=Q"),
              "cell type 'X pins=A;Y ff=S,T ff.clear_preset_var1=Q': 'ff.clear_preset_var1' is one "
              "of L, H, N, T, X");
    // The function parser's message is passed on whole, behind the text of the cell type.
    EXPECT_EQ(refusal("X pins=A;Y f.Y=B"), "cell type 'X pins=A;Y f.Y=B': function 'B' reads 'B', "
                                           "which is no input or state of the cell");
    EXPECT_EQ(refusal("X pins=A(;Y"), "cell type 'X pins=A(;Y': 'A(' is not a pin name");
}

} // namespace
} // namespace quendral::convert
