// The Liberty reader: the cells of a small library with every construct, the real libraries
// Debian's qflow installs, and a refusal with its place for each kind of malformed library.
#include "TestSupport.h"
#include <quendral/convert/CellType.h>
#include <quendral/convert/Liberty.h>

#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>
#include <string>

namespace quendral::convert {
namespace {

// The two literals are joined at compile time, so the macro has to expand to a string literal.
const std::string smallLibrary = QUENDRAL_SOURCE_DIR "/tests/data/liberty/small.lib";

TEST(LibertyTest, EveryConstructOfTheSmallLibrary) {
    CellLibrary library;
    readLiberty(smallLibrary, library);
    // The expected type texts name the inputs, then after ';' the outputs, then a function for
    // each output: an AOI21 has inputs A, B, C and output Y with f.Y=!(A&B|C). A three-state
    // output adds z.Y, a flip-flop or latch its state names and their expressions. TIEHI has no
    // inputs, so nothing stands before its ';'.
    const std::map<std::string, std::string> expected = {
        {"NAND2", "NAND2 pins=A,B;Y f.Y=!(A&B)"},
        {"AOI21", "AOI21 pins=A,B,C;Y f.Y=!(A&B|C)"},
        {"FA", "FA pins=A,B,CI;S,CO f.S=A^B^CI f.CO=A&B|A&CI|B&CI"},
        {"DFFR", "DFFR pins=CLK,D,R;Q,QN ff=IQ,IQN ff.next_state=D ff.clocked_on=CLK "
                 "ff.clear=!R f.Q=IQ f.QN=IQN"},
        {"LAT", "LAT pins=D,G;Q latch=IQ,IQN latch.data_in=D latch.enable=G f.Q=IQ"},
        {"TBUF", "TBUF pins=A,EN;Y f.Y=A z.Y=!EN"},
        {"MUX2V", "MUX2V pins=D[1],D[0],S;Y f.Y=D[1]&S|D[0]&!S"},
        {"PAIR", "PAIR pins=A;Q0,Q1 f.Q0=A f.Q1=!A"},
        {"TIEHI", "TIEHI pins=;Y f.Y=1"},
    };
    // The loop looks up expected names alone, so a surplus cell would pass unseen without this
    // count.
    ASSERT_EQ(library.size(), expected.size());
    for (const auto &[name, type] : expected) {
        // Stops the test here with the cell's name; at() on the next line would throw for a
        // missing one.
        ASSERT_TRUE(library.contains(name)) << name;
        EXPECT_EQ(library.at(name).type, type);
    }
    // A bus is one port over several pins. MUX2V has four pins, D[1], D[0], S and Y, but three
    // ports: port D holds the pin indices 0 and 1, which are D[1] and D[0] in the order of the
    // type text.
    const Cell &mux = library.at("MUX2V");
    ASSERT_EQ(mux.ports.size(), 3u);
    EXPECT_EQ(mux.ports[0].name, "D");
    EXPECT_EQ(mux.ports[0].pins, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_TRUE(library.at("DFFR").sequential);
    EXPECT_FALSE(library.at("FA").sequential);
}

TEST(LibertyTest, GzipCompressedLibrariesAreRead) {
    quendral::testing::TemporaryFolder folder;
    const auto path = folder.path() / "small.lib.gz";
    const std::string text = quendral::testing::readFile(smallLibrary);
    // Packs the same small library, so the reader must come to the same nine cells that the test
    // above lists.
    gzFile file = gzopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    gzwrite(file, text.data(), static_cast<unsigned>(text.size()));
    // Closing writes out what zlib still buffers and the gzip trailer. It has to come before
    // readLiberty, which would otherwise meet a cut-off file.
    gzclose(file);
    CellLibrary library;
    readLiberty(path.string(), library);
    EXPECT_EQ(library.size(), 9u);
}

TEST(LibertyTest, TheRealLibrariesOfQflowAreRead) {
    const std::filesystem::path tech = "/usr/share/qflow/tech";
    if (!std::filesystem::exists(tech))
        GTEST_SKIP() << "qflow is not installed";
    for (const auto *file : {"osu018/osu018_stdcells.lib", "osu035/osu035_stdcells.lib",
                             "osu050/osu05_stdcells.lib"}) {
        // A fresh library for each file, so that the count below is of that file's cells and not a
        // running sum.
        CellLibrary library;
        readLiberty((tech / file).string(), library);
        EXPECT_GT(library.size(), 20u) << file;
        // The type text made from a real cell must be readable by parseCellType too; the text is
        // printed when it is not.
        for (const auto &[name, cell] : library)
            EXPECT_NO_THROW(parseCellType(cell.type)) << cell.type;
    }
}

// Gives the message of the refusal, or "read" when the text was accepted, so an unexpected success
// shows as a plain mismatch of strings. The name "lib" is what stands before the line number in
// the messages. An exception of another type is not caught and fails the test.
std::string refusal(const std::string &text) {
    try {
        CellLibrary library;
        readLibertyText(text, "lib", library);
        return "read";
    } catch (const LibraryError &error) {
        return error.what();
    }
}

TEST(LibertyTest, MalformedLibrariesAreRefusedWithTheirPlace) {
    EXPECT_EQ(refusal(""), "lib:1: no 'library' group: not a Liberty library");
    // Two groups are open when the text ends. The inner one is named, with the line where it was
    // opened, 2, and not the line where the text ran out, 3.
    EXPECT_EQ(refusal("library (x) {\n cell (a) {\n"),
              "lib:2: the group 'cell (a)' is not closed ('}' is missing)");
    EXPECT_EQ(refusal("library (x) { }\n}"), "lib:2: '}' closes no group");
    EXPECT_EQ(refusal("library (x) {\n  area 3;\n}"), "lib:2: expected ':' or '(' after 'area'");
    EXPECT_EQ(refusal("library (x) {\n  area : ;\n}"), "lib:2: the attribute 'area' has no value");
    EXPECT_EQ(refusal("library (x) {\n  name : \"abc;\n}"),
              "lib:2: the string never ends ('\"' is missing)");
    EXPECT_EQ(refusal("library (x) {\n /* open\n}"),
              "lib:2: the comment never ends ('*/' is missing)");
    EXPECT_EQ(refusal("library (x) { cell (c) {\n pin (A) { function : \"B\"; }\n} }"),
              "lib:2: pin 'A' of cell 'c' has no direction");
    EXPECT_EQ(refusal("library (x) { cell (c) {\n pin (A) { direction : sideways; }\n} }"),
              "lib:2: pin 'A' of cell 'c' has an unknown direction 'sideways'");
    EXPECT_EQ(refusal("library (x) { cell (c) { pin (A) { direction : input; }\n"
                      "pin (Y) { direction : output;\n   function : \"(A\"; }\n} }"),
              "lib:3: the function of pin 'Y' of cell 'c': function '(A' has an unclosed '('");
    EXPECT_EQ(refusal("library (x) { cell (c) {\n bus (D) { bus_type : nothing; "
                      "direction : input; }\n} }"),
              "lib:2: bus 'D' of cell 'c' has an unknown bus_type 'nothing'");
    EXPECT_EQ(refusal("library (x) { cell (c) { pin (A) { direction : input; }\n"
                      " pin (A) { direction : input; } } }"),
              "lib:2: pin 'A' of cell 'c' is declared twice");
    EXPECT_EQ(refusal("library (x) { cell (c) { pin (A) { direction : input; }\n"
                      " ff (A, AN) { next_state : \"A\"; } } }"),
              "lib:2: the state name 'A' of cell 'c' is already the name of a pin or state");
    EXPECT_EQ(refusal("library (x) { cell (c) {\n ff (IQ) { }\n} }"),
              "lib:2: 'ff' needs two state names, as ff (IQ, IQN)");
    EXPECT_EQ(refusal("library (x) { cell (c) { pin (A) \n"),
              "lib:1: the group 'cell (c)' is not closed ('}' is missing)");
}

} // namespace
} // namespace quendral::convert
