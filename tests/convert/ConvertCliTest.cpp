// quendral-convert's command line, run in-process.
#include "ConvertSupport.h"
#include <quendral/convert/QuendralConvert.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace quendral::convert {
namespace {

using quendral::testing::TemporaryFolder;

struct Run {
    int status;
    std::string out, err;
};

// Runs the tool with strings in place of the three standard streams; input is what an argument of
// "-" reads. The statuses seen below are 0 for success, 2 for bad usage or unreadable input and 3
// for output that cannot be written.
Run convert(std::vector<std::string_view> arguments, const std::string &input = "") {
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = run(arguments, in, out, err);
    return {status, out.str(), err.str()};
}

/// An output stream whose every write fails, like standard output on a full disk.
class FailingStream : public std::ostream {
public:
    // Without a buffer and with badbit set, the stream fails each insertion before any character
    // is written.
    FailingStream() : std::ostream(nullptr) { setstate(std::ios::badbit); }
};

const std::string bench = "INPUT(a)\nOUTPUT(b)\nb = NOT(a)\n";

TEST(ConvertCliTest, WritesToTheFileOrStandardOutput) {
    const TemporaryFolder folder;
    const auto netlist = folder.write("n.bench", bench).string();
    const auto toStdout = convert({netlist});
    EXPECT_EQ(toStdout.status, 0);
    // The command line must give the same bytes as converting the text in memory, with y positions
    // by level.
    EXPECT_EQ(toStdout.out, testing::documentOf(bench, Format::Bench));
    EXPECT_EQ(toStdout.err, "");

    const auto target = (folder.path() / "n.xml").string();
    const auto toFile = convert({netlist, target});
    EXPECT_EQ(toFile.status, 0);
    EXPECT_EQ(toFile.out + toFile.err, "");
    EXPECT_EQ(quendral::testing::readFile(target), toStdout.out);
}

TEST(ConvertCliTest, FormatFromOptionExtensionOrFirstBytes) {
    const TemporaryFolder folder;
    // One inverter in ASCII AIGER: literal 2 is variable 1, and the output literal 3 is 2 + 1, the
    // same variable inverted.
    const std::string aag = "aag 1 1 0 1 0\n2\n3\n";
    // The leading comment means detection cannot rely on the first line being a BLIF command.
    const std::string blif = "# BLIF\n.model m\n.inputs a\n.outputs b\n.names a b\n0 1\n";
    const std::string json =
        R"({ "modules": { "m": { "ports": { "a": { "direction": "input", "bits": [ 2 ] } } } } })";
    // By content: files without a telling extension.
    EXPECT_EQ(convert({folder.write("bench.txt", bench).string()}).out,
              testing::documentOf(bench, Format::Bench));
    EXPECT_EQ(convert({folder.write("aag.txt", aag).string()}).out,
              testing::documentOf(aag, Format::Aag));
    EXPECT_EQ(convert({folder.write("blif.txt", blif).string()}).out,
              testing::documentOf(blif, Format::Blif));
    // The blank line and space in front must not hide the JSON; the expected document comes from
    // the text without them.
    EXPECT_EQ(convert({folder.write("json.txt", "\n " + json).string()}).out,
              testing::documentOf(json, Format::Json));
    // By extension, in any case, even against the content; --format wins over both.
    const auto mislabelled = folder.write("x.BLIF", bench).string();
    EXPECT_EQ(convert({mislabelled}).err, "quendral-convert: " + mislabelled +
                                              ":1: expected a BLIF command, found 'INPUT(a)'\n");
    // An option's value may be a separate argument or follow '='; both forms must override the
    // extension.
    EXPECT_EQ(convert({"--format", "bench", mislabelled}).status, 0);
    EXPECT_EQ(convert({"--format=bench", mislabelled}).status, 0);

    const auto unknown = folder.write("notes.txt", "hello\nworld\n").string();
    const auto refused = convert({unknown});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err,
              "quendral-convert: " + unknown +
                  ": cannot tell the format from the name or the first bytes; give --format\n");
}

TEST(ConvertCliTest, YOption) {
    const TemporaryFolder folder;
    // The gates are written against the signal flow: c reads b, which is defined one line later.
    // This makes the two modes give different positions.
    const auto netlist =
        folder.write("n.bench", "INPUT(a)\nOUTPUT(c)\nc = NOT(b)\nb = NOT(a)\n").string();
    // The input b identifies c's gate. By level it has y 2, as it is two gates away from the input
    // a.
    EXPECT_NE(convert({netlist}).out.find("<gate y=\"2\" type=\"NOT\">\n    <input id=\"b\"/>"),
              std::string::npos);
    // By order the same gate has y 0, being the first one in the file.
    EXPECT_NE(convert({"--y", "order", netlist})
                  .out.find("<gate y=\"0\" type=\"NOT\">\n    <input id=\"b\"/>"),
              std::string::npos);
    // Level is the default, so naming it changes nothing.
    EXPECT_EQ(convert({"--y=level", netlist}).out, convert({netlist}).out);
}

TEST(ConvertCliTest, InputThatCannotBeReadExitsTwoWithFileAndPlace) {
    const TemporaryFolder folder;
    const auto broken = folder.write("broken.bench", "INPUT(a)\nb = AND(a, c)\n").string();
    const auto run = convert({broken, (folder.path() / "out.xml").string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "quendral-convert: " + broken + ":2: signal 'c' is never defined\n");
    // Refused input leaves no output file behind.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "out.xml"));

    // The header with its newline takes 14 bytes and the output line "6" two more, so the gate
    // starts at offset 16. An AND gate is stored as two deltas; the first, 0x02, is there and the
    // second is cut off. A binary file is reported by byte, not by line.
    const auto binary = folder.write("cut.aig", std::string("aig 3 2 0 1 1\n6\n\x02")).string();
    EXPECT_EQ(convert({binary}).err, "quendral-convert: " + binary +
                                         ":byte 16: unexpected end of file in the AND gates\n");

    const auto missing = (folder.path() / "missing.bench").string();
    EXPECT_EQ(convert({missing}).err,
              "quendral-convert: " + missing + ": cannot be read: No such file or directory\n");
    // A directory is refused with a reason of its own, not treated as an empty netlist.
    EXPECT_EQ(convert({folder.path().string()}).err,
              "quendral-convert: " + folder.path().string() + ": cannot be read: Is a directory\n");
    EXPECT_EQ(convert({missing}).status, 2);
}

TEST(ConvertCliTest, OutputThatCannotBeWrittenExitsThree) {
    const TemporaryFolder folder;
    const auto netlist = folder.write("n.bench", bench).string();
    // The parent folders do not exist, and the tool is expected to report that rather than create
    // them.
    const auto target = (folder.path() / "no" / "such" / "folder.xml").string();
    const auto failed = convert({netlist, target});
    EXPECT_EQ(failed.status, 3);
    EXPECT_EQ(failed.err,
              "quendral-convert: " + target + ": cannot be written: No such file or directory\n");
    // Standard output, for the document and the help and version texts alike.
    for (const auto &arguments : std::vector<std::vector<std::string_view>>{
             {netlist}, {netlist, "-"}, {"--help"}, {"--version"}}) {
        std::istringstream in;
        // The tool is called directly because the convert helper captures output in a string
        // stream, which would accept the text.
        FailingStream out;
        std::ostringstream err;
        EXPECT_EQ(run(arguments, in, out, err), 3) << arguments.front();
        // Just the start is compared; what follows this prefix is left open.
        EXPECT_TRUE(err.str().starts_with("quendral-convert: standard output: cannot be written"))
            << err.str();
    }
}

TEST(ConvertCliTest, DashIsStandardInputAndOutput) {
    const auto piped = convert({"-", "-"}, bench);
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out, testing::documentOf(bench, Format::Bench));
    // With a single "-" the document goes to standard output, as it does when one file is named.
    EXPECT_EQ(convert({"--format=aag", "-"}, "aag 1 1 0 1 0\n2\n3\n").out,
              testing::documentOf("aag 1 1 0 1 0\n2\n3\n", Format::Aag));
    // Messages put "standard input" where the path would stand, and the line number follows as
    // usual.
    EXPECT_EQ(convert({"-"}, "INPUT(a)\nb = AND(a, c)\n").err,
              "quendral-convert: standard input:2: signal 'c' is never defined\n");
    EXPECT_EQ(convert({"-"}, "hello\n").err,
              "quendral-convert: standard input: cannot tell the format from the name or the "
              "first bytes; give --format\n");
}

TEST(ConvertCliTest, EightBitNamesWarnOrAreReadInTheGivenEncoding) {
    // Bytes FD and E1 are ý and á in both encodings tried below, and neither is valid UTF-8 here.
    // Each hex escape ends before the 's', which is not a hex digit.
    const std::string latin2 = "INPUT(v\xFDstup)\nINPUT(v\xE1stup)\nOUTPUT(y)\n"
                               "y = XOR(v\xFDstup, v\xE1stup)\n";
    const auto plain = convert({"--format", "bench", "-"}, latin2);
    EXPECT_EQ(plain.status, 0);
    // Undecoded, both bytes turn into U+FFFD, so the two names become the same id. The first keeps
    // it and the second gets _1, with a warning that shows the raw bytes. The conversion still
    // succeeds with status 0.
    EXPECT_EQ(plain.err, "quendral-convert: standard input:2: warning: name 'v\\xE1stup' is "
                         "written 'v\xEF\xBF\xBDstup_1': 'v\xEF\xBF\xBDstup' is already the id "
                         "of 'v\\xFDstup' (line 1); --encoding NAME reads text that is not UTF-8 "
                         "(e.g. --encoding windows-1250)\n");
    for (std::string_view encoding : {"windows-1250", "ISO-8859-2"}) {
        const auto decoded = convert({"--format=bench", "--encoding", encoding, "-"}, latin2);
        EXPECT_EQ(decoded.status, 0);
        EXPECT_EQ(decoded.err, "");
        // Once decoded, the names differ, so neither needs a suffix and no warning is given.
        EXPECT_EQ(testing::idsOf(decoded.out, "  <input"), "výstup vástup");
    }
    // Names that are UTF-8 already stay as they are; bytes the encoding lacks become U+FFFD.
    const auto mixed = convert({"--format=bench", "--encoding=windows-1250", "-"},
                               "INPUT(výstup)\nINPUT(v\xFDstup)\nINPUT(x\x98)\n");
    // The second name decodes to the same text as the first, which was UTF-8 already, so it still
    // collides and gets _1. Byte 98 has no character in windows-1250.
    EXPECT_EQ(testing::idsOf(mixed.out, "  <input"), "výstup výstup_1 x\xEF\xBF\xBD");
    // The advice to use --encoding is absent here, since an encoding was given.
    EXPECT_EQ(mixed.err, "quendral-convert: standard input:2: warning: name 'v\\xFDstup' is "
                         "written 'výstup_1': 'výstup' is already the id of 'výstup' (line 1)\n");
    EXPECT_EQ(convert({"--encoding", "klingon", "-"}, latin2).err,
              "quendral-convert: --encoding: unknown encoding 'klingon' (see iconv --list)\n");
}

TEST(ConvertCliTest, HelpVersionAndUsage) {
    const auto help = convert({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(
        help.out.starts_with("usage: quendral-convert [--format bench|aag|aig|blif|json|verilog] "
                             "[--y level|order]\n"
                             "                        [--encoding NAME] [--liberty FILE]... "
                             "[--cells FILE.v]...\n"
                             "                        [--top NAME] IN [OUT]\n"));
    EXPECT_TRUE(convert({"--version"}).out.starts_with("quendral-convert "));
    // In turn: no input, too many names, an unknown long option, an option without its value and
    // an unknown short option. All are refused with the usage text on standard error.
    for (const auto &arguments : std::vector<std::vector<std::string_view>>{
             {}, {"a", "b", "c"}, {"--frobnicate", "a"}, {"a", "--format"}, {"-x", "a"}}) {
        const auto wrong = convert(arguments);
        EXPECT_EQ(wrong.status, 2);
        EXPECT_TRUE(wrong.err.starts_with("usage: ")) << wrong.err;
    }
    // A known option with a bad value gets a message naming the accepted values instead of the
    // usage text.
    EXPECT_EQ(convert({"--format", "vhdl", "a"}).err,
              "quendral-convert: --format: unknown format 'vhdl' (bench, aag, aig, blif, json or "
              "verilog)\n");
    EXPECT_EQ(convert({"--y", "up", "a"}).err,
              "quendral-convert: --y: unknown 'up' (level or order)\n");
}

} // namespace
} // namespace quendral::convert
