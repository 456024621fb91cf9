// Replays the fuzz seed corpora and every input a fuzzer ever crashed on through the same entry
// functions, built with the normal compiler, so the normal suite keeps the fixes.
#include "FuzzEntries.h"
#include "FuzzSimulation.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace quendral::fuzz {
namespace {

namespace fs = std::filesystem;

// Fixed at compile time through a macro. Test parameters are paths relative to this folder, and
// each replay test joins them back on before reading the file.
const fs::path fuzzDir = fs::path(QUENDRAL_SOURCE_DIR) / "tests" / "fuzz";

/// Every regular file, hidden ones (.gitkeep) aside, in the seed corpus and the regression folder
/// of one target, relative to the fuzz folder.
std::vector<std::string> inputsOf(std::string_view target) {
    std::vector<std::string> files;
    // A folder that does not exist is skipped without an error, so a target with no regressions
    // yet needs no placeholder. FuzzCorpora below notices when a corpus has gone missing.
    for (const fs::path &folder : {fuzzDir / "corpus" / target, fuzzDir / "regressions" / target}) {
        if (!fs::is_directory(folder))
            continue;
        // Subfolders are not descended into, so an input must lie directly in its target's folder
        // to be replayed.
        for (const auto &entry : fs::directory_iterator(folder))
            if (entry.is_regular_file() && !entry.path().filename().string().starts_with('.'))
                files.push_back(entry.path().lexically_relative(fuzzDir).generic_string());
    }
    // Directory iteration has no specified order. Sorting keeps the index that testName appends
    // the same from run to run for the same set of files.
    std::sort(files.begin(), files.end());
    return files;
}

// GoogleTest accepts only letters, digits and underscores in a parameter's name, and needs each
// name to be unique. The index settles clashes, such as one file name in both folders, or "a-b"
// and "a_b". For example, "corpus/sim/a-1.bin" at index 3 becomes "a_1_bin_3".
std::string testName(const ::testing::TestParamInfo<std::string> &info) {
    std::string name = fs::path(info.param).filename().string();
    // The lambda takes unsigned char because std::isalnum is undefined for negative values, which
    // a plain char may hold.
    std::replace_if(
        name.begin(), name.end(), [](unsigned char c) { return !std::isalnum(c); }, '_');
    return name + "_" + std::to_string(info.index);
}

class DocumentReplay : public ::testing::TestWithParam<std::string> {};

// Only the problem text is compared, not the outcome, so a document that is refused in an orderly
// way passes too.
TEST_P(DocumentReplay, ListsOrFailsCleanly) {
    const auto result = openAndList(quendral::testing::readFile(fuzzDir / GetParam()));
    EXPECT_EQ(result.problem, "") << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Inputs, DocumentReplay, ::testing::ValuesIn(inputsOf("document")),
                         testName);

class ConversionReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(ConversionReplay, AgreesWithTheModel) {
    EXPECT_EQ(checkConversion(quendral::testing::readFile(fuzzDir / GetParam())), "") << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Inputs, ConversionReplay, ::testing::ValuesIn(inputsOf("convert")),
                         testName);

class NetlistReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(NetlistReplay, ConvertsToAListableDocumentOrIsRefused) {
    EXPECT_EQ(checkNetlist(quendral::testing::readFile(fuzzDir / GetParam())), "") << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Inputs, NetlistReplay, ::testing::ValuesIn(inputsOf("netlist")), testName);

class SimulationReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(SimulationReplay, AgreesWithTheSlowReference) {
    EXPECT_EQ(checkSimulation(quendral::testing::readFile(fuzzDir / GetParam())), "") << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Inputs, SimulationReplay, ::testing::ValuesIn(inputsOf("sim")), testName);

/// Without a fuzzer at hand, a few thousand pseudo-random networks.
TEST(SimulationSweep, AgreesWithTheSlowReference) {
    // The seed is fixed and the standard defines the output of mt19937, so each run tests the same
    // networks.
    std::mt19937 random(2026);
    for (int round = 0; round < 3000; ++round) {
        // Lengths run from 40 to 439 bytes; a network that needs more reads zeros.
        std::string bytes(40 + random() % 400, '\0');
        for (char &byte : bytes)
            byte = static_cast<char>(random());
        const std::string problem = checkSimulation(bytes);
        // Stops at the first disagreement; later rounds would add little but noise.
        ASSERT_EQ(problem, "") << "round " << round;
    }
}

class VerilogReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(VerilogReplay, ConvertsToAListableDocumentOrIsRefused) {
    EXPECT_EQ(checkVerilog(quendral::testing::readFile(fuzzDir / GetParam())), "") << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Inputs, VerilogReplay, ::testing::ValuesIn(inputsOf("verilog")), testName);

class LibertyReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(LibertyReplay, CellsReadBackAndConvertOrTheLibraryIsRefused) {
    EXPECT_EQ(checkLiberty(quendral::testing::readFile(fuzzDir / GetParam())), "") << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Inputs, LibertyReplay, ::testing::ValuesIn(inputsOf("liberty")), testName);

// The sizes count corpus and regression files together, as inputsOf returns both.
TEST(FuzzCorpora, AreThere) {
    EXPECT_GE(inputsOf("document").size(), 5u);
    EXPECT_GE(inputsOf("convert").size(), 5u);
    EXPECT_GE(inputsOf("netlist").size(), 5u);
    EXPECT_GE(inputsOf("sim").size(), 5u);
    EXPECT_GE(inputsOf("verilog").size(), 5u);
    EXPECT_GE(inputsOf("liberty").size(), 2u);
}

/// The model itself, on the rules' corner cases, so a wrong model cannot hide a wrong routine.
TEST(ConversionModel, FollowsTheRules) {
    // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
    // would not give an int constant.
    EXPECT_EQ(modelStrToInt("  -2147483648"), -2147483647 - 1);
    EXPECT_EQ(modelStrToInt("2147483648"), std::nullopt);
    // Hexadecimal digits give the 32-bit pattern, so values above 7FFFFFFF come out negative. The
    // next case shows that leading zeros do not count towards the width.
    EXPECT_EQ(modelStrToInt("$FFFFFFFF"), -1);
    EXPECT_EQ(modelStrToInt("0x0000000080000000"), -2147483647 - 1);
    EXPECT_EQ(modelStrToInt("X1f"), 31);
    EXPECT_EQ(modelStrToInt("0"), 0);
    EXPECT_EQ(modelStrToInt("0x"), std::nullopt);
    // Leading spaces are skipped, as in the first case, but a tab is not.
    EXPECT_EQ(modelStrToInt("\t1"), std::nullopt);
    EXPECT_EQ(modelStrToInt("1 "), std::nullopt);
    EXPECT_EQ(modelStrToInt("-$1"), std::nullopt);
    EXPECT_EQ(modelStrToInt("+"), std::nullopt);
    EXPECT_EQ(modelStrToInt(""), std::nullopt);
}

} // namespace
} // namespace quendral::fuzz
