// The built programs themselves, run as a user runs them.
#include "ConvertSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <sys/wait.h>

namespace quendral::convert {
namespace {

using quendral::testing::TemporaryFolder;

/// Runs a shell command line; its exit status.
int run(const std::string &commandLine) {
    // The command goes through a shell, which the redirections and pipes in the tests rely on.
    const int status = std::system(commandLine.c_str());
    // The exit status may be read only after a normal exit. For other endings -1 is returned,
    // which no exit status can equal, so the comparison fails.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Single quotes keep spaces and other special characters of a path from the shell. The path itself
// must not contain a single quote.
std::string quoted(const std::filesystem::path &path) {
    return std::string("'").append(path.string()).append("'");
}

TEST(ToolsTest, ConvertThenMapPrintTheGoldenMap) {
    const TemporaryFolder folder;
    const auto netlist = std::filesystem::path(QUENDRAL_CIRCUITS_DIR) / "iscas85" / "c17.bench";
    const auto map = folder.path() / "c17.map";
    ASSERT_EQ(run(quoted(QUENDRAL_CONVERT_EXECUTABLE) + " " + quoted(netlist) + " " +
                  quoted(folder.path() / "c17.xml")),
              0);
    ASSERT_EQ(run(quoted(QUENDRAL_MAP_EXECUTABLE) + " " + quoted(folder.path() / "c17.xml") + " >" +
                  quoted(map)),
              0);
    // Compared byte for byte with the stored map, so a change in the listing's layout also needs a
    // new c17.map.
    EXPECT_EQ(quendral::testing::readFile(map),
              quendral::testing::readFile(quendral::testing::sourcePath("tests/convert/c17.map")));
    // Through a pipe, the format told by the first bytes.
    ASSERT_EQ(run("cat " + quoted(netlist) + " >" + quoted(folder.path() / "netlist") + " && " +
                  quoted(QUENDRAL_CONVERT_EXECUTABLE) + " " + quoted(folder.path() / "netlist") +
                  " | " + quoted(QUENDRAL_MAP_EXECUTABLE) + " /dev/stdin >" + quoted(map)),
              0);
    // The second run has overwritten the map file, so this checks the piped result against the
    // same stored map. The shell reports the status of the last program in a pipe, so a failure of
    // the converter has to show up here or in the mapper's own status.
    EXPECT_EQ(quendral::testing::readFile(map),
              quendral::testing::readFile(quendral::testing::sourcePath("tests/convert/c17.map")));
}

TEST(ToolsTest, ConvertReportsAMalformedNetlistAndExitsTwo) {
    const TemporaryFolder folder;
    const auto netlist = folder.write("broken.bench", "INPUT(a)\nb = AND(a, c)\n");
    const auto errors = folder.path() / "errors.txt";
    EXPECT_EQ(
        run(quoted(QUENDRAL_CONVERT_EXECUTABLE) + " " + quoted(netlist) + " 2>" + quoted(errors)),
        2);
    // The whole of standard error is compared: the message must be the program's only output
    // there, with the path as it was given on the command line.
    EXPECT_EQ(quendral::testing::readFile(errors),
              "quendral-convert: " + netlist.string() + ":2: signal 'c' is never defined\n");
}

TEST(ToolsTest, GeneratedNetworkListsEveryGateWithDistinctY) {
    const TemporaryFolder folder;
    const auto document = folder.path() / "network.xml";
    ASSERT_EQ(run(quoted(GEN_NETWORK_EXECUTABLE) + " 2000 7 >" + quoted(document)), 0);
    const std::string text = quendral::testing::readFile(document);
    // The raw string needs its own delimiter, because the pattern contains )" and would end a
    // plain one early.
    const std::regex yAttribute(R"re(y="(\d+)")re");
    // A set drops repeated values, so its size reaches 2000 only if that many different y were
    // written.
    std::set<std::string> ys;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), yAttribute);
         it != std::sregex_iterator(); ++it)
        ys.insert((*it)[1]);
    EXPECT_EQ(ys.size(), 2000u);

    quendral::testing::TextSink sink;
    listNetwork(Document::open(document), sink);
    std::size_t gates = 0;
    // The search text is the part of a gate's heading after its number, as in "1. gate;  typ:
    // NOT". Going on from at + 1 steps past the match just counted.
    for (std::size_t at = sink.text.find(". gate;  typ: "); at != std::string::npos;
         at = sink.text.find(". gate;  typ: ", at + 1))
        ++gates;
    EXPECT_EQ(gates, 2000u);
}

} // namespace
} // namespace quendral::convert
