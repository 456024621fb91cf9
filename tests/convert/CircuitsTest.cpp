// Real circuits: the ISCAS-85 netlists and the EPFL benchmark suite converted and mapped.
#include "ConvertSupport.h"
#include "QuendralMap.h"
#include <quendral/convert/QuendralConvert.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace quendral::convert {
namespace {

// The circuit name includes its extension; the root folder is a macro set by the build.
std::filesystem::path circuitPath(const std::string &suite, const std::string &circuit) {
    return std::filesystem::path(QUENDRAL_CIRCUITS_DIR) / suite / circuit;
}

struct Run {
    int status;
    std::string out, err;
};

// Standard input is empty because these tests name their netlists by path. The views must stay
// valid for the whole call; temporary strings in a caller's argument list do, since they live
// until the full expression ends.
Run convertTool(std::vector<std::string_view> arguments) {
    std::istringstream in;
    std::ostringstream out, err;
    const int status = convert::run(arguments, in, out, err);
    return {status, out.str(), err.str()};
}

Run mapTool(std::vector<std::string_view> arguments) {
    std::ostringstream out, err;
    const int status = cli::run(arguments, out, err);
    return {status, out.str(), err.str()};
}

/// A converted circuit is a sound network: `quendral-map --check` finds no error in it. Its
/// warnings (such as inputs nothing reads) are the circuit's own; the summary line shows them.
void expectNoCheckError(const std::string &document, const std::string &circuit) {
    // The report in out becomes the failure message, while the summary in err is printed even on
    // success.
    const auto check = mapTool({"--check", document});
    EXPECT_EQ(check.status, 0) << check.out;
    std::cout << "  " << circuit << ": " << check.err;
}

/// Counts the netlist's own lines, independently of the converter: assignments are gates.
struct LineCounts {
    std::size_t inputs = 0, outputs = 0, gates = 0;
};

LineCounts countBenchLines(const std::string &netlist) {
    LineCounts counts;
    std::istringstream lines(netlist);
    for (std::string line; std::getline(lines, line);) {
        // Comments are cut first, so an '=' inside one is not counted as a gate. Without a '#',
        // find gives npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        // Each comparison adds 0 or 1: "b = NOT(a)" adds one gate, "INPUT(a)" one input.
        counts.gates += line.find('=') != std::string::npos;
        counts.inputs += line.starts_with("INPUT(");
        counts.outputs += line.starts_with("OUTPUT(");
    }
    return counts;
}

// The parameter is the circuit's name without folder or extension.
class IscasTest : public ::testing::TestWithParam<std::string> {};

// Walks the map once from top to bottom, collecting driven signals on the way. A signal must be in
// that set before a gate input or network output may use it, which is what proves the flow order.
TEST_P(IscasTest, ListsEveryGateOnceInSignalFlowOrder) {
    const std::string netlist =
        quendral::testing::readFile(circuitPath("iscas85", GetParam() + ".bench"));
    // An empty netlist would give zero for all counts and could agree with an empty map, so the
    // test stops here.
    ASSERT_FALSE(netlist.empty()) << GetParam();
    const LineCounts expected = countBenchLines(netlist);

    const std::regex gateHeader(R"((\d+)\. gate;  typ: \w+)");
    LineCounts listed;
    std::set<std::string> driven; // network inputs and outputs of gates listed so far
    std::istringstream map(testing::mapOf(netlist, Format::Bench));
    for (std::string line; std::getline(map, line);) {
        std::smatch match;
        if (std::regex_match(line, match, gateHeader)) {
            // The counter is raised before comparing, so gate numbers must run 1, 2, 3 without
            // gaps or repeats.
            EXPECT_EQ(std::stoul(match[1]), ++listed.gates) << line;
        } else if (line.starts_with("input;  id: ")) {
            ++listed.inputs;
            // The prefix "input;  id: " is 12 characters long, so the rest of the line is the id.
            // The other offsets below likewise equal the length of their prefix.
            driven.insert(line.substr(12));
        } else if (line.starts_with("output;  id: ")) {
            ++listed.outputs;
            EXPECT_TRUE(driven.contains(line.substr(13))) << line;
        } else if (line.starts_with("          I:")) {
            EXPECT_TRUE(driven.contains(line.substr(12))) << "used before it is driven: " << line;
        } else if (line.starts_with("          O:")) {
            // From here on, later gates and outputs may read this signal.
            driven.insert(line.substr(12));
        } else {
            // Anything unrecognised must be a blank line, so a new kind of line in the map fails
            // the test instead of passing unseen.
            EXPECT_EQ(line, "");
        }
    }
    EXPECT_EQ(listed.gates, expected.gates);
    EXPECT_EQ(listed.inputs, expected.inputs);
    EXPECT_EQ(listed.outputs, expected.outputs);
}

INSTANTIATE_TEST_SUITE_P(Iscas85, IscasTest,
                         ::testing::Values("c17", "c432", "c499", "c880", "c1355", "c1908", "c2670",
                                           "c3540", "c5315", "c6288", "c7552"));

TEST_P(IscasTest, CheckFindsNoError) {
    const quendral::testing::TemporaryFolder folder;
    const auto document = (folder.path() / (GetParam() + ".xml")).string();
    const auto converted =
        convertTool({circuitPath("iscas85", GetParam() + ".bench").string(), document});
    // Stops on failure, as there would be no document to check.
    ASSERT_EQ(converted.status, 0) << converted.err;
    expectNoCheckError(document, GetParam());
}

// A plain TEST, so it runs once and not per circuit. It goes through a document on disk, as a user
// of both tools would.
TEST(IscasTest, C17ThroughBothToolsGivesTheGoldenMap) {
    const quendral::testing::TemporaryFolder folder;
    const auto document = (folder.path() / "c17.xml").string();
    const auto netlist = circuitPath("iscas85", "c17.bench").string();
    const auto converted = convertTool({netlist, document});
    ASSERT_EQ(converted.status, 0) << converted.err;
    // With an output file given, a conversion without warnings prints nothing on either stream.
    EXPECT_EQ(converted.out + converted.err, "");
    const auto map = mapTool({document});
    EXPECT_EQ(map.status, 0);
    EXPECT_EQ(map.out,
              quendral::testing::readFile(quendral::testing::sourcePath("tests/convert/c17.map")));
}

/// The header `aig M I L O A` of a binary AIGER file, read here rather than by the converter.
std::vector<std::size_t> aigerHeader(const std::string &file) {
    // Cutting at the first newline keeps the binary part of the file out of the parsing.
    std::istringstream header(file.substr(0, file.find('\n')));
    std::string magic;
    // Positions follow the header: 1 is I (inputs), 3 is O (outputs) and 4 is A (AND gates).
    // Counts that cannot be read stay zero.
    std::vector<std::size_t> counts(5);
    header >> magic >> counts[0] >> counts[1] >> counts[2] >> counts[3] >> counts[4];
    return counts;
}

class EpflTest : public ::testing::TestWithParam<std::string> {};

// Compares three views of one circuit: the file's own header, the network read in-process, and the
// map made from the converted document.
TEST_P(EpflTest, ConvertsAndMapsEveryGate) {
    const auto netlist = circuitPath("epfl", GetParam() + ".aig");
    const auto header = aigerHeader(quendral::testing::readFile(netlist));
    ASSERT_EQ(header.size(), 5u);

    const quendral::testing::TemporaryFolder folder;
    const auto document = (folder.path() / (GetParam() + ".xml")).string();
    const auto converted = convertTool({netlist.string(), document});
    ASSERT_EQ(converted.status, 0) << converted.err;
    const Network network = [&] {
        // Binary mode matters: the AND gates are raw bytes, which newline translation on some
        // platforms would alter.
        std::ifstream in(netlist, std::ios::binary);
        return readNetwork(in, Format::Aig);
    }();
    EXPECT_EQ(network.inputs().size(), header[1]);
    EXPECT_EQ(network.outputs().size(), header[3]);

    const auto map = mapTool({document});
    ASSERT_EQ(map.status, 0) << map.err;
    std::size_t gates = 0, ands = 0, inputs = 0, outputs = 0;
    std::istringstream lines(map.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(". gate;  typ: ") != std::string::npos) {
            ++gates;
            // Gates of other types raise the total alone. That is why the total is compared with
            // the network, and the ANDs with the header's A.
            ands += line.ends_with("typ: AND");
        }
        inputs += line.starts_with("input;  id: ");
        outputs += line.starts_with("output;  id: ");
    }
    EXPECT_EQ(gates, network.gateCount());
    EXPECT_EQ(ands, header[4]);
    EXPECT_EQ(inputs, header[1]);
    EXPECT_EQ(outputs, header[3]);
    expectNoCheckError(document, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Epfl, EpflTest,
                         ::testing::Values("adder", "arbiter", "bar", "cavlc", "ctrl", "dec", "div",
                                           "hyp", "i2c", "int2float", "log2", "max", "mem_ctrl",
                                           "multiplier", "priority", "router", "sin", "sqrt",
                                           "square", "voter"));

} // namespace
} // namespace quendral::convert
