// quendral-convert's command line, run in-process.
#include "ConvertSupport.h"
#include "QuendralConvert.h"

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

Run convert(std::vector<std::string_view> arguments) {
    std::ostringstream out, err;
    const int status = run(arguments, out, err);
    return {status, out.str(), err.str()};
}

const std::string bench = "INPUT(a)\nOUTPUT(b)\nb = NOT(a)\n";

TEST(ConvertCliTest, WritesToTheFileOrStandardOutput) {
    const TemporaryFolder folder;
    const auto netlist = folder.write("n.bench", bench).string();
    const auto toStdout = convert({netlist});
    EXPECT_EQ(toStdout.status, 0);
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
    const std::string aag = "aag 1 1 0 1 0\n2\n3\n";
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
    EXPECT_EQ(convert({folder.write("json.txt", "\n " + json).string()}).out,
              testing::documentOf(json, Format::Json));
    // By extension, in any case, even against the content; --format wins over both.
    const auto mislabelled = folder.write("x.BLIF", bench).string();
    EXPECT_EQ(convert({mislabelled}).err, "quendral-convert: " + mislabelled +
                                              ":1: expected a BLIF command, found 'INPUT(a)'\n");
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
    const auto netlist =
        folder.write("n.bench", "INPUT(a)\nOUTPUT(c)\nc = NOT(b)\nb = NOT(a)\n").string();
    EXPECT_NE(convert({netlist}).out.find("<gate y=\"2\" type=\"NOT\">\n    <input id=\"b\"/>"),
              std::string::npos);
    EXPECT_NE(convert({"--y", "order", netlist})
                  .out.find("<gate y=\"0\" type=\"NOT\">\n    <input id=\"b\"/>"),
              std::string::npos);
    EXPECT_EQ(convert({"--y=level", netlist}).out, convert({netlist}).out);
}

TEST(ConvertCliTest, InputThatCannotBeReadExitsTwoWithFileAndPlace) {
    const TemporaryFolder folder;
    const auto broken = folder.write("broken.bench", "INPUT(a)\nb = AND(a, c)\n").string();
    const auto run = convert({broken, (folder.path() / "out.xml").string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "quendral-convert: " + broken + ":2: signal 'c' is never defined\n");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "out.xml"));

    const auto binary = folder.write("cut.aig", std::string("aig 3 2 0 1 1\n6\n\x02")).string();
    EXPECT_EQ(convert({binary}).err, "quendral-convert: " + binary +
                                         ":byte 16: unexpected end of file in the AND gates\n");

    const auto missing = (folder.path() / "missing.bench").string();
    EXPECT_EQ(convert({missing}).err,
              "quendral-convert: " + missing + ": cannot be read: No such file or directory\n");
    EXPECT_EQ(convert({folder.path().string()}).err,
              "quendral-convert: " + folder.path().string() + ": cannot be read: Is a directory\n");
    EXPECT_EQ(convert({missing}).status, 2);
}

TEST(ConvertCliTest, OutputThatCannotBeWrittenExitsOne) {
    const TemporaryFolder folder;
    const auto netlist = folder.write("n.bench", bench).string();
    const auto target = (folder.path() / "no" / "such" / "folder.xml").string();
    const auto run = convert({netlist, target});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "quendral-convert: " + target + ": cannot be written: No such file or directory\n");
}

TEST(ConvertCliTest, HelpVersionAndUsage) {
    const auto help = convert({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("usage: quendral-convert [--format bench|aag|aig|blif|json] "
                                     "[--y level|order] IN [OUT]\n"));
    EXPECT_TRUE(convert({"--version"}).out.starts_with("quendral-convert "));
    for (const auto &arguments : std::vector<std::vector<std::string_view>>{
             {}, {"a", "b", "c"}, {"--frobnicate", "a"}, {"a", "--format"}}) {
        const auto wrong = convert(arguments);
        EXPECT_EQ(wrong.status, 2);
        EXPECT_TRUE(wrong.err.starts_with("usage: ")) << wrong.err;
    }
    EXPECT_EQ(
        convert({"--format", "vhdl", "a"}).err,
        "quendral-convert: --format: unknown format 'vhdl' (bench, aag, aig, blif or json)\n");
    EXPECT_EQ(convert({"--y", "up", "a"}).err,
              "quendral-convert: --y: unknown 'up' (level or order)\n");
}

} // namespace
} // namespace quendral::convert
