// The simulator against independent ones: Icarus Verilog on ABC's Verilog of real circuits,
// ABC's mapping to Liberty cells, Yosys `eval`, and the AIGER, BLIF, bench and Yosys JSON forms of
// one circuit, which must agree.
#include "SimSupport.h"
#include "TestSupport.h"

#include <quendral/convert/Conversion.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace quendral::sim {
namespace {

namespace fs = std::filesystem;
const fs::path circuits = QUENDRAL_CIRCUITS_DIR;
const fs::path fixtures = fs::path(QUENDRAL_SOURCE_DIR) / "tests" / "data" / "sim";

// The shell's `command -v` succeeds only for something it can run, and a status of 0 means
// success. The name is pasted into the command line, so it must be a plain word.
bool have(const std::string &program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

/// Random 0/1 vectors, one string of input values per vector.
std::vector<std::string> randomVectors(std::size_t inputs, std::size_t count, unsigned seed) {
    // A fixed seed gives the same vectors on each run. Character i of a vector is the value of
    // input i, the order that simulate() and testBench() both rely on.
    std::mt19937 random(seed);
    std::vector<std::string> vectors(count, std::string(inputs, '0'));
    for (std::string &vector : vectors)
        for (char &value : vector)
            value = random() & 1 ? '1' : '0';
    return vectors;
}

/// The outputs' values for each vector, as the simulator gives them.
std::vector<std::string> simulate(testing::Simulated &sim,
                                  const std::vector<std::string> &vectors) {
    // Only update() is called, never clock(), so the vectors are independent of each other and may
    // share a pass. Each vector needs at least as many characters as the circuit has inputs. The
    // lines come back in the order of the vectors.
    std::vector<std::string> lines;
    for (std::size_t first = 0; first < vectors.size(); first += 64) {
        // The last pass may be short: 300 vectors make four passes of 64 and one of 44. Without
        // this bound, the loops below would read past the end of `vectors`.
        const auto lanes = static_cast<unsigned>(std::min<std::size_t>(64, vectors.size() - first));
        for (std::uint32_t i = 0; i < sim.circuit.inputCount(); ++i) {
            Word word = Word::known(0);
            for (unsigned v = 0; v < lanes; ++v)
                word.set(v, vectors[first + v][i] == '1' ? Logic::One : Logic::Zero);
            sim.simulator.setInput(InputIndex{i}, word);
        }
        sim.simulator.update();
        for (unsigned v = 0; v < lanes; ++v) {
            // One character per output, the first output on the left, matching what the test bench
            // prints.
            std::string line;
            for (std::uint32_t o = 0; o < sim.circuit.outputCount(); ++o)
                line += logicChar(sim.simulator.output(OutputIndex{o}).at(v));
            lines.push_back(line);
        }
    }
    return lines;
}

/// A test bench that applies `vectors` to ABC's module of `inputs` inputs and `outputs`
/// outputs, connected by position, and prints the outputs, the first on the left.
std::string testBench(const std::string &module, std::size_t inputs, std::size_t outputs,
                      std::size_t vectors) {
    // Needs at least one input, output and vector, since each count less one is written as an
    // unsigned index bound.
    std::ostringstream tb;
    tb << "module tb;\nreg [" << inputs - 1 << ":0] mem [0:" << vectors - 1 << "];\nreg ["
       << inputs - 1 << ":0] v;\nwire [" << outputs - 1 << ":0] o;\n"
       << module << " dut(";
    // $readmemb puts the leftmost character of a line in the highest bit, so the first input is
    // v[inputs-1]. With five inputs, input 0 connects to v[4] and input 4 to v[0]. The outputs are
    // reversed in the same way, because %b prints the highest bit first.
    for (std::size_t i = 0; i < inputs; ++i)
        tb << "v[" << inputs - 1 - i << "], ";
    for (std::size_t o = 0; o < outputs; ++o)
        tb << "o[" << outputs - 1 - o << "]" << (o + 1 < outputs ? ", " : "");
    // The delay `#1` lets the module's outputs settle on the new vector before they are printed.
    tb << ");\ninteger k;\ninitial begin\n$readmemb(\"vectors.txt\", mem);\n"
       << "for (k = 0; k < " << vectors << "; k = k + 1) begin v = mem[k]; #1 $display(\"%b\", o); "
       << "end\n$finish;\nend\nendmodule\n";
    return tb.str();
}

// Keeps only lines made up wholly of 0, 1, x and z, so that other text printed by the simulator is
// not taken for a result. A file that cannot be opened gives an empty list, which the caller's
// check on the count catches.
std::vector<std::string> linesOf(const fs::path &file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line.find_first_not_of("01xz") == std::string::npos)
            lines.push_back(line);
    return lines;
}

class AgainstIcarus : public ::testing::TestWithParam<const char *> {};

TEST_P(AgainstIcarus, OutputsAgreeOnRandomVectors) {
    // A machine without these tools skips the test and does not fail it.
    if (!have("berkeley-abc") || !have("iverilog") || !have("vvp"))
        GTEST_SKIP() << "needs berkeley-abc and iverilog";
    const quendral::testing::TemporaryFolder folder;
    const fs::path source = circuits / GetParam();
    auto sim = testing::fromFile(source.string());
    const std::size_t inputs = sim->circuit.inputCount(), outputs = sim->circuit.outputCount();
    const auto vectors = randomVectors(inputs, 300, 11);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before any tool reads it.
    std::ofstream(folder.path() / "vectors.txt") << [&] {
        std::string text;
        for (const std::string &vector : vectors)
            text += vector + "\n";
        return text;
    }();
    const fs::path verilog = folder.path() / "dut.v";
    // ABC names the module after the file; a plain name keeps it a plain identifier.
    fs::copy_file(source, folder.path() / ("dut" + source.extension().string()));
    // The command changes to the temporary folder first, so the plain file names resolve there.
    // The copy keeps the source's extension, from which ABC picks its reader.
    const std::string abc = "cd '" + folder.path().string() + "' && berkeley-abc -q 'read dut" +
                            source.extension().string() + "; write_verilog dut.v' >/dev/null";
    ASSERT_EQ(std::system(abc.c_str()), 0);
    std::ofstream(folder.path() / "tb.v") << testBench("dut", inputs, outputs, vectors.size());
    // Run inside the folder because the test bench opens vectors.txt by its bare name. The steps
    // are joined by `&&`, so a failed compilation makes the whole command fail. `-n` keeps vvp
    // from waiting at an interactive prompt.
    const std::string icarus = "cd '" + folder.path().string() +
                               "' && iverilog -o tb.vvp tb.v dut.v && vvp -n tb.vvp > out.txt";
    ASSERT_EQ(std::system(icarus.c_str()), 0);
    const auto expected = linesOf(folder.path() / "out.txt");
    const auto actual = simulate(*sim, vectors);
    // Must come before the loop, which indexes `expected` by vector number; a run cut short or a
    // dropped line ends the test here.
    ASSERT_EQ(expected.size(), vectors.size());
    for (std::size_t v = 0; v < vectors.size(); ++v)
        ASSERT_EQ(actual[v], expected[v]) << GetParam() << " vector " << v << ": " << vectors[v];
}

INSTANTIATE_TEST_SUITE_P(Circuits, AgainstIcarus,
                         ::testing::Values("iscas85/c17.bench", "iscas85/c432.bench",
                                           "iscas85/c1908.bench", "iscas85/c6288.bench",
                                           "iscas85/c7552.bench", "epfl/int2float.aig",
                                           "epfl/priority.aig", "epfl/router.aig",
                                           "epfl/cavlc.aig"),
                         [](const auto &info) {
                             // The stem alone names the test, so `iscas85/c17.bench` becomes
                             // `c17`. Two circuits with the same stem in different folders would
                             // clash.
                             std::string name = fs::path(info.param).stem().string();
                             return name;
                         });

const std::string osu018 = "/usr/share/qflow/tech/osu018/osu018_stdcells.lib";

class AgainstMappedCells : public ::testing::TestWithParam<const char *> {};

/// ABC maps a circuit to the osu018 cells (full and half adders among them, one gate with two
/// outputs each); the cells, run from the functions their Liberty library gives, compute what
/// the circuit does.
TEST_P(AgainstMappedCells, CellsComputeWhatTheCircuitDoes) {
    // The library is looked for at a fixed system path, and the test is skipped where it is
    // absent.
    if (!have("berkeley-abc") || !fs::exists(osu018))
        GTEST_SKIP() << "needs berkeley-abc and qflow's osu018 library";
    const quendral::testing::TemporaryFolder folder;
    const fs::path source = circuits / GetParam();
    auto sim = testing::fromFile(source.string());
    fs::copy_file(source, folder.path() / ("dut" + source.extension().string()));
    const std::string abc = "cd '" + folder.path().string() + "' && berkeley-abc -q 'read dut" +
                            source.extension().string() + "; read_lib -w " + osu018 +
                            "; strash; map; write_verilog mapped.v' >/dev/null 2>&1";
    ASSERT_EQ(std::system(abc.c_str()), 0);
    const std::string mappedName = (folder.path() / "mapped.v").string();
    std::ifstream mappedText(mappedName, std::ios::binary);
    convert::ConversionOptions options;
    // The same library that ABC maps to is given to the reader, so the cells' functions come from
    // the file the mapping was based on.
    options.verilog.liberty.push_back(osu018);
    testing::Simulated mapped(
        convert::convertedDocument(convert::convertNetlist(mappedText, mappedName, options)));
    EXPECT_TRUE(mapped.circuit.unknownTypes().empty());
    // The vectors are applied by position, so the input counts must agree. A different number of
    // outputs would show below as strings of unequal length.
    ASSERT_EQ(mapped.circuit.inputCount(), sim->circuit.inputCount());
    // 640 vectors fill exactly ten passes of 64 lanes.
    const auto vectors = randomVectors(sim->circuit.inputCount(), 640, 23);
    const auto expected = simulate(*sim, vectors), actual = simulate(mapped, vectors);
    for (std::size_t v = 0; v < vectors.size(); ++v)
        ASSERT_EQ(actual[v], expected[v]) << GetParam() << " vector " << v << ": " << vectors[v];
}

INSTANTIATE_TEST_SUITE_P(Circuits, AgainstMappedCells,
                         ::testing::Values("iscas85/c432.bench", "iscas85/c6288.bench",
                                           "epfl/int2float.aig", "epfl/priority.aig",
                                           "epfl/adder.aig"),
                         [](const auto &info) { return fs::path(info.param).stem().string(); });

/// Yosys's own evaluation of c17's outputs for each vector.
TEST(AgainstYosys, EvalAgreesOnC17) {
    if (!have("yosys") || !have("berkeley-abc"))
        GTEST_SKIP() << "needs yosys and berkeley-abc";
    const quendral::testing::TemporaryFolder folder;
    fs::copy_file(circuits / "iscas85/c17.bench", folder.path() / "c17.bench");
    const std::string abc = "cd '" + folder.path().string() +
                            "' && berkeley-abc -q 'read c17.bench; write_verilog c17.v' >/dev/null";
    ASSERT_EQ(std::system(abc.c_str()), 0);
    auto sim = testing::fromFile((circuits / "iscas85/c17.bench").string());
    // Five inputs, as c17 has, and only twelve vectors, because each one starts a Yosys process of
    // its own.
    const auto vectors = randomVectors(5, 12, 3);
    const auto actual = simulate(*sim, vectors);
    // In the simulator's input order: character i of a vector is applied to names[i].
    const char *names[] = {"N1", "N2", "N3", "N6", "N7"};
    for (std::size_t v = 0; v < vectors.size(); ++v) {
        std::string command =
            "cd '" + folder.path().string() + "' && yosys -p 'read_verilog c17.v; eval";
        for (int i = 0; i < 5; ++i)
            command += std::string(" -set ") + names[i] + " " + vectors[v][i];
        command += " -show N22 -show N23' > eval.txt";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const std::string text = quendral::testing::readFile(folder.path() / "eval.txt");
        std::string values;
        // For each output the search finds its name with a leading backslash, then the next `1'`,
        // and takes the character after that: `\N22 = 1'0` yields 0. The names in the command
        // carry no backslash, so they do not match. N22 comes before N23 because the simulator's
        // string has them in that order.
        for (const char *output : {"N22", "N23"}) {
            const auto at = text.find(std::string("\\") + output);
            ASSERT_NE(at, std::string::npos) << text;
            const auto bit = text.find("1'", at);
            ASSERT_NE(bit, std::string::npos) << text;
            values += text[bit + 2];
        }
        EXPECT_EQ(actual[v], values) << "vector " << vectors[v] << "\n" << text;
    }
}

/// One circuit as ISCAS bench, BLIF (from ABC), AIGER (ABC's structural hashing) and Yosys JSON
/// (LUT cells from Yosys's BLIF reader): the same outputs for the same vectors.
TEST(Forms, AllFormsOfC880Agree) {
    // The bench form serves as the reference for the other three.
    auto bench = testing::fromFile((circuits / "iscas85/c880.bench").string());
    const auto vectors = randomVectors(bench->circuit.inputCount(), 640, 5);
    const auto expected = simulate(*bench, vectors);
    for (const char *form : {"c880.blif", "c880.aig", "c880.json"}) {
        auto sim = testing::fromFile((fixtures / form).string());
        // simulate() indexes the vectors by each circuit's own input count, so a form with more
        // inputs would read beyond them.
        ASSERT_EQ(sim->circuit.inputCount(), bench->circuit.inputCount()) << form;
        // The same vector means the same thing only if input i is the same signal in both forms,
        // so the ids are compared position by position.
        for (std::uint32_t i = 0; i < sim->circuit.inputCount(); ++i)
            ASSERT_EQ(sim->circuit.inputId(InputIndex{i}), bench->circuit.inputId(InputIndex{i}));
        EXPECT_TRUE(sim->circuit.unknownTypes().empty()) << form;
        // Compares all 640 lines at once, by output position. A form with missing or reordered
        // outputs would differ here too, unless the values happened to coincide.
        EXPECT_EQ(simulate(*sim, vectors), expected) << form;
    }
}

} // namespace
} // namespace quendral::sim
