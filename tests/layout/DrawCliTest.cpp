/*
 * Runs the drawing command in-process, with string streams in place of the terminal, and checks
 * its exit status, its messages and what it leaves on disk. Each test takes its inputs from a
 * temporary folder or the repository, passes them through runDraw and then reads the output back.
 * The first two tests are mainly about which failure gives which status and message, the last two
 * about how the output path is written. One of them changes limits of the whole process and puts
 * them back before it judges the result.
 */
#include "QuendralDraw.h"

#include <TestSupport.h>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace quendral::testing {
namespace {

struct DrawRun {
    int status;
    std::string out, err;
};

// The arguments are views, so the strings behind them must live until this returns; standard input
// is empty.
DrawRun runDraw(std::vector<std::string_view> arguments) {
    std::istringstream in;
    std::ostringstream out, err;
    const int status = draw::run(arguments, in, out, err);
    return {status, out.str(), err.str()};
}

// Counts the folder's direct entries of every kind, so a link and its target in one folder make
// two.
std::size_t filesIn(const std::filesystem::path &folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                  std::filesystem::directory_iterator()));
}

TEST(DrawCli, ExitStatusTellsWhatFailed) {
    const TemporaryFolder folder;
    const std::string c17 = sourcePath("tests/data/circuits/iscas85/c17.bench").string();
    const std::string noType =
        folder.write("no-type.xml", "<network><gate y='1'><input id='a'/></gate></network>")
            .string();
    const std::string svg = (folder.path() / "out.svg").string();
    const std::string missingFolder = (folder.path() / "missing" / "out.svg").string();
    struct Case {
        std::vector<std::string_view> arguments;
        int status;
        std::string message;
    } cases[] = {
        {{c17, svg}, draw::Drawn, ""},
        {{noType, svg}, draw::MapFailed, "Invalid variant type conversion"},
        {{"no-such-file.xml", svg}, draw::NotRead, "no-such-file.xml"},
        {{"--cone"}, draw::NotRead, "usage"},
        {{"--colour", c17}, draw::NotRead, "usage"},
        {{c17, missingFolder}, draw::NotWritten, "cannot write " + missingFolder},
    };
    for (const auto &c : cases) {
        // A Drawn row leaves this file behind; without the removal the existence check of the
        // failing rows after it would see the old drawing.
        std::filesystem::remove(svg);
        const DrawRun run = runDraw(c.arguments);
        SCOPED_TRACE(c.arguments.front());
        EXPECT_EQ(run.status, c.status) << run.err;
        // An empty message is found at position 0, so the Drawn row passes here whatever was
        // written to err.
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(std::filesystem::exists(svg), c.status == draw::Drawn);
        if (c.status == draw::Drawn) {
            EXPECT_NE(readFile(svg).find("class=\"gate\""), std::string::npos);
        }
    }
}

TEST(DrawCli, VerilogCellsComeFromTheLibraryGiven) {
    const TemporaryFolder folder;
    const std::string netlist =
        folder
            .write("top.v", "module top(input a, b, output y);\n  NAND2 u(.A(a), .B(b), .Y(y));\n"
                            "endmodule\n")
            .string();
    const std::string library = sourcePath("tests/data/liberty/small.lib").string();
    const std::string svg = (folder.path() / "out.svg").string();
    const DrawRun unknown = runDraw({netlist, svg});
    EXPECT_EQ(unknown.status, draw::NotRead);
    // The 2 is the line of top.v on which the NAND2 instance stands.
    EXPECT_EQ(unknown.err, "quendral-draw: " + netlist +
                               ":2: cell NAND2 is unknown: give its library with --liberty FILE\n");
    const DrawRun drawn = runDraw({"--liberty", library, netlist, svg});
    EXPECT_EQ(drawn.status, draw::Drawn) << drawn.err;
    // The box shows the cell's name, the hover text its pins and function.
    const std::string drawing = readFile(svg);
    EXPECT_NE(drawing.find(">NAND2</text>"), std::string::npos);
    EXPECT_NE(drawing.find("<title>gate 1 NAND2 pins=A,B;Y f.Y=!(A&amp;B)"), std::string::npos);
    const DrawRun cells = runDraw({"--cells", netlist, "--top", "top", netlist, svg});
    EXPECT_EQ(cells.status, draw::NotRead); // top's own NAND2 is still unknown
    EXPECT_EQ(runDraw({"--liberty"}).status, draw::NotRead);
}

TEST(DrawCli, AWriteThatFailsHalfwayLeavesTheEarlierFileAsItWas) {
    // A file size limit makes the writes fail once the drawing has grown past it.
    const TemporaryFolder folder;
    const auto svg = folder.write("out.svg", "earlier");
    const std::string c7552 = sourcePath("tests/data/circuits/iscas85/c7552.bench").string();
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    // Only the soft limit drops, to 262144 bytes; with the hard limit left alone the old value can
    // be set again.
    small.rlim_cur = 256 * 1024;
    // Exceeding the limit raises SIGXFSZ, which by default ends the process. It has to be ignored
    // before the limit is set, so that a write fails with an error instead and the run can report
    // it.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const DrawRun run = runDraw({c7552, svg.string()});
    // Both settings hold for the whole process, so they are restored before the checks, which may
    // themselves write to a log.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(run.status, draw::NotWritten);
    EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
    EXPECT_EQ(readFile(svg), "earlier");
    EXPECT_EQ(filesIn(folder.path()), 1u) << "a temporary file was left behind";
}

TEST(DrawCli, APathThatIsNoFileOfItsOwnIsWrittenThroughNotReplaced) {
    // A link (like a device or a pipe) is written through; replacing it would lose it.
    const TemporaryFolder folder;
    const auto target = folder.write("target.svg", "earlier");
    const auto link = folder.path() / "link.svg";
    std::filesystem::create_symlink(target, link);
    const std::string c17 = sourcePath("tests/data/circuits/iscas85/c17.bench").string();
    const DrawRun run = runDraw({c17, link.string()});
    EXPECT_EQ(run.status, draw::Drawn) << run.err;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_NE(readFile(target).find("class=\"gate\""), std::string::npos);
    EXPECT_EQ(filesIn(folder.path()), 2u);
}

} // namespace
} // namespace quendral::testing
