/*
 * Converts the ISCAS-85 circuits from bench netlists to XML documents and checks the maps listed
 * from them. Most of the work is done in process: the netlist is parsed, written as a document in
 * memory, parsed again and listed line by line into a sink. The expected counts come from a
 * separate scan of the netlist's text, so a gate lost in conversion shows up. The tool tests run
 * the built executables through a shell and compare exit statuses and output, using the same
 * golden map of c17 as the in-process test.
 */
#include "Netlist.h"

#include "Check.h"
#include "Document.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace quendral::netlist {
namespace {

std::filesystem::path circuitPath(const std::string &circuit) {
    return std::filesystem::path(QUENDRAL_CIRCUITS_DIR) / "iscas85" /
           (circuit + ".bench");
}

/// Counts the netlist's own lines, independently of the converter: assignments are gates.
struct LineCounts {
    std::size_t inputs = 0, outputs = 0, gates = 0;
};

LineCounts countLines(const std::string &netlist) {
    LineCounts counts;
    std::istringstream lines(netlist);
    for (std::string line; std::getline(lines, line);) {
        // Cuts off a comment, so that a commented-out gate is not counted. Without a '#', find
        // gives npos and the whole line is kept.
        line = line.substr(0, line.find('#'));
        counts.gates += line.find('=') != std::string::npos;
        // Matches only at the very start of a line and in capitals, so the circuit files must be
        // written that way.
        counts.inputs += line.starts_with("INPUT(");
        counts.outputs += line.starts_with("OUTPUT(");
    }
    return counts;
}

/// Keeps every line of the map.
class LinesSink final : public LineSink {
public:
    // Copies the text, so the kept lines do not depend on how long the caller's buffer lives.
    void appendLine(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

std::vector<std::string> listConverted(const std::string &netlist) {
    std::ostringstream document;
    writeNetwork(parseBench(netlist), document);
    LinesSink sink;
    listNetwork(Document::parse(document.str()), sink);
    return sink.lines;
}

/// Runs a shell command line; its exit status.
int run(const std::string &commandLine) {
    const int status = std::system(commandLine.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Single quotes keep spaces and other special characters from the shell; the path itself must not
// contain a single quote.
std::string quoted(const std::filesystem::path &path) {
    return "'" + path.string() + "'";
}

class CircuitTest : public ::testing::TestWithParam<std::string> {};

// Walks the listing once, adding ids to `driven` as they appear. A pin that reads a net whose
// driver is listed later is therefore not found in the set, which is what proves the topological
// order.
TEST_P(CircuitTest, ListsEveryGateOnceInTopologicalOrder) {
    const std::string netlist = testing::readFile(circuitPath(GetParam()));
    ASSERT_FALSE(netlist.empty()) << circuitPath(GetParam());
    const LineCounts expected = countLines(netlist);

    const std::regex gateHeader(R"((\d+)\. gate;  typ: \w+)");
    LineCounts listed;
    std::set<std::string> driven; // network inputs and outputs of gates listed so far
    for (const std::string &line : listConverted(netlist)) {
        std::smatch match;
        if (std::regex_match(line, match, gateHeader)) {
            // Gates must be numbered 1, 2, 3 and so on without gaps; the count goes up within the
            // comparison.
            EXPECT_EQ(std::stoul(match[1]), ++listed.gates) << line;
        } else if (line.starts_with("input;  id: ")) {
            ++listed.inputs;
            // The number passed to substr is the length of the prefix just matched: 12 here and
            // for the pin lines, 13 for "output;  id: ". What remains is the bare id, so ids from
            // different kinds of line can be compared.
            driven.insert(line.substr(12));
        } else if (line.starts_with("output;  id: ")) {
            ++listed.outputs;
            EXPECT_TRUE(driven.contains(line.substr(13))) << line;
        } else if (line.starts_with("          I:")) {
            EXPECT_TRUE(driven.contains(line.substr(12))) << "used before it is driven: " << line;
        } else if (line.starts_with("          O:")) {
            driven.insert(line.substr(12));
        } else {
            // Any line of another form must be blank, so unexpected text in the map fails the
            // test.
            EXPECT_EQ(line, "");
        }
    }
    EXPECT_EQ(listed.gates, expected.gates);
    EXPECT_EQ(listed.inputs, expected.inputs);
    EXPECT_EQ(listed.outputs, expected.outputs);
}

/// A converted circuit is a sound network: --check finds no error in it. Its warnings (such as
/// inputs nothing reads) are the circuit's own and are only shown.
TEST_P(CircuitTest, CheckFindsNoError) {
    std::ostringstream document;
    writeNetwork(parseBench(testing::readFile(circuitPath(GetParam()))), document);
    const auto problems = checkNetwork(Document::parse(document.str(), Document::Reading::Places));
    for (const Problem &problem : problems) {
        // Does not stop at an error, so every problem is printed with its place.
        EXPECT_EQ(problem.severity, Problem::Severity::Warning)
            << problem.place.line << ':' << problem.place.column << ": " << problem.text;
        std::cout << "  " << GetParam() << ':' << problem.place.line << ':' << problem.place.column
                  << ": " << problem.text << " [" << problem.code << "]\n";
    }
}

INSTANTIATE_TEST_SUITE_P(Iscas85, CircuitTest,
                         ::testing::Values("c17", "c432", "c499", "c880", "c1355", "c1908", "c2670",
                                           "c3540", "c5315", "c6288", "c7552"));

TEST(CircuitMapTest, C17ListsExactlyAsItsGoldenMap) {
    std::string map;
    for (const std::string &line : listConverted(testing::readFile(circuitPath("c17"))))
        map += line + "\n";
    EXPECT_EQ(map, testing::readFile(testing::sourcePath("tests/iscas/c17.map")));
}

TEST(ToolsTest, Bench2xmlThenQuendralMapPrintTheGoldenMap) {
    const testing::TemporaryFolder folder;
    const auto document = folder.path() / "c17.xml";
    const auto map = folder.path() / "c17.map";
    // Asserted, not just expected, because the next command reads the document this one writes.
    ASSERT_EQ(run(quoted(BENCH2XML_EXECUTABLE) + " " + quoted(circuitPath("c17")) + " " +
                  quoted(document)),
              0);
    ASSERT_EQ(run(quoted(QUENDRAL_MAP_EXECUTABLE) + " " + quoted(document) + " >" + quoted(map)),
              0);
    EXPECT_EQ(testing::readFile(map),
              testing::readFile(testing::sourcePath("tests/iscas/c17.map")));
}

// The netlist uses 'c' on its second line without defining it. Exit status 1 stands for an input
// that is malformed or cannot be opened, and 2 for a call without arguments.
TEST(ToolsTest, Bench2xmlNamesTheFileAndLineOfAMalformedNetlist) {
    const testing::TemporaryFolder folder;
    const auto netlist = folder.write("broken.bench", "INPUT(a)\nb = AND(a, c)\n");
    const auto errors = folder.path() / "errors.txt";
    EXPECT_EQ(run(quoted(BENCH2XML_EXECUTABLE) + " " + quoted(netlist) + " 2>" + quoted(errors)),
              1);
    EXPECT_EQ(testing::readFile(errors),
              "bench2xml: " + netlist.string() + ": line 2: signal 'c' is never defined\n");
    EXPECT_EQ(run(quoted(BENCH2XML_EXECUTABLE) + " " + quoted(folder.path() / "missing.bench") +
                  " 2>/dev/null"),
              1);
    EXPECT_EQ(run(quoted(BENCH2XML_EXECUTABLE) + " 2>/dev/null"), 2);
}

TEST(ToolsTest, GeneratedNetworkListsEveryGateWithDistinctY) {
    const testing::TemporaryFolder folder;
    const auto document = folder.path() / "network.xml";
    ASSERT_EQ(run(quoted(GEN_NETWORK_EXECUTABLE) + " 2000 7 >" + quoted(document)), 0);
    const std::string text = testing::readFile(document);
    // The raw string needs its own delimiter, because the pattern contains a parenthesis followed
    // by a quote, which would end a plain one.
    const std::regex yAttribute(R"re(y="(\d+)")re");
    // A set drops repeats, so reaching 2000 below means that many different values.
    std::set<std::string> ys;
    // The matches point into `text`, which must stay alive and unchanged during the loop.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), yAttribute);
         it != std::sregex_iterator(); ++it)
        ys.insert((*it)[1]);
    EXPECT_EQ(ys.size(), 2000u);

    LinesSink sink;
    listNetwork(Document::open(document), sink);
    // Counts gate headings in the listing, so that a generated gate with its own `y` cannot be
    // left out of the map unnoticed.
    const auto gates = std::count_if(sink.lines.begin(), sink.lines.end(), [](const auto &line) {
        return line.find(". gate;  typ: ") != std::string::npos;
    });
    EXPECT_EQ(gates, 2000);
}

} // namespace
} // namespace quendral::netlist
