/*
 * Runs quendral-map with chosen arguments and compares its exit status, standard output and
 * standard error with expected text. Most tests call cli::run inside the test process through
 * string streams; the last two start the built executable through the shell, to meet a real full
 * device and a real pipe. Across the tests, status 0 is success, 1 a failed listing or a check
 * that found an error, 2 wrong usage or a document that cannot be opened, and 3 output that could
 * not be written. Special documents are written to a TemporaryFolder, which has to outlive the
 * runs that read them.
 */
#include "QuendralMap.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <streambuf>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace quendral {
namespace {

using testing::TemporaryFolder;

struct CliRun {
    int status;
    std::string out, err;
};

/// Runs quendral-map in this process, `input` being its standard input.
CliRun runCli(std::vector<std::string_view> arguments, const std::string &input = {}) {
    // The views in `arguments` own nothing, but a temporary string passed in the call lives until
    // the full expression ends, so `runCli({file.string()})` is valid.
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = cli::run(arguments, in, out, err);
    return {status, out.str(), err.str()};
}

/// An output whose every write fails as on a full disk.
class FullDevice final : public std::streambuf {
protected:
    // No put area is set up, so a single character lands here and a block in xsputn. Either result
    // makes the ostream set its badbit, and errno is set because the expected messages end with
    // the system's reason. sync is inherited and succeeds, so this buffer fails on writing and not
    // on flushing.
    int_type overflow(int_type) override {
        errno = ENOSPC;
        return traits_type::eof();
    }
    std::streamsize xsputn(const char *, std::streamsize) override {
        errno = ENOSPC;
        return 0;
    }
};

TEST(CliTest, PrintsTheMapOfTheSample) {
    const auto sample = testing::sourcePath("examples/network.xml").string();
    const auto run = runCli({sample});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, testing::readFile(testing::sourcePath("examples/network.map")));
    EXPECT_EQ(run.err, "");
}

// Inputs are written while the document is walked, but all y values are converted before the first
// gate is written. So "z" in the second gate also suppresses the valid gate with y="1", and only
// the input's line and its blank line remain.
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

    // No path and two paths are both usage errors, and the usage text then goes to standard error
    // so that standard output stays empty.
    for (const auto &arguments : {std::vector<std::string_view>{}, {"a.xml", "b.xml"}}) {
        const auto wrong = runCli(arguments);
        EXPECT_EQ(wrong.status, 2);
        EXPECT_EQ(wrong.out, "");
        EXPECT_TRUE(wrong.err.starts_with("usage: quendral-map PATH\n"));
    }
}

TEST(CliTest, CheckPrintsProblemsWithPathAndASummary) {
    TemporaryFolder folder;
    // Positions count from 1. On the third line the gate's start tag takes columns 1 to 21, so the
    // input starts at 22; it is 15 characters long, which puts the output at 37. Changing this
    // text shifts the positions expected below.
    const auto file = folder.write("n.xml", "<n>\n<input id=\"a\"/>\n<gate y=\"1\" type=\"T\">"
                                            "<input id=\"b\"/><output id=\"c\"/></gate>\n</n>\n");
    const auto run = runCli({"--check", file.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              file.string() +
                  ":2:1: warning: network input \"a\" is read by nothing [unused-input]\n" +
                  file.string() +
                  ":3:22: error: net \"b\" is read but nothing drives it [undriven-net]\n" +
                  file.string() +
                  ":3:37: warning: net \"c\" is read by nothing and is no network output "
                  "[unread-output]\n");
    // One error is enough for status 1. The problems go to standard output and the summary to
    // standard error, so a script can read the former alone.
    EXPECT_EQ(run.err, "quendral-map: 1 error(s), 2 warning(s), 1 gate(s)\n");

    const auto clean = runCli({"--check", testing::sourcePath("examples/network.xml").string()});
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(clean.out, "");
    EXPECT_TRUE(clean.err.starts_with("quendral-map: 0 error(s), 0 warning(s), ")) << clean.err;

    // Warnings alone leave the status at 0.
    const auto warningsOnly =
        runCli({"--check", folder.write("w.xml", "<n><input id=\"\"/></n>").string()});
    EXPECT_EQ(warningsOnly.status, 0);
    EXPECT_EQ(warningsOnly.err, "quendral-map: 0 error(s), 1 warning(s), 0 gate(s)\n");
}

TEST(CliTest, CheckOfTheProblemsExampleAsTheReadmeShowsIt) {
    const auto path = testing::sourcePath("examples/problems.xml").string();
    const auto run = runCli({"--check", path});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(
        run.out,
        path + ":5:3: warning: network input \"Cin\" is read by nothing [unused-input]\n" + path +
            ":13:5: error: net \"Carry\" is read but nothing drives it [undriven-net]\n" + path +
            ":16:3: warning: <Gate> is skipped: names are matched exactly [ignored-element]\n");
    EXPECT_EQ(run.err, "quendral-map: 1 error(s), 2 warning(s), 2 gate(s)\n");
    // Tabs separate the net, what drives it and what reads it: C is driven by gate 2 and read by
    // gate 1, while D goes from gate 1 to a network output.
    const auto nets = runCli({"--nets", testing::sourcePath("examples/network.xml").string()});
    EXPECT_EQ(nets.out,
              "A\tinput\tgate 2\nB\tinput\tgate 2\nC\tgate 2\tgate 1\nD\tgate 1\toutput\n");
}

TEST(CliTest, ChecksAndNetsFailToOpenLikeTheMap) {
    TemporaryFolder folder;
    const auto broken = folder.write("broken.xml", "<n>\n<gate>\n</n>");
    for (std::string_view option : {"--check", "--nets"}) {
        const auto run = runCli({option, broken.string()});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "quendral-map: Opening and ending tag mismatch: gate line 2 and n\n"
                           "Line: 3\n</n>\n");
    }
}

// Unlike the map, which keeps the lines before a failure, the cross-reference is all or nothing:
// input A is valid here, yet the bad y of a later gate leaves standard output empty.
TEST(CliTest, NetsPrintTheCrossReferenceOrFailAsTheMapWould) {
    const auto sample = runCli({"--nets", testing::sourcePath("examples/network.xml").string()});
    EXPECT_EQ(sample.status, 0);
    EXPECT_NE(sample.out, "");
    EXPECT_EQ(sample.err, "");

    TemporaryFolder folder;
    const auto file = folder.write("n.xml", R"(<n><input id="A"/><gate y="1"/><gate y="z"/></n>)");
    const auto run = runCli({"--nets", file.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "quendral-map: 'z' is not a valid integer value\n");
}

TEST(CliTest, HelpNamesEveryCodeAndExitStatus) {
    const auto help = runCli({"--help"});
    // This list is kept by hand, so a code added to the checks has to be added here too before its
    // place in the help is tested.
    for (std::string_view code :
         {"missing-attribute", "bad-y", "same-y", "undriven-net", "multiple-drivers",
          "unused-input", "unread-output", "combinational-loop", "ignored-element", "empty-id"})
        EXPECT_NE(help.out.find(code), std::string::npos) << code;
    EXPECT_NE(help.out.find("\n  3  the output could not be written\n"), std::string::npos);
}

TEST(CliTest, DashReadsTheDocumentFromStandardInput) {
    const auto sample = testing::readFile(testing::sourcePath("examples/network.xml"));
    const auto map = runCli({"-"}, sample);
    EXPECT_EQ(map.status, 0);
    EXPECT_EQ(map.out, testing::readFile(testing::sourcePath("examples/network.map")));
    EXPECT_EQ(map.err, "");

    const auto nets = runCli({"--nets", "-"}, sample);
    EXPECT_EQ(nets.status, 0);
    EXPECT_EQ(nets.out,
              "A\tinput\tgate 2\nB\tinput\tgate 2\nC\tgate 2\tgate 1\nD\tgate 1\toutput\n");

    // A document from standard input has no path, so its problems are reported under "-" in the
    // place of the file name.
    const auto problems = testing::readFile(testing::sourcePath("examples/problems.xml"));
    const auto check = runCli({"--check", "-"}, problems);
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out,
              "-:5:3: warning: network input \"Cin\" is read by nothing [unused-input]\n"
              "-:13:5: error: net \"Carry\" is read but nothing drives it [undriven-net]\n"
              "-:16:3: warning: <Gate> is skipped: names are matched exactly [ignored-element]\n");
    EXPECT_EQ(check.err, "quendral-map: 1 error(s), 2 warning(s), 2 gate(s)\n");

    const auto broken = runCli({"-"}, "<n>\n<gate>\n</n>");
    EXPECT_EQ(broken.status, 2);
    EXPECT_EQ(broken.out, "");
    EXPECT_EQ(broken.err, "quendral-map: Opening and ending tag mismatch: gate line 2 and n\n"
                          "Line: 3\n</n>\n");
    // Only "-" itself: a path that merely starts with one, after "--", is a file's.
    const auto file = runCli({"--", "-n.xml"}, sample);
    // The valid sample is waiting on standard input, so a run that read it by mistake would end
    // with 0 instead of 2.
    EXPECT_EQ(file.status, 2);
    EXPECT_EQ(file.err,
              "quendral-map: Cannot open \"-n.xml\": No such file or directory\nLine: 0\n\n");
}

// An option is accepted only before the path and only one at a time, and --help and --version take
// nothing after them. Each refused line gives the same result as a run without arguments.
TEST(CliTest, OptionsAreOneModeAndOnePath) {
    const auto sample = testing::sourcePath("examples/network.xml").string();
    // These rows hold views into `sample`, which therefore has to be a named string that lives as
    // long as the table. No row is empty, since the loop calls front() to label a failure.
    const std::vector<std::string_view> wrong[] = {
        {"--bogus"},
        {"-x", sample},
        {"--check"},
        {"--check", "--nets", sample},
        {"--nets=1", sample},
        {"--help", sample},
        {"--version", "--help"},
        {sample, "--check"},
    };
    for (const auto &arguments : wrong) {
        const auto run = runCli(arguments);
        EXPECT_EQ(run.status, 2) << arguments.front();
        EXPECT_EQ(run.out, "") << arguments.front();
        EXPECT_EQ(run.err, runCli({}).err) << arguments.front();
    }
    const auto usage = runCli({});
    // The help opens with the very text that wrong usage prints, so the two cannot drift apart.
    EXPECT_TRUE(runCli({"--help"}).out.starts_with(usage.err));

    // "--" ends the options, so a document's path may start with a dash.
    const auto afterDashes = runCli({"--check", "--", sample});
    EXPECT_EQ(afterDashes.status, 0);
    EXPECT_EQ(afterDashes.err, "quendral-map: 0 error(s), 0 warning(s), 2 gate(s)\n");
}

TEST(CliTest, EveryModeEndsWithStatusThreeWhenItsOutputFails) {
    TemporaryFolder folder;
    const auto sample = testing::sourcePath("examples/network.xml").string();
    // The missing id gives --check one error to print. A document without problems would print
    // nothing to standard output, and so could not show a failed write.
    const auto bad = folder.write("bad.xml", "<n><input/></n>").string();
    // In the --check row two statuses compete: the error found would give 1, but the failed write
    // wins with 3. The summary still follows, because it goes to the other stream.
    const struct {
        std::vector<std::string_view> arguments;
        std::string err;
    } cases[] = {
        {{sample}, "quendral-map: cannot write the map: No space left on device\n"},
        {{"--nets", sample}, "quendral-map: cannot write the map: No space left on device\n"},
        {{"--check", bad},
         "quendral-map: cannot write the map: No space left on device\n"
         "quendral-map: 1 error(s), 0 warning(s), 0 gate(s)\n"},
        {{"--help"}, "quendral-map: cannot write the help text: No space left on device\n"},
        {{"--version"}, "quendral-map: cannot write the version: No space left on device\n"},
    };
    for (const auto &row : cases) {
        // A stream that has failed stays failed, so each row gets its own.
        FullDevice device;
        std::ostream full(&device);
        std::istringstream in;
        std::ostringstream err;
        EXPECT_EQ(cli::run(row.arguments, in, full, err), 3) << row.arguments.back();
        EXPECT_EQ(err.str(), row.err) << row.arguments.back();
    }
}

/// Runs the real program with its standard output on /dev/full; its exit status and stderr.
CliRun runIntoFullDevice(const std::string &arguments) {
    // The folder is destroyed only after the return value has been built, so the error text is
    // read while its file still exists.
    TemporaryFolder folder;
    const auto errors = folder.path() / "err.txt";
    // `arguments` goes into the shell command as it is, so callers must put paths in single quotes
    // themselves.
    const int status = std::system((std::string(QUENDRAL_MAP_EXECUTABLE) + " " + arguments +
                                    " >/dev/full 2>'" + errors.string() + "'")
                                       .c_str());
    // std::system returns a wait status, not an exit status. WEXITSTATUS has meaning only after a
    // normal exit; a program killed by a signal gives -1, which no test expects.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, "", testing::readFile(errors)};
}

// Output to a real device is usually buffered, so a short text may fail only when it is flushed.
// FullDevice cannot show that, as it fails on the write itself.
TEST(CliTest, AFailedWriteEndsWithStatusThree) {
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    const std::string sample =
        std::string("'").append(testing::sourcePath("examples/network.xml").string()).append("'");
    for (const std::string &arguments : {sample, "--nets " + sample}) {
        const auto run = runIntoFullDevice(arguments);
        EXPECT_EQ(run.status, 3) << arguments;
        EXPECT_EQ(run.err, "quendral-map: cannot write the map: No space left on device\n")
            << arguments;
    }
    const auto help = runIntoFullDevice("--help");
    EXPECT_EQ(help.status, 3);
    EXPECT_EQ(help.err, "quendral-map: cannot write the help text: No space left on device\n");
    TemporaryFolder folder;
    const auto bad = folder.write("bad.xml", "<n><input/></n>");
    const auto check = runIntoFullDevice("--check '" + bad.string() + "'");
    EXPECT_EQ(check.status, 3);
    EXPECT_EQ(check.err, "quendral-map: cannot write the map: No space left on device\n"
                         "quendral-map: 1 error(s), 0 warning(s), 0 gate(s)\n");
}

TEST(CliTest, TheRealProgramReadsAPipe) {
    TemporaryFolder folder;
    const auto out = folder.path() / "out.map";
    // The shell returns the status of the last command in a pipeline, so the 0 expected below is
    // that of quendral-map and not of cat. Unlike a string stream, a pipe cannot be rewound or
    // measured before it is read.
    const std::string command = "cat '" + testing::sourcePath("examples/network.xml").string() +
                                "' | " + QUENDRAL_MAP_EXECUTABLE + " - >'" + out.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(testing::readFile(out),
              testing::readFile(testing::sourcePath("examples/network.map")));
}

} // namespace
} // namespace quendral
