// The structural Verilog reader: one small fixture for each construct and each refusal, cells
// from a small Liberty library (tests/data/liberty/small.lib), and the sizes that must not need
// recursion or quadratic time.
#include "ConvertSupport.h"
#include <quendral/convert/CellType.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace quendral::convert {
namespace {

using testing::Case;

// Feeds Verilog text to the reader and checks the resulting network or its refusal. The table
// cases go through summary, which falls back to this Liberty file, turns the network into a few
// lines of text and turns a NetlistError into one line. The separate tests mostly call readText,
// which adds no library, so they pass this path themselves when a cell must come from it. Those
// tests look at what the short form drops, such as whole type names, and at inputs too large to
// write out by hand.
const std::string smallLibrary = QUENDRAL_SOURCE_DIR "/tests/data/liberty/small.lib";

// Adds no library of its own: with default options a netlist can use primitives, assigns and
// modules it defines, but not the cells of small.lib. A NetlistError passes through to the caller,
// so a test that calls this directly fails if the text is refused.
Network readText(const std::string &text, VerilogOptions options = {}) {
    std::istringstream in(text);
    return readNetwork(in, Format::Verilog, {}, options);
}

/// The network in short: `in NAMES`, one line `TYPE: INPUTS > OUTPUTS` per gate (the type's
/// first word), `out NAMES`; or "error LINE: MESSAGE".
std::string summary(const std::string &text, VerilogOptions options = {}) {
    // Works on the by-value copy, so the caller's options stay as they were. The test that chooses
    // a top passes an empty Liberty list and still has its NAND2 cells resolved, because the
    // library is filled in here. A case that must run without any library therefore has to call
    // readText instead.
    if (options.liberty.empty())
        options.liberty.push_back(smallLibrary);
    // Catching the refusal here lets one table hold conversions and errors alike, each compared as
    // a string. An exception of another type is not turned into text and fails the test.
    try {
        const Network network = readText(text, options);
        std::string result = "in";
        for (const NetId net : network.inputs())
            result += " " + std::string(network.name(net));
        for (GateId g = 0; g < network.gateCount(); ++g) {
            const std::string_view type = network.typeName(network.gateType(g));
            // Cuts the type at its first space, so "NAND2 pins=A,B;Y f.Y=!(A&B)" shows as "NAND2";
            // a type without a space is kept whole, since substr accepts npos as a length. Cell
            // descriptions and instance parameters are thus invisible in the table, and the tests
            // that compare them read typeName directly.
            result += "\n" + std::string(type.substr(0, type.find(' '))) + ":";
            for (const NetId net : network.gateInputs(g))
                result += " " + std::string(network.name(net));
            // Each name brings its own leading space, so a gate without inputs reads "CONST0: >
            // const0" with a single space after the colon. Expected strings depend on this exact
            // spacing.
            result += " >";
            for (const NetId net : network.gateOutputs(g))
                result += " " + std::string(network.name(net));
        }
        result += "\nout";
        for (const NetId net : network.outputs())
            result += " " + std::string(network.name(net));
        return result;
    } catch (const NetlistError &error) {
        // An error tied to no line has an empty where(), which leaves a space before the colon:
        // "error : no module: not a Verilog netlist".
        return "error " + error.where() + ": " + error.what();
    }
}

class VerilogCaseTest : public ::testing::TestWithParam<Case> {};

// The comparison is of the whole summary, so a case also fixes the order of ports, gates and pins,
// the names given to nets and, for a refusal, the line and wording of the message.
TEST_P(VerilogCaseTest, ConvertsOrIsRefused) {
    EXPECT_EQ(summary(GetParam().netlist), GetParam().expected);
}

// Shared by each case that is refused as behavioural, so the wording is kept in one place. It is a
// plain character pointer, which is why those cases wrap their "error N: " prefix in std::string
// before adding it.
constexpr const char *behavioural =
    "behavioural Verilog is not a netlist: synthesize it first (for example yosys -p 'synth; "
    "write_verilog')";

INSTANTIATE_TEST_SUITE_P(
    Constructs, VerilogCaseTest,
    ::testing::Values(
        Case{"NonAnsiPorts",
             "module top(a, b, y);\n  input a, b;\n  output y;\n  NAND2 u1(.A(a), .B(b), .Y(y));\n"
             "endmodule\n",
             "in a b\nNAND2: a b > y\nout y"},
        Case{"AnsiPortsWithRanges",
             "module top(input wire [1:0] d, input s, output y);\n"
             "  MUX2V m(.D(d), .S(s), .Y(y));\nendmodule\n",
             "in d[1] d[0] s\nMUX2V: d[1] d[0] s > y\nout y"},
        Case{"RangeUpwards",
             "module top(input [0:1] d, input s, output y);\n  MUX2V m(.D(d), .S(s), .Y(y));\n"
             "endmodule\n",
             "in d[0] d[1] s\nMUX2V: d[0] d[1] s > y\nout y"},
        Case{"OrderedConnectionsFollowTheLibrary",
             "module top(a, b, y); input a, b; output y; NAND2 u1(a, b, y); endmodule",
             "in a b\nNAND2: a b > y\nout y"},
        Case{"BitAndPartSelects",
             "module top(input [3:0] a, output [1:0] y);\n"
             "  NAND2 u1(.A(a[3]), .B(a[0]), .Y(y[1]));\n"
             "  MUX2V u2(.D(a[2:1]), .S(a[0]), .Y(y[0]));\nendmodule\n",
             "in a[3] a[2] a[1] a[0]\nNAND2: a[3] a[0] > y[1]\nMUX2V: a[2] a[1] a[0] > y[0]\n"
             "out y[1] y[0]"},
        Case{"ConcatenationReplicationAndConstants",
             "module top(input a, output y, output z);\n"
             "  MUX2V u1(.D({a, 1'b0}), .S(a), .Y(y));\n"
             "  MUX2V u2(.D({2{a}}), .S(1'b1), .Y(z));\nendmodule\n",
             "in a\nCONST0: > const0\nMUX2V: a const0 a > y\nCONST1: > const1\n"
             "MUX2V: a a const1 > z\nout y z"},
        Case{"UnconnectedOutputsGetNamesOfTheirOwn",
             "module top(input c, d, r, output q);\n"
             "  DFFR f(.CLK(c), .D(d), .R(r), .Q(q), .QN());\nendmodule\n",
             "in c d r\nDFFR: c d r > q f/QN\nout q"},
        Case{"SeveralOutputsOneGate",
             "module top(input a, b, c, output s, co);\n"
             "  FA fa(.A(a), .B(b), .CI(c), .S(s), .CO(co));\nendmodule\n",
             "in a b c\nFA: a b c > s co\nout s co"},
        Case{"BundleMembersArePins",
             "module top(input a, output p, q);\n  PAIR u(.A(a), .Q0(p), .Q1(q));\nendmodule\n",
             "in a\nPAIR: a > p q\nout p q"},
        Case{"AssignsAreBuffers",
             "module top(input a, input [1:0] b, output y, output [2:0] z);\n"
             "  assign y = a, z = {b, 1'b1};\nendmodule\n",
             "in a b[1] b[0]\nCONST1: > const1\nBUF: a > y\nBUF: b[1] > z[2]\nBUF: b[0] > z[1]\n"
             "BUF: const1 > z[0]\nout y z[2] z[1] z[0]"},
        Case{"AssignsJoinNets",
             "module top(input a, output y);\n  wire n, m, u, v;\n  assign m = n, v = u;\n"
             "  NAND2 g1(.A(a), .B(a), .Y(n));\n  NAND2 g2(.A(m), .B(m), .Y(y));\nendmodule\n",
             "in a\nNAND2: a a > n\nNAND2: n n > y\nout y"},
        Case{"WireWithAssignment",
             "module top(input a, output y);\n  wire n = a;\n  TIEHI t(.Y());\n"
             "  NAND2 g(.A(n), .B(n), .Y(y));\nendmodule\n",
             "in a\nTIEHI: > t/Y\nNAND2: a a > y\nout y"},
        Case{"Primitives",
             "module top(input a, b, output y1, y2, y3, y4);\n  wire w;\n"
             "  and g1 (w, a, b);\n  nor (y1, w, a, b);\n  not #1 (y2, y3, w);\n"
             "  xnor x1 (y4, a, b), x2 (w2, a, b);\nendmodule\n",
             "in a b\nAND: a b > w\nNOR: w a b > y1\nNOT: w > y2\nNOT: w > y3\nXNOR: a b > y4\n"
             "XNOR: a b > w2\nout y1 y2 y3 y4"},
        Case{"YosysGateCells",
             "module top(input a, b, s, output y);\n  wire w;\n"
             "  \\$_AND_ g1 (.A(a), .B(b), .Y(w));\n  \\$_MUX_ g2 (.S(s), .B(w), .A(a), .Y(y));\n"
             "endmodule\n",
             "in a b s\n$_AND_: a b > w\n$_MUX_: a w s > y\nout y"},
        Case{"EscapedIdentifiersAttributesCommentsDirectives",
             "`timescale 1ns/1ps\n`celldefine\n(* top *) module \\top$1 (\\a[0] , b, y);\n"
             "  input \\a[0] ; /* block\n comment */ input b; // line comment\n  output y;\n"
             "  (* keep = 1 *) NAND2 \\u/1 (.A(\\a[0] ), .B(b), "
             ".Y(y));\nendmodule\n`endcelldefine\n",
             "in a[0] b\nNAND2: a[0] b > y\nout y"},
        Case{"ImplicitWires",
             "module top(input a, b, output y);\n  NAND2 u1(.A(a), .B(b), .Y(n1));\n"
             "  NAND2 u2(.A(n1), .B(n1), .Y(y));\nendmodule\n",
             "in a b\nNAND2: a b > n1\nNAND2: n1 n1 > y\nout y"},
        Case{"SupplyNets",
             "module top(input a, output y);\n  supply1 vdd;\n  NAND2 u(.A(a), .B(vdd), .Y(y));\n"
             "endmodule\n",
             "in a\nCONST1: > const1\nNAND2: a const1 > y\nout y"},
        Case{"ModulesThatDeclareOnlyPortsAreCells",
             "module top(input a, output y);\n  BOX b(.I(a), .O(y));\nendmodule\n"
             "module BOX(input I, output O);\nendmodule\n",
             "in a\nBOX: a > y\nout y"},
        Case{"CellParametersStayInTheType",
             "module top(input a, output y);\n  BOX #(.INIT(2'b01)) b(.I(a), .O(y));\nendmodule\n"
             "module BOX(I, O); input I; output O; endmodule\n",
             "in a\nBOX: a > y\nout y"},
        Case{"AnImplicitWireNamedAsAPortBitGetsASuffix",
             "module top(input [1:0] a, output y);\n  NAND2 u(.A(a[0]), .B(a[1]), .Y(\\a[0] ));\n"
             "  NAND2 v(.A(\\a[0] ), .B(a[1]), .Y(y));\nendmodule\n",
             "in a[1] a[0]\nNAND2: a[0] a[1] > a[0]_1\nNAND2: a[0]_1 a[1] > y\nout y"},
        Case{"HierarchyIsFlattenedWithPathNames",
             "module top(input a, b, output y);\n  half h1(.x(a), .q(b), .s(t));\n"
             "  half h2(.x(t), .q(b), .s(y));\nendmodule\n"
             "module half(input x, q, output s);\n  wire n;\n  NAND2 g1(.A(x), .B(q), .Y(n));\n"
             "  inner i(.i(n), .o(s));\nendmodule\n"
             "module inner(input i, output o);\n  NAND2 g(.A(i), .B(i), .Y(o));\nendmodule\n",
             "in a b\nNAND2: a b > h1/n\nNAND2: h1/n h1/n > t\nNAND2: t b > h2/n\n"
             "NAND2: h2/n h2/n > y\nout y"},
        Case{"EmptyLine", "", "error : no module: not a Verilog netlist"},
        Case{"Behavioural", "module top(input a, output reg y);\n  always @(*) y = a;\nendmodule\n",
             std::string("error 1: ") + behavioural},
        Case{"BehaviouralAlways",
             "module top(input a, output y);\n\n  always @(*) y = a;\nendmodule\n",
             std::string("error 3: ") + behavioural},
        Case{"OperatorInAssign",
             "module top(input a, b, output y);\n  assign y = a & b;\nendmodule\n",
             std::string("error 2: ") + behavioural},
        Case{"Generate", "module top(input a, output y);\ngenerate\nendgenerate\nendmodule\n",
             std::string("error 2: ") + behavioural},
        Case{"UnknownCell",
             "module top(input a, output y);\n  NAND2X1 u(.A(a), .B(a), .Y(y));\nendmodule\n",
             "error 2: cell NAND2X1 is unknown: give its library with --liberty FILE"},
        Case{"UnknownPin",
             "module top(input a, output y);\n  NAND2 u(.A(a), .Z(a), .Y(y));\nendmodule\n",
             "error 2: cell NAND2 has no pin Z: give its library with --liberty FILE"},
        Case{"InputNotConnected",
             "module top(input a, output y);\n  NAND2 u(.A(a), .Y(y));\nendmodule\n",
             "error 2: input pin B of 'u' (NAND2) is not connected"},
        Case{"PinTwice",
             "module top(input a, output y);\n  NAND2 u(.A(a), .A(a), .Y(y));\nendmodule\n",
             "error 2: a pin of 'u' is connected twice"},
        Case{
            "WidthMismatch",
            "module top(input [1:0] a, output y);\n  NAND2 u(.A(a), .B(a[0]), .Y(y));\nendmodule\n",
            "error 2: pin A of 'u' has 1 bit(s) but is connected to 2"},
        Case{"UndefinedBit",
             "module top(input a, output y);\n  NAND2 u(.A(a), .B(1'bx), .Y(y));\nendmodule\n",
             "error 2: an undefined bit (x or z) drives pin B of 'u'"},
        Case{"BitOutOfRange",
             "module top(input [1:0] a, output y);\n  NAND2 u(.A(a[2]), .B(a[0]), .Y(y));\n"
             "endmodule\n",
             "error 2: 'a' has no bit 2"},
        Case{"NegativeBounds",
             "module top(input [-1:-2] a, output y);\n  NAND2 u(.A(a[-1]), .B(a[-2]), .Y(y));\n"
             "endmodule\n",
             "in a[-1] a[-2]\nNAND2: a[-1] a[-2] > y\nout y"},
        Case{"BoundBeyond32Bits",
             "module top(input [2147483648:2147483648] a, output y);\n  NAND2 u(a, a, y);\n"
             "endmodule\n",
             "error 1: the number '2147483648' is out of range"},
        Case{"SeveralTops",
             "module one(input a, output y); NAND2 u(a, a, y); endmodule\n"
             "module two(input a, output y); NAND2 u(a, a, y); endmodule\n",
             "error : several top modules: one, two; choose one with --top NAME"},
        Case{"ModuleInstantiatesItself",
             "module top(input a, output y); loop l(a, y); endmodule\n"
             "module loop(input a, output y); loop l(a, y); endmodule\n",
             "error 2: module 'loop' instantiates itself (instance 'l' in module 'loop')"},
        Case{"ModuleTwice",
             "module top(input a, output y); endmodule\nmodule top(input a, output y); endmodule\n",
             "error 2: module 'top' is defined twice (first on line 1)"},
        Case{"InoutTop", "module top(inout a); endmodule\n",
             "error 1: inout port 'a' of the top module: a port must be an input or an output"},
        Case{"MissingEndmodule", "module top(input a, output y);\n  NAND2 u(a, a, y);\n",
             "error 1: module 'top' is not closed ('endmodule' is missing)"},
        Case{"PortWithoutDirection", "module top(a, y);\n  input a;\nendmodule\n",
             "error 1: port 'y' of module 'top' has no direction"},
        Case{"UnterminatedComment", "module top(); /* forever\n",
             "error 1: the comment never ends ('*/' is missing)"},
        // Tokens are read ahead of the parser: what cannot be read counts only once reached.
        Case{"ErrorBeforeAnUnterminatedComment",
             "module top(input a, output y);\n  NAND2 u(a a, y);\n/* forever\n",
             "error 2: expected ',' or ')', found 'a'"},
        Case{"LineAfterManyTokens",
             "module top(input a, output y);\n" + std::string(300, ';') +
                 "\n\n  NAND2 u(a, a, y);\n  NAND2 v(a, a, y);\nendmodule\n",
             "error 5: signal 'y' is already defined on line 4"},
        Case{"InstanceArray",
             "module top(input a, output y);\n  NAND2 u[1:0] (a, a, y);\nendmodule\n",
             "error 2: arrays of instances are not supported"},
        Case{"UnsupportedPrimitive",
             "module top(input a, e, output y);\n  bufif1 (y, a, e);\nendmodule\n",
             "error 2: the primitive 'bufif1' is not supported"},
        Case{"DoubleDriver",
             "module top(input a, output y);\n  NAND2 u(a, a, y);\n  assign y = a;\nendmodule\n",
             "error 2: signal 'y' is already defined on line 3"}),
    testing::caseName);

// Covers a flip-flop, a latch and a three-state buffer, the cells whose behaviour needs more than
// one function per output. Everything a later step learns about them has to be in the type's text.
TEST(VerilogTest, LibertyCellsKeepTheirDescriptionInTheType) {
    const Network network =
        readText("module top(input c, d, r, g, output q, qn, l, t);\n"
                 "  DFFR f(.CLK(c), .D(d), .R(r), .Q(q), .QN(qn));\n  LAT x(.D(d), .G(g), .Q(l));\n"
                 "  TBUF b(.A(d), .EN(g), .Y(t));\nendmodule\n",
                 {{smallLibrary}, {}, {}, {}});
    // Stops the test on a wrong count, since the checks below index gates 0 to 2 without looking
    // again.
    ASSERT_EQ(network.gateCount(), 3u);
    // The name comes first, then pins with inputs before the semicolon and outputs after it, then
    // key=value entries separated by spaces. The order of the pins is the order of the gate's
    // nets. f.Q=IQ ties the output pin to the state variable that ff=IQ,IQN introduces.
    EXPECT_EQ(network.typeName(network.gateType(0)),
              "DFFR pins=CLK,D,R;Q,QN ff=IQ,IQN ff.next_state=D ff.clocked_on=CLK ff.clear=!R "
              "f.Q=IQ f.QN=IQN");
    EXPECT_TRUE(network.isSequential(0));
    EXPECT_EQ(network.typeName(network.gateType(1)),
              "LAT pins=D,G;Q latch=IQ,IQN latch.data_in=D latch.enable=G f.Q=IQ");
    // Y has two entries: its function, A, and under z.Y the condition !EN in which it is not
    // driven.
    EXPECT_EQ(network.typeName(network.gateType(2)), "TBUF pins=A,EN;Y f.Y=A z.Y=!EN");
    // The reader writes these strings and parseCellType takes them apart, so a change to the
    // format has to be made on both sides.
    for (GateId g = 0; g < 3; ++g)
        EXPECT_NO_THROW(parseCellType(network.typeName(network.gateType(g))));
}

TEST(VerilogTest, CellsComeFromTheLibraryFirstThenModulesThenTheCellsFile) {
    quendral::testing::TemporaryFolder folder;
    // NAND2 and INV have bodies here, a nand and a not, yet the expected types remain NAND2 and
    // INV: modules of a cells file are used as cells and are not flattened. The specify block and
    // the primitive with its table are there to be read past without an error.
    const auto cells = folder.write("cells.v", "`celldefine\nmodule NAND2 (A, B, Y);\n"
                                               "input A, B; output Y;\n  nand (Y, A, B);\n"
                                               "specify (A => Y) = 1; endspecify\nendmodule\n"
                                               "primitive p (o, i); output o; input i;\n"
                                               "table 0 : 1; 1 : 0; endtable endprimitive\n"
                                               "module INV (A, Y); input A; output Y; "
                                               "not (Y, A); endmodule\n");
    const std::string text = "module top(input a, output y, z);\n  NAND2 u(.A(a), .B(a), .Y(y));\n"
                             "  INV i(.A(a), .Y(z));\nendmodule\n";
    // Ends each type with a semicolon, but a Liberty type also has one between its input and
    // output pins. "NAND2 pins=A,B;Y f.Y=!(A&B);INV;" is therefore two gates, not three.
    const auto types = [](const Network &network) {
        std::string result;
        for (GateId g = 0; g < network.gateCount(); ++g)
            result += std::string(network.typeName(network.gateType(g))) + ";";
        return result;
    };
    // NAND2 is in both the library and the cells file, and the description after its name shows
    // that the library's was taken. INV is found in the cells file, so its type is the bare name.
    EXPECT_EQ(types(readText(text, {{smallLibrary}, {cells.string()}, {}, {}})),
              "NAND2 pins=A,B;Y f.Y=!(A&B);INV;");
    // Without the library the same NAND2 falls back to the cells file and loses its description.
    EXPECT_EQ(types(readText(text, {{}, {cells.string()}, {}, {}})), "NAND2;INV;");
    // INV is now a module of the netlist as well as of the cells file. That is accepted, unlike
    // two modules of one name within the netlist, which ModuleTwice expects to be refused. Having
    // ports alone, the netlist's INV is a cell too.
    EXPECT_EQ(types(readText(text + "module INV(input A, output Y); endmodule\n",
                             {{}, {cells.string()}, {}, {}})),
              "NAND2;INV;");
}

TEST(VerilogTest, TopCanBeChosen) {
    // Neither module instantiates the other, so both could be the top and a choice is needed.
    // Their ports have different names so that the summary tells which one was converted.
    const std::string text = "module one(input a, output y); NAND2 u(a, a, y); endmodule\n"
                             "module two(input b, output z); NAND2 u(b, b, z); endmodule\n";
    EXPECT_EQ(summary(text, {{}, {}, "two", {}}), "in b\nNAND2: b b > z\nout z");
    // A name that matches no module is refused rather than replaced by another top, and the error
    // belongs to no line of the text.
    EXPECT_EQ(summary(text, {{}, {}, "three", {}}), "error : no module 'three' (--top)");
}

TEST(VerilogTest, TenThousandLevelsOfHierarchyNeedNoRecursion) {
    const int depth = 10'000;
    std::string text = "module m0(input a, output y); m1 u(.a(a), .y(y)); endmodule\n";
    // Makes m1 to m9999, each instantiating the next, between m0 above and m10000 below. Each
    // level is a module of its own, so nothing instantiates itself, and m0 is the one module
    // without a parent, which makes it the top without an option.
    for (int level = 1; level < depth; ++level)
        text += "module m" + std::to_string(level) + "(input a, output y); m" +
                std::to_string(level + 1) + " u(.a(a), .y(y)); endmodule\n";
    // The leaf holds a primitive, so this text converts without a library.
    text += "module m" + std::to_string(depth) + "(input a, output y); not (y, a); endmodule\n";
    const Network network = readText(text);
    // The 10,000 levels add neither buffers nor path names: each port is joined to the net its
    // parent connects, so the one gate sits directly between the top's a and y.
    ASSERT_EQ(network.gateCount(), 1u);
    EXPECT_EQ(network.name(network.gateInputs(0)[0]), "a");
    EXPECT_EQ(network.name(network.gateOutputs(0)[0]), "y");
}

TEST(VerilogTest, WideConnectionsAndParametersKeepTheirPlaceAmongManyInstances) {
    // Enough instances that the module's read items are given back in several steps while it
    // is flattened; every third connects a concatenation, every third has parameters, and the
    // rest are instances of the same cell without them.
    const int count = 30'000;
    std::string text = "module top(input [" + std::to_string(count - 1) + ":0] a, output y);\n";
    // Wraps round at the end of the bus, so offsets near the last instance stay in range: for i =
    // 29,999, bit(i + 5) is a[4]. The checks below use the same function, so text and expectation
    // wrap alike.
    const auto bit = [&](int i) { return "a[" + std::to_string(i % count) + "]"; };
    for (int i = 0; i < count; ++i) {
        const std::string out = "w" + std::to_string(i);
        // The first three instances are m0 with D = {a[0], a[1]}, S = a[2]; b1 with P = 1, I =
        // a[1], J = a[4]; and c2 with a[2] and a[7] connected by order. The offsets differ by
        // kind, so connections taken from a neighbouring instance would show up as wrong nets. The
        // outputs w0, w1 and so on are never declared and become implicit wires.
        if (i % 3 == 0)
            text += "  MUX2V m" + std::to_string(i) + "(.D({" + bit(i) + ", " + bit(i + 1) +
                    "}), .S(" + bit(i + 2) + "), .Y(" + out + "));\n";
        else if (i % 3 == 1)
            text += "  BOX #(.P(" + std::to_string(i) + ")) b" + std::to_string(i) + "(.I(" +
                    bit(i) + "), .J(" + bit(i + 3) + "), .O(" + out + "));\n";
        else
            text += "  BOX c" + std::to_string(i) + "(" + bit(i) + ", " + bit(i + 5) + ", " + out +
                    ");\n";
    }
    // BOX is defined after its uses and has nothing but ports, so it is a cell and each instance
    // remains one gate.
    text += "  NAND2 last(.A(w0), .B(w1), .Y(y));\nendmodule\n"
            "module BOX(input I, J, output O);\nendmodule\n";
    const Network network = readText(text, {{smallLibrary}, {}, {}, {}});
    // One gate per instance plus the final NAND2, which gives the output y its driver. The loop
    // below relies on this count for its indices.
    ASSERT_EQ(network.gateCount(), static_cast<std::size_t>(count) + 1);
    // Puts a space after each name, the last one included, which is why the expected strings below
    // end in a space as well.
    const auto names = [&](std::span<const NetId> nets) {
        std::string result;
        for (const NetId net : nets)
            result += std::string(network.name(net)) + " ";
        return result;
    };
    for (int i = 0; i < count; ++i) {
        const std::string out = "w" + std::to_string(i) + " ";
        // A library cell's type is its name and description; a module's, its name and the
        // instance's parameters.
        std::string type = "BOX", inputs = bit(i) + " " + bit(i + 5) + " ";
        if (i % 3 == 0) {
            type = "MUX2V ";
            inputs = bit(i) + " " + bit(i + 1) + " " + bit(i + 2) + " ";
        } else if (i % 3 == 1) {
            type = "BOX P=" + std::to_string(i);
            inputs = bit(i) + " " + bit(i + 3) + " ";
        }
        // Gate i is instance i because gates keep the order of the source and this text has no
        // constants, whose gates would shift the numbering.
        const auto g = static_cast<GateId>(i);
        const std::string_view written = network.typeName(network.gateType(g));
        // A MUX2V is matched by its name and the space after it, as its library description
        // follows. A BOX must match in full: b1 has to be "BOX P=1" and c2 plain "BOX", so a
        // parameter that slipped to the next instance is caught. ASSERT ends the loop at the first
        // mismatch instead of reporting thousands.
        ASSERT_TRUE(i % 3 == 0 ? written.starts_with(type) : written == type)
            << "gate " << i << ": " << written;
        ASSERT_EQ(names(network.gateInputs(g)), inputs) << "gate " << i;
        ASSERT_EQ(names(network.gateOutputs(g)), out) << "gate " << i;
    }
}

TEST(VerilogTest, AMillionBitBusConverts) {
    // Swaps the two halves of the bus, so a bit's index differs between input and output and a
    // conversion that ignored the part selects would be noticed.
    const std::string text = "module top(input [999999:0] a, output [999999:0] y);\n"
                             "  assign y = {a[499999:0], a[999999:500000]};\nendmodule\n";
    const Network network = readText(text);
    // Both sides are ports of the top, so each bit needs a BUF of its own and none can be merged
    // away.
    ASSERT_EQ(network.gateCount(), 1'000'000u);
    // Bits are paired from the left: y[999999] takes a[499999] in gate 0, and from gate 500,000 on
    // the other half follows, beginning with a[999999] to y[499999].
    EXPECT_EQ(network.name(network.gateInputs(0)[0]), "a[499999]");
    EXPECT_EQ(network.name(network.gateOutputs(0)[0]), "y[999999]");
}

} // namespace
} // namespace quendral::convert
