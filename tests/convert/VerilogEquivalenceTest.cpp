// The repository's ISCAS and EPFL circuits mapped to the osu018 cells of Debian's qflow by ABC
// (and by Yosys, flat and hierarchical), read back by the Verilog reader and proved equivalent
// to their source by ABC's `cec`. The converted network goes to ABC as BLIF, each library gate
// as the truth table its type text's functions give. Skipped where ABC, Yosys or qflow is not
// installed. The large EPFL circuits (minutes each) run when QUENDRAL_ALL_CIRCUITS is set.
#include "ConvertSupport.h"
#include <quendral/convert/CellType.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/wait.h>

namespace quendral::convert {
namespace {

using quendral::testing::TemporaryFolder;

// One library for both directions: ABC and Yosys map to these cells and the Verilog reader takes
// their pins and functions from it, so the two sides cannot disagree about a cell.
const std::string osu018 = "/usr/share/qflow/tech/osu018/osu018_stdcells.lib";

// The shell's own lookup decides, so a tool counts as installed when the commands below would find
// it too.
bool installed(const std::string &tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

/// Runs a command line in `folder`; its output, kept in `folder`/log.txt.
std::string runIn(const TemporaryFolder &folder, const std::string &commandLine) {
    // The folder is entered first, so relative file names in the command and log.txt itself lie
    // there. Each run overwrites the log of the one before.
    const std::string line =
        "cd '" + folder.path().string() + "' && " + commandLine + " >log.txt 2>&1";
    const int status = std::system(line.c_str());
    std::string log = quendral::testing::readFile(folder.path() / "log.txt");
    // The mark is how callers learn of a failure, by searching the returned text for "(failed)".
    // It stands behind the log, so a failed assertion can still show what the tool said.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        log += "\n(failed)";
    return log;
}

/// The value of a gate's output `output` for the input values `inputs`.
bool gateValue(std::string_view type, const std::optional<CellType> &cell, std::size_t output,
               const std::vector<bool> &inputs) {
    // A library cell is evaluated by its own functions. The input values take the first places of
    // the variables, and variables beyond the inputs are set to false.
    if (cell) {
        std::vector<bool> values = inputs;
        values.resize(cell->variables().size(), false);
        const std::vector<char> bytes(values.begin(), values.end());
        // A vector of bool packs its elements into bits and has no array of bool to point to, so
        // the values are copied into a real one. The extra element is not passed on.
        const std::unique_ptr<bool[]> flags(new bool[bytes.size() + 1]);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            flags[i] = bytes[i] != 0;
        return cell->functions.at(output).evaluate({flags.get(), bytes.size()});
    }
    // For the plain gates the number of true inputs is enough. The inverted type is made by
    // comparing with "is it the inverted one": for inputs 1 and 0, ones is 1 and all is 2, so AND
    // gives false and NAND gives true.
    const auto ones = std::count(inputs.begin(), inputs.end(), true);
    const auto all = static_cast<long>(inputs.size());
    // Constants come first, as they have no inputs and the next case reads inputs[0].
    if (type == "CONST0" || type == "CONST1")
        return type == "CONST1";
    if (type == "BUF" || type == "NOT")
        return inputs[0] != (type == "NOT");
    if (type == "AND" || type == "NAND")
        return (ones == all) != (type == "NAND");
    if (type == "OR" || type == "NOR")
        return (ones > 0) != (type == "NOR");
    // Parity: with three inputs, 1 1 1 gives true and 1 1 0 gives false for XOR.
    if (type == "XOR" || type == "XNOR")
        return (ones % 2 == 1) != (type == "XNOR");
    // An unknown type stops the test. A guessed value would give a wrong truth table and look like
    // a fault of the reader.
    throw std::runtime_error("no function for the type '" + std::string(type) + "'");
}

/// The network as BLIF, every gate output a `.names` of its truth table.
void writeBlif(const Network &network, std::ostream &out) {
    out << ".model converted\n.inputs";
    for (const NetId net : network.inputs())
        out << ' ' << network.name(net);
    out << "\n.outputs";
    for (const NetId net : network.outputs())
        out << ' ' << network.name(net);
    out << '\n';
    for (GateId g = 0; g < network.gateCount(); ++g) {
        const std::string_view type = network.typeName(network.gateType(g));
        std::optional<CellType> cell;
        // The text " pins=" tells a library cell's type from a plain gate name such as AND. For
        // plain gates the cell stays empty and gateValue goes by the name.
        if (type.find(" pins=") != std::string_view::npos)
            cell = parseCellType(type);
        const auto inputs = network.gateInputs(g);
        const auto outputs = network.gateOutputs(g);
        // A `.names` has one output, so a gate with several, such as a full adder, becomes one
        // table per output over the same inputs.
        for (std::size_t o = 0; o < outputs.size(); ++o) {
            out << ".names";
            for (const NetId net : inputs)
                out << ' ' << network.name(net);
            out << ' ' << network.name(outputs[o]) << '\n';
            // One row for each combination of inputs, 2 to the power of their number. The table
            // doubles with every input, and the shift needs fewer than 32 of them. Without inputs
            // there is exactly one row.
            for (std::uint32_t row = 0; row < (1u << inputs.size()); ++row) {
                std::vector<bool> values(inputs.size());
                // Bit i of the row number is the value of input i. Row 2 of a two-input gate means
                // 0 for the first and 1 for the second, written "01 1".
                for (std::size_t i = 0; i < inputs.size(); ++i)
                    values[i] = ((row >> i) & 1) != 0;
                // Just the rows that give 1 are written, since BLIF takes the others as 0. An
                // output that is 0 for every row keeps a `.names` with no rows, which is the
                // constant 0.
                if (!gateValue(type, cell, o, values))
                    continue;
                for (const bool value : values)
                    out << (value ? '1' : '0');
                // The space separates inputs from output. A constant 1 has no input part, so its
                // row is the single digit.
                out << (inputs.empty() ? "1\n" : " 1\n");
            }
        }
    }
    out << ".end\n";
}

/// Reads `mapped` with the osu018 library, writes it as BLIF and has ABC compare it with
/// `source`; ABC's log when they differ, else empty.
std::string provedEquivalent(const TemporaryFolder &folder, const std::string &mapped,
                             const std::string &source) {
    std::ifstream in(folder.path() / mapped, std::ios::binary);
    VerilogOptions options;
    // The netlist names cells without saying what they do or which pins drive, so the reader needs
    // the library.
    options.liberty.push_back(osu018);
    const Network network = readNetwork(in, Format::Verilog, {}, options);
    std::ofstream blif(folder.path() / "converted.blif");
    writeBlif(network, blif);
    // ABC runs as another process and reads this file next. Closing it writes out what is still
    // buffered.
    blif.close();
    // ABC starts inside the folder, so a relative source such as source.blif is looked up there.
    const std::string log = runIn(folder, "berkeley-abc -c 'cec " + source + " converted.blif'");
    // Success needs ABC's own statement of equivalence. A crash, an unreadable file or an
    // undecided comparison lacks it and returns the log, which the test then prints against the
    // expected empty string.
    return log.find("Networks are equivalent") != std::string::npos ? std::string() : log;
}

// Expects `why` to be empty on entry, since the result is read from it. When several tools are
// missing, the last one checked is named.
bool toolsMissing(std::string &why) {
    for (const std::string tool : {"berkeley-abc", "yosys"})
        if (!installed(tool))
            why = tool + " is not installed";
    if (!std::filesystem::exists(osu018))
        why = "qflow (the osu018 library) is not installed";
    return !why.empty();
}

class AbcMappedTest : public ::testing::TestWithParam<std::string> {};

TEST_P(AbcMappedTest, IsEquivalentToItsSource) {
    std::string why;
    if (toolsMissing(why))
        GTEST_SKIP() << why;
    const std::string source = std::string(QUENDRAL_CIRCUITS_DIR) + "/" + GetParam();
    TemporaryFolder folder;
    // Strash turns the circuit into the and-inverter graph that map works on, and map covers it
    // with cells of the library read just before. The mark is searched for here because the log of
    // a successful run need not be empty.
    ASSERT_EQ(runIn(folder, "berkeley-abc -c 'read " + source + "; read_lib -w " + osu018 +
                                "; strash; map; write_verilog mapped.v'")
                  .find("(failed)"),
              std::string::npos);
    EXPECT_EQ(provedEquivalent(folder, "mapped.v", source), "");
}

// Paths below the circuits folder. The list is built when the tests are registered, so each
// circuit becomes a test of its own that can be chosen by name.
std::vector<std::string> circuits() {
    std::vector<std::string> names;
    for (const auto *name : {"c17", "c432", "c499", "c880", "c1355", "c1908", "c2670", "c3540",
                             "c5315", "c6288", "c7552"})
        names.push_back(std::string("iscas85/") + name + ".bench");
    for (const auto *name : {"adder", "bar", "cavlc", "ctrl", "dec", "i2c", "int2float", "priority",
                             "router", "max", "arbiter", "voter", "sin", "square"})
        names.push_back(std::string("epfl/") + name + ".aig");
    // Being set is enough, even to an empty value. It is looked at during registration, so it has
    // to be set before the program starts.
    if (std::getenv("QUENDRAL_ALL_CIRCUITS") != nullptr)
        for (const auto *name : {"mem_ctrl", "multiplier", "sqrt", "log2", "div", "hyp"})
            names.push_back(std::string("epfl/") + name + ".aig");
    return names;
}

INSTANTIATE_TEST_SUITE_P(Circuits, AbcMappedTest, ::testing::ValuesIn(circuits()),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                             // GoogleTest accepts letters, digits and underscores here, so folder
                             // and extension are cut off: "iscas85/c17.bench" becomes "c17". Two
                             // circuits of the same base name in different folders would clash.
                             std::string name = info.param.substr(info.param.find('/') + 1);
                             return name.substr(0, name.find('.'));
                         });

TEST(YosysMappedTest, FlatAndHierarchicalNetlistsAreEquivalentToTheirSource) {
    std::string why;
    if (toolsMissing(why))
        GTEST_SKIP() << why;
    TemporaryFolder folder;
    // A four-bit adder in three levels of modules. It connects half by port names and full by
    // position, and full uses half before half is defined, so the hierarchical netlist gives the
    // reader several instances of one module to expand.
    folder.write(
        "design.v",
        "module full(input a, b, c, output s, co);\n"
        "  half h1(.a(a), .b(b), .s(t), .c(c1));\n  half h2(.a(t), .b(c), .s(s), .c(c2));\n"
        "  assign co = c1 | c2;\nendmodule\n"
        "module half(input a, b, output s, c);\n  assign s = a ^ b;\n  assign c = a & b;\n"
        "endmodule\n"
        "module top(input [3:0] x, y, input ci, output [3:0] sum, output co);\n"
        "  wire [4:0] carry;\n  assign carry[0] = ci;\n"
        "  full f0(x[0], y[0], carry[0], sum[0], carry[1]);\n"
        "  full f1(x[1], y[1], carry[1], sum[1], carry[2]);\n"
        "  full f2(x[2], y[2], carry[2], sum[2], carry[3]);\n"
        "  full f3(x[3], y[3], carry[3], sum[3], carry[4]);\n"
        "  assign co = carry[4];\nendmodule\n");
    // The common end of both mapping runs. It ends in a space because the name of the output file
    // is appended to it.
    const std::string map = "; abc -liberty " + osu018 + "; opt_clean; write_verilog -noattr ";
    // Three runs in one Yosys process, with a reset between them so that nothing carries over: the
    // unmapped reference source.blif, the flattened flat.v, and hier.v, which is synthesised
    // without -flatten.
    ASSERT_EQ(runIn(folder, "yosys -q -p 'read_verilog design.v; synth -flatten -top top; "
                            "write_blif -impltf source.blif; design -reset; read_verilog "
                            "design.v; read_liberty -lib " +
                                osu018 + "; synth -flatten -top top" + map +
                                "flat.v; design -reset; read_verilog design.v; read_liberty "
                                "-lib " +
                                osu018 + "; synth -top top" + map + "hier.v'")
                  .find("(failed)"),
              std::string::npos);
    // Makes sure a submodule survived. Had Yosys dissolved the hierarchy, the last check would
    // prove a flat netlist a second time and say nothing about instances of modules.
    EXPECT_NE(quendral::testing::readFile(folder.path() / "hier.v").find("module half"),
              std::string::npos);
    // Both proofs use the same folder and reuse converted.blif and log.txt, which works because
    // each is finished before the next begins.
    EXPECT_EQ(provedEquivalent(folder, "flat.v", "source.blif"), "");
    EXPECT_EQ(provedEquivalent(folder, "hier.v", "source.blif"), "");
}

} // namespace
} // namespace quendral::convert
