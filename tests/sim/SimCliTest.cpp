// quendral-sim run in-process: vectors in both forms, random vectors, truth tables, watched nets,
// the Value Change Dump, and every exit status.
#include "QuendralSim.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace quendral::simcli {
namespace {

const std::string c17 = std::string(QUENDRAL_CIRCUITS_DIR) + "/iscas85/c17.bench";

struct Ran {
    int status;
    std::string out, err;
};

// The arguments leave out the program's name, and with no `input` a read of standard input meets
// its end at once.
Ran runWith(std::vector<std::string> arguments, const std::string &input = {}) {
    // The views point into `arguments`, a copy owned by this call, so they stay valid until run
    // returns.
    std::vector<std::string_view> views(arguments.begin(), arguments.end());
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = run(views, in, out, err);
    return {status, out.str(), err.str()};
}

struct CliCase {
    const char *name;
    std::vector<std::string> arguments;
    std::string input;
    int status;
    std::string out;
    std::string err;
};

class Cli : public ::testing::TestWithParam<CliCase> {};

TEST_P(Cli, PrintsAndExits) {
    const CliCase &c = GetParam();
    const Ran ran = runWith(c.arguments, c.input);
    EXPECT_EQ(ran.status, c.status) << c.name << "\n" << ran.err;
    EXPECT_EQ(ran.out, c.out) << c.name;
    EXPECT_EQ(ran.err, c.err) << c.name;
}

// A two-bit counter: q0 flips on a cycle with en at 1, and q1 flips when q0 is 1 as well. Outputs
// print as q0 then q1, so the low bit stands on the left and the count 2 reads `01`.
const std::string counter = "INPUT(en)\nOUTPUT(q0)\nOUTPUT(q1)\nq0 = DFF(d0)\nq1 = DFF(d1)\n"
                            "d0 = XOR(q0, en)\nc0 = AND(q0, en)\nd1 = XOR(q1, c0)\n";

// In the table N1 changes slowest and N7 fastest, so `00001 01` means that with only N7 at 1, N22
// is 0 and N23 is 1.
std::vector<CliCase> cliCases() {
    // Worked out apart from the simulator, from c17's six NANDs.
    const std::string c17Table =
        "N1 N2 N3 N6 N7 | N22 N23\n"
        "00000 00\n00001 01\n00010 00\n00011 01\n00100 00\n00101 01\n00110 00\n00111 00\n"
        "01000 11\n01001 11\n01010 11\n01011 11\n01100 11\n01101 11\n01110 00\n01111 00\n"
        "10000 00\n10001 01\n10010 00\n10011 01\n10100 10\n10101 11\n10110 10\n10111 10\n"
        "11000 11\n11001 11\n11010 11\n11011 11\n11100 11\n11101 11\n11110 10\n11111 10\n";
    // Pairs carry over from line to line: after `N3=1 N6=1` and `N2=1` the inputs stand at 01110,
    // whose table row gives 00, and `N1=x` then makes them x1110. Rows 01110 and 11110 give 00 and
    // 10, so N22 becomes x while N23 stays 0. A positional line must give all five values.
    return {
        {"positional vectors, comments and blank lines",
         {c17},
         "00000\n1 1 1 1 1 # all ones\n\n   # nothing\n0000x\n",
         0,
         "00\n10\n0x\n",
         ""},
        {"name=value pairs keep the other inputs",
         {c17},
         "N1=0 N2=0 N3=0 N6=0 N7=0\nN3=1 N6=1\nN2=1\nN1=x\n",
         0,
         "00\n00\n00\nx0\n",
         ""},
        {"watched nets after the outputs",
         {"--watch", "N10", "--watch", "N11", c17},
         "11111\n00110\n",
         0,
         "10 00\n00 10\n",
         ""},
        {"truth table", {"--truth-table", c17}, "", 0, c17Table, ""},
        {"a bad value stops after the lines before it",
         {c17},
         "00000\n00200\n11111\n",
         2,
         "00\n",
         "quendral-sim: standard input:2: '2' is not 0, 1 or x\n"},
        {"too few values",
         {c17},
         "0000\n",
         2,
         "",
         "quendral-sim: standard input:1: expected 5 values, one per network input, found 4\n"},
        {"an unknown input name",
         {c17},
         "N9=1\n",
         2,
         "",
         "quendral-sim: standard input:1: no network input has the id 'N9'\n"},
        {"a pair without =",
         {c17},
         "N1=1 N2\n",
         2,
         "",
         "quendral-sim: standard input:1: expected name=value, found 'N2'\n"},
        {"an unknown watched net",
         {"--watch", "nope", c17},
         "",
         2,
         "",
         "quendral-sim: --watch: no net has the id 'nope'\n" +
             std::string(
                 "usage: quendral-sim [--vectors FILE | --random N [--seed S] | --truth-table] "
                 "[--csv]\n                    [--watch ID]... [--vcd FILE [--vcd-all]] [--zero] "
                 "[--threads N]\n"
                 "                    [--liberty FILE]... [--cells FILE.v]... [--top NAME] IN\n")},
    };
}

// GoogleTest accepts only letters, digits and underscores in these names, so the index is used;
// the cases' own names hold spaces. A case put in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Table, Cli, ::testing::ValuesIn(cliCases()),
                         [](const auto &info) { return "case" + std::to_string(info.index); });

TEST(CliTruthTable, CsvHasAllRows) {
    const Ran ran = runWith({"--truth-table", "--csv", c17});
    EXPECT_EQ(ran.status, 0);
    std::istringstream lines(ran.out);
    std::string line;
    int count = 0;
    while (std::getline(lines, line))
        ++count;
    EXPECT_EQ(count, 33);
    EXPECT_TRUE(ran.out.starts_with("N1,N2,N3,N6,N7,N22,N23\n0,0,0,0,0,0,0\n0,0,0,0,1,0,1\n"));
}

// Status 2 stands for arguments or input that cannot be used, status 1 for a network that is read
// but cannot be mapped.
TEST(CliStatuses, ReadMapAndArguments) {
    EXPECT_EQ(runWith({"/nonexistent/c17.bench"}).status, 2);
    // `-` reads the network from standard input, which is free here because --random supplies the
    // vectors. The XML is well formed, but its AND gate has no input, so the failure comes from
    // the map.
    const Ran mapFails = runWith({"--random", "1", "-"},
                                 "<network><gate type=\"AND\"><output id=\"a\"/></gate></network>");
    EXPECT_EQ(mapFails.status, 1) << mapFails.err;
    EXPECT_EQ(runWith({"--random", "1", "--truth-table", c17}).status, 2);
    EXPECT_EQ(runWith({"--seed", "3", c17}).status, 2);
    EXPECT_EQ(runWith({"--random", "x", c17}).status, 2);
    EXPECT_EQ(runWith({"-"}).status, 2); // IN and the vectors both standard input
    EXPECT_EQ(runWith({"--bogus", c17}).status, 2);
    EXPECT_EQ(runWith({"--help"}).status, 0);
}

// Rows double with each input: 24 inputs already give 16,777,216 rows, and 32 would give
// 4,294,967,296.
TEST(CliStatuses, TruthTableRefusedAbove24InputsWithNothingPrinted) {
    const Ran ran =
        runWith({"--truth-table", std::string(QUENDRAL_CIRCUITS_DIR) + "/epfl/dec.aig"});
    // dec has 8 inputs: accepted; c6288 has 32: refused
    EXPECT_EQ(ran.status, 0);
    const Ran refused =
        runWith({"--truth-table", std::string(QUENDRAL_CIRCUITS_DIR) + "/iscas85/c6288.bench"});
    EXPECT_EQ(refused.status, 2);
    // Empty output shows that the limit is checked before the header line goes out.
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "quendral-sim: --truth-table: the network has 32 inputs; a truth "
                           "table is written for at most 24\n");
}

TEST(CliSequential, EachLineIsACycle) {
    quendral::testing::TemporaryFolder folder;
    const auto bench = folder.write("counter.bench", counter);
    // Each line prints the state held before its clock edge: the first three show 0, 1 and 2 as
    // 00, 10 and 01, the fourth shows 3 as 11, and its en = 0 keeps 3 for the fifth.
    const Ran zero = runWith({"--zero", bench.string()}, "1\n1\n1\n0\n1\n");
    EXPECT_EQ(zero.out, "00\n10\n01\n11\n11\n");
    // Without --zero the flip-flops start at x, and XOR with an x input is x, so the counter never
    // reaches a known value.
    const Ran unknown = runWith({bench.string()}, "1\n1\n");
    EXPECT_EQ(unknown.out, "xx\nxx\n");
}

TEST(CliRandom, SameSeedSameVectorsAndCountRespected) {
    const Ran a = runWith({"--random", "100", "--seed", "5", c17});
    const Ran b = runWith({"--random", "100", "--seed", "5", c17});
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(std::count(a.out.begin(), a.out.end(), '\n'), 100);
    EXPECT_EQ(a.out.find('x'), std::string::npos);
}

TEST(CliVcd, WritesAFileThatGtkwaveReads) {
    quendral::testing::TemporaryFolder folder;
    const auto vcd = folder.path() / "c17.vcd";
    const Ran ran =
        runWith({"--vcd", vcd.string(), "--watch", "N11", c17}, "00000\n11111\nx1111\n");
    EXPECT_EQ(ran.status, 0) << ran.err;
    // The codes !, " and # go to N22, N23 and the watched N11. Time 0 dumps all three; later times
    // list only changes. From 00000 to 11111, N22 rises and N11 falls while N23 stays 0, so #1
    // holds `1!` and `0#`; at x1111 only N22 changes, giving `x!`.
    EXPECT_EQ(quendral::testing::readFile(vcd),
              "$version quendral-sim $end\n$timescale 1ns $end\n$scope module network $end\n"
              "$var wire 1 ! N22 $end\n$var wire 1 \" N23 $end\n$var wire 1 # N11 $end\n"
              "$upscope $end\n$enddefinitions $end\n"
              "#0\n$dumpvars\n0!\n0\"\n1#\n$end\n#1\n1!\n0#\n#2\nx!\n");
    // The exact text is compared before this point, so a machine without vcd2fst still tests it;
    // the skip drops only what follows.
    if (std::system("command -v vcd2fst >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "vcd2fst (package gtkwave) is not installed";
    const auto fst = folder.path() / "c17.fst";
    const std::string command = "vcd2fst '" + vcd.string() + "' '" + fst.string() + "' >/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(std::filesystem::file_size(fst) > 0);
    // Every net of a network with flip-flops, over cycles.
    const auto all = folder.path() / "all.vcd";
    const auto bench = folder.write("counter.bench", counter);
    EXPECT_EQ(
        runWith({"--vcd", all.string(), "--vcd-all", "--zero", bench.string()}, "1\n1\n1\n").status,
        0);
    const std::string again = "vcd2fst '" + all.string() + "' '" + fst.string() + "' >/dev/null";
    EXPECT_EQ(std::system(again.c_str()), 0);
}

TEST(CliVcd, AnUnwritableDumpIsStatus3) {
    const Ran ran = runWith({"--vcd", "/nonexistent/folder/x.vcd", c17}, "00000\n");
    EXPECT_EQ(ran.status, 3);
}

/// Vector lines of 0, 1 and x for `inputs` inputs, the same every run.
std::string vectorLines(std::size_t inputs, std::size_t count) {
    // The standard fixes the numbers mt19937 yields for a seed, and `% 5` keeps the choice the
    // same on each platform, which a library distribution would not promise.
    std::mt19937 generator(11);
    std::string lines;
    for (std::size_t line = 0; line < count; ++line) {
        for (std::size_t i = 0; i < inputs; ++i)
            lines += "01x01"[generator() % 5];
        lines += '\n';
    }
    return lines;
}

/// Batches on several threads print what one thread prints, in order, in every mode; a ring of
/// batches in flight smaller than the run wraps around. c7552 is large enough for its gates to
/// be levelled while its names are written, and numbered by the map while its nets are.
TEST(CliThreads, ManyThreadsPrintWhatOnePrints) {
    const std::string c880 = std::string(QUENDRAL_CIRCUITS_DIR) + "/iscas85/c880.bench";
    const std::string c7552 = std::string(QUENDRAL_CIRCUITS_DIR) + "/iscas85/c7552.bench";
    const std::string int2float = std::string(QUENDRAL_CIRCUITS_DIR) + "/epfl/int2float.aig";
    struct Case {
        std::vector<std::string> arguments;
        std::string input;
    };
    // Each case must yield at least 1000 lines for the count check below; int2float's 11 inputs
    // give 2048 rows and a header. The 60 is c880's input count, and another width would be
    // refused.
    const std::vector<Case> cases = {
        {{"--random", "2000", "--seed", "3", c880}, ""},
        {{"--random", "1000", c7552}, ""},
        {{"--random", "1000", "--csv", "--watch", "N1", c880}, ""},
        {{"--truth-table", int2float}, ""},
        {{c880}, vectorLines(60, 1500)},
    };
    for (const Case &c : cases) {
        auto one = c.arguments, several = c.arguments;
        one.insert(one.begin(), {"--threads", "1"});
        several.insert(several.begin(), {"--threads", "3"});
        const Ran reference = runWith(one, c.input), threaded = runWith(several, c.input);
        EXPECT_EQ(reference.status, 0) << reference.err;
        // Guards against two outputs that match only because both are empty or short.
        EXPECT_GT(std::count(reference.out.begin(), reference.out.end(), '\n'), 999);
        EXPECT_EQ(threaded.status, 0) << threaded.err;
        EXPECT_EQ(threaded.out, reference.out) << c.arguments.front();
    }
}

/// A wrong vector line: every line before it is printed, on one thread or several.
TEST(CliThreads, AWrongLineEndsAfterTheLinesBeforeIt) {
    const std::string c880 = std::string(QUENDRAL_CIRCUITS_DIR) + "/iscas85/c880.bench";
    const std::string input = vectorLines(60, 700) + "0101\n" + vectorLines(60, 10);
    const Ran one = runWith({"--threads", "1", c880}, input);
    const Ran several = runWith({"--threads", "4", c880}, input);
    EXPECT_EQ(one.status, 2);
    EXPECT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), 700);
    EXPECT_EQ(several.status, one.status);
    EXPECT_EQ(several.out, one.out);
    EXPECT_EQ(several.err, one.err);
    EXPECT_EQ(runWith({"--threads", "0", c880}).status, 2);
    EXPECT_EQ(runWith({"--threads", "many", c880}).status, 2);
}

/// Takes `room` bytes, then fails every write.
class FillingBuffer final : public std::streambuf {
public:
    explicit FillingBuffer(std::size_t room) : room_(room) {}

protected:
    // Accepting fewer bytes than asked reports failure: the stream then sets badbit. With 904
    // bytes of room, a write of 4096 takes 904 and leaves 0; the bytes themselves are dropped.
    std::streamsize xsputn(const char *, std::streamsize count) override {
        const auto taken = std::min<std::streamsize>(count, static_cast<std::streamsize>(room_));
        room_ -= static_cast<std::size_t>(taken);
        return taken;
    }
    // No put area is ever set, so each single character put to the buffer arrives here. Returning
    // eof means failure; returning `c` means it was taken.
    int_type overflow(int_type c) override {
        if (room_ == 0 || traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::eof();
        --room_;
        return c;
    }

private:
    // Shared by both write paths. It never wraps below 0, since xsputn takes at most this much and
    // overflow checks for 0 first.
    std::size_t room_;
};

TEST(CliThreads, AFullOutputIsStatus3) {
    const std::string c880 = std::string(QUENDRAL_CIRCUITS_DIR) + "/iscas85/c880.bench";
    for (const char *threads : {"1", "4"}) {
        const std::vector<std::string_view> arguments = {"--threads", threads, "--random", "100000",
                                                         c880};
        std::istringstream in;
        // Made anew for each thread count, since a run uses up its room, and declared before
        // `out`, which points to it without owning it.
        FillingBuffer full(5000);
        std::ostream out(&full);
        std::ostringstream err;
        EXPECT_EQ(run(arguments, in, out, err), 3) << threads;
        EXPECT_EQ(err.str(), "quendral-sim: cannot write the values to standard output\n");
    }
}

/// A Verilog netlist of Liberty cells runs as the same network in plain gates does; without its
/// library it is refused.
TEST(SimCli, VerilogWithItsLibraryMatchesPlainGates) {
    const std::string data = std::string(QUENDRAL_SOURCE_DIR) + "/tests/data/";
    // The same seed draws the same vectors, so the comparison relies on both files listing their
    // inputs and outputs in the same order.
    const std::vector<std::string> random = {"--random", "300", "--seed", "7", "--zero"};
    auto withCells = random, plain = random;
    withCells.insert(withCells.end(), {"--liberty", data + "liberty/small.lib", "--top", "cells",
                                       data + "sim/cells.v"});
    plain.push_back(data + "sim/cells.bench");
    const Ran cells = runWith(withCells), gates = runWith(plain);
    EXPECT_EQ(cells.status, 0) << cells.err;
    EXPECT_EQ(cells.err, "");
    EXPECT_EQ(cells.out, gates.out);
    EXPECT_EQ(std::count(cells.out.begin(), cells.out.end(), '\n'), 300);

    // Without --liberty the cell names have no meaning, so the file is refused as unusable input,
    // and the message must name the option that helps.
    const Ran refused = runWith({"--random", "1", data + "sim/cells.v"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("cell NAND2 is unknown: give its library with --liberty FILE"),
              std::string::npos)
        << refused.err;
}

} // namespace
} // namespace quendral::simcli
