// The same design through Debian's Yosys and ABC in two formats each: our conversions agree on
// the network's inputs and outputs and, buffers aside, on the number of gates of each function.
// Skipped where the tools are not installed.
#include "ConvertSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace quendral::convert {
namespace {

using quendral::testing::TemporaryFolder;

bool installed(const std::string &tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

/// Runs a command line in `folder`, its output kept in `folder`/log.txt; true when it succeeded.
bool runIn(const TemporaryFolder &folder, const std::string &commandLine) {
    const std::string line =
        "cd '" + folder.path().string() + "' && " + commandLine + " >log.txt 2>&1";
    const int status = std::system(line.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Network readFile(const std::filesystem::path &path, Format format) {
    std::ifstream in(path, std::ios::binary);
    return readNetwork(in, format);
}

std::vector<std::string> names(const Network &network, const std::vector<NetId> &nets) {
    std::vector<std::string> result;
    for (NetId net : nets)
        result.emplace_back(network.name(net));
    return result;
}

/// Gates per function, under common names: Yosys's cell types as the gates they are, ISCAS's
/// BUFF as BUF; buffers left out, and constants no gate or output uses (Yosys's BLIF always
/// defines $false, $true and $undef).
std::map<std::string, std::size_t> functions(const Network &network) {
    static const std::map<std::string, std::string> common = {
        {"$_AND_", "AND"}, {"$_NAND_", "NAND"},           {"$_OR_", "OR"},   {"$_NOR_", "NOR"},
        {"$_XOR_", "XOR"}, {"$_XNOR_", "XNOR"},           {"$_NOT_", "NOT"}, {"$_BUF_", "BUF"},
        {"BUFF", "BUF"},   {"$_MUX_", "SOP 1-0 1;-11 1"}, // Yosys writes a MUX as this cover
    };
    std::set<NetId> used(network.outputs().begin(), network.outputs().end());
    for (GateId g = 0; g < network.gateCount(); ++g)
        for (NetId net : network.gateInputs(g))
            used.insert(net);
    std::map<std::string, std::size_t> counts;
    for (GateId g = 0; g < network.gateCount(); ++g) {
        std::string type(network.typeName(network.gateType(g)));
        if (const auto found = common.find(type); found != common.end())
            type = found->second;
        const bool unusedConstant =
            type.starts_with("CONST") && !used.contains(network.gateOutputs(g).front());
        if (type != "BUF" && !unusedConstant)
            ++counts[type];
    }
    return counts;
}

void expectSameNetwork(const Network &first, const Network &second) {
    EXPECT_EQ(names(first, first.inputs()), names(second, second.inputs()));
    EXPECT_EQ(names(first, first.outputs()), names(second, second.outputs()));
    EXPECT_EQ(functions(first), functions(second));
}

/// Synthesises `design` (a file of tests/convert/data/) and reads its JSON and its BLIF.
std::pair<Network, Network> throughYosys(const TemporaryFolder &folder, const std::string &design) {
    const auto source = quendral::testing::sourcePath("tests/convert/data/" + design).string();
    EXPECT_TRUE(runIn(folder, "yosys -q -p 'read_verilog " + source +
                                  "; synth -flatten -top top; abc -g AND,NAND,OR,NOR,XOR,XNOR,MUX;"
                                  " write_json design.json; write_blif design.blif'"))
        << quendral::testing::readFile(folder.path() / "log.txt");
    return {readFile(folder.path() / "design.json", Format::Json),
            readFile(folder.path() / "design.blif", Format::Blif)};
}

TEST(RoundTripTest, YosysJsonAndBlifOfOneDesignAgree) {
    if (!installed("yosys"))
        GTEST_SKIP() << "yosys is not installed";
    const TemporaryFolder folder;
    const auto [json, blif] = throughYosys(folder, "design.v");
    expectSameNetwork(json, blif);
    EXPECT_EQ(names(json, json.inputs()).size(), 18u);
    EXPECT_EQ(names(json, json.outputs()).size(), 10u);
    EXPECT_GT(functions(json)["XOR"] + functions(json)["XNOR"], 0u);
    EXPECT_EQ(functions(json)["SOP 1-0 1;-11 1"], 4u); // the multiplexer, bit by bit
}

TEST(RoundTripTest, BitNamesOfBusesNumberedAnyWayAgree) {
    if (!installed("yosys"))
        GTEST_SKIP() << "yosys is not installed";
    const TemporaryFolder folder;
    const auto [json, blif] = throughYosys(folder, "ranges.v");
    expectSameNetwork(json, blif);
    EXPECT_EQ(names(json, json.inputs()),
              (std::vector<std::string>{"u[2]", "u[1]", "u[0]", "d[4]", "d[5]", "n[-2]", "n[-1]"}));
}

class AbcRoundTripTest : public ::testing::TestWithParam<std::string> {};

TEST_P(AbcRoundTripTest, BenchAndAigerOfOneCircuitAgree) {
    if (!installed("berkeley-abc"))
        GTEST_SKIP() << "berkeley-abc is not installed";
    const TemporaryFolder folder;
    const auto circuit =
        (std::filesystem::path(QUENDRAL_CIRCUITS_DIR) / "epfl" / (GetParam() + ".aig")).string();
    // write_bench -l: gates AND and NOT rather than lookup tables.
    ASSERT_TRUE(runIn(folder, "berkeley-abc -c 'read " + circuit +
                                  "; write_bench -l circuit.bench; write_aiger -s circuit.aig'"))
        << quendral::testing::readFile(folder.path() / "log.txt");
    const Network bench = readFile(folder.path() / "circuit.bench", Format::Bench);
    const Network aiger = readFile(folder.path() / "circuit.aig", Format::Aig);
    expectSameNetwork(bench, aiger);
    EXPECT_GT(functions(aiger)["AND"], 100u);
}

// Circuits with a constant output too (ABC writes a constant 0 as NOT of vdd, so those differ).
INSTANTIATE_TEST_SUITE_P(Epfl, AbcRoundTripTest, ::testing::Values("ctrl", "i2c"));

} // namespace
} // namespace quendral::convert
