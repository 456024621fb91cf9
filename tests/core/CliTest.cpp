#include "QuendralMap.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace quendral {
namespace {

using testing::TemporaryFolder;

struct CliRun {
    int status;
    std::string out, err;
};

CliRun runCli(std::vector<std::string_view> arguments) {
    std::ostringstream out, err;
    const int status = cli::run(arguments, out, err);
    return {status, out.str(), err.str()};
}

TEST(CliTest, PrintsTheMapOfTheSample) {
    const auto sample = testing::sourcePath("examples/network.xml").string();
    const auto run = runCli({sample});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, testing::readFile(testing::sourcePath("examples/network.map")));
    EXPECT_EQ(run.err, "");
}

TEST(CliTest, ListingFailureKeepsTheLinesBeforeIt) {
    TemporaryFolder folder;
    const auto file = folder.write("n.xml", R"(<n><input id="A"/><gate y="1"/><gate y="z"/></n>)");
    const auto run = runCli({file.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "input;  id: A\n\n");
    EXPECT_EQ(run.err, "quendral-map: 'z' is not a valid integer value\n");
}

TEST(CliTest, DocumentThatCannotBeOpenedPrintsNoMap) {
    TemporaryFolder folder;
    const auto broken = folder.write("broken.xml", "<n>\n<gate>\n</n>");
    const auto run = runCli({broken.string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "quendral-map: Opening and ending tag mismatch: gate line 2 and n\n"
                       "Line: 3\n</n>\n");

    const auto missing = runCli({"missing.xml"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err,
              "quendral-map: Cannot open \"missing.xml\": No such file or directory\nLine: 0\n\n");
}

TEST(CliTest, HelpVersionAndUsage) {
    const auto help = runCli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("usage: quendral-map PATH\n"));

    const auto version = runCli({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.starts_with("quendral-map "));

    for (const auto &arguments : {std::vector<std::string_view>{}, {"a.xml", "b.xml"}}) {
        const auto wrong = runCli(arguments);
        EXPECT_EQ(wrong.status, 2);
        EXPECT_EQ(wrong.out, "");
        EXPECT_TRUE(wrong.err.starts_with("usage: quendral-map PATH\n"));
    }
}

} // namespace
} // namespace quendral
