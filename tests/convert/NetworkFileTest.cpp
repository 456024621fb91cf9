/*
 * Feeds small netlists and XML documents to readNetworkFile, from temporary files and from a
 * string stream, and checks the inputs, warnings and exceptions that come back. A temporary file
 * has to outlive the read and the checks on its path, because its folder goes when the object
 * does. The resulting document is reduced to a string of its input ids, which lets one expectation
 * serve both kinds of source. The byte strings near the top are shared by several tests, so a
 * change to their names or line breaks also changes the ids and line numbers expected further
 * down.
 */
#include <quendral/convert/NetworkFile.h>

#include <quendral/convert/Conversion.h>

#include <quendral/map/Failure.h>
#include <quendral/map/Listing.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace quendral::testing {
namespace {

namespace fs = std::filesystem;

/// A file in a fresh folder of its own, removed with it.
class TemporaryFile {
public:
    // The counter gives every object its own folder, so files of the same name do not meet within
    // one run. The file keeps exactly the given name, because its extension is part of what is
    // tested.
    TemporaryFile(const std::string &name, const std::string &bytes)
        : folder_(fs::temp_directory_path() /
                  ("quendral-networkfile-" +
                   std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   std::to_string(counter_++))) {
        fs::create_directories(folder_);
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before anyone reads it. Binary mode keeps the bytes as given.
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
        path_ = (folder_ / name).string();
    }
    ~TemporaryFile() { fs::remove_all(folder_); }
    const std::string &path() const { return path_; }

private:
    static inline int counter_ = 0;
    fs::path folder_;
    std::string path_;
};

// Looks at the direct children of the root, so the inputs nested in a gate are not counted. Each
// id is followed by a space: inputs a and b give "a b ", and an input without an id would leave a
// lone space.
std::string inputIds(const Document &document) {
    std::string ids;
    const Document::Node root = document.root();
    for (std::size_t i = 0; i < document.childCount(root); ++i)
        if (const Document::Node child = document.child(root, i);
            child.kind == Document::Kind::Input)
            ids += std::string(document.attribute(child, "id").value_or("")) + " ";
    return ids;
}

// The same AND gate twice, as a netlist and as a document, so both must yield "a b ".
const std::string bench = "INPUT(a)\nINPUT(b)\nOUTPUT(y)\ny = AND(a, b)\n";
const std::string document = "<network><input id='a'/><input id='b'/><gate y='1' type='AND'>"
                             "<input id='a'/><input id='b'/><output id='y'/></gate>"
                             "<output id='y'/></network>";
// Two names that are written alike once their bytes that are not UTF-8 are replaced.
const std::string warnedBench = "INPUT(v\xFDstup)\nINPUT(v\xE1stup)\nOUTPUT(y)\n"
                                "y = XOR(v\xFDstup, v\xE1stup)\n";

TEST(NetworkFile, ReadsDocumentsAndNetlistsByNameOrFirstBytes) {
    struct Case {
        std::string name, bytes, inputs;
        std::size_t warnings;
    };
    // In the last case the bytes FD and E1 both become U+FFFD, written EF BF BD. The two inputs
    // would then share one id, so the second gets the suffix _1 and there is one warning.
    for (const Case &c : {
             Case{"net.xml", document, "a b ", 0},
             Case{"net.bench", bench, "a b ", 0},
             Case{"no-extension", bench, "a b ", 0}, // told by its first bytes
             Case{"net.txt", document, "a b ", 0},   // markup is a document
             Case{"names.bench", warnedBench, "v\xEF\xBF\xBDstup v\xEF\xBF\xBDstup_1 ", 1},
         }) {
        const TemporaryFile file(c.name, c.bytes);
        const convert::NetworkFile read = convert::readNetworkFile(file.path());
        EXPECT_EQ(inputIds(read.document), c.inputs) << c.name;
        ASSERT_EQ(read.warnings.size(), c.warnings) << c.name;
        for (const convert::ConversionWarning &warning : read.warnings)
            EXPECT_EQ(warning.line.rfind(file.path() + ":2: warning: ", 0), 0u) << warning.line;
    }
}

TEST(NetworkFile, WarningsCarryTheirCodeAndPartsBesideTheirLine) {
    struct Case {
        std::string bytes;
        convert::WarningCode code;
        std::string what;
    };
    for (const Case &c : {
             Case{warnedBench, convert::WarningCode::NameSuffixed, "name"},
             Case{"INPUT(a)\nOUTPUT(y)\nOUTPUT(z)\ny = T\xFD(a)\nz = T\xE1(a)\n",
                  convert::WarningCode::TypeSuffixed, "type"},
         }) {
        const TemporaryFile file("warned.bench", c.bytes);
        const convert::NetworkFile read = convert::readNetworkFile(file.path());
        // Must stop the test on failure, as the next line takes the first element.
        ASSERT_EQ(read.warnings.size(), 1u) << c.what;
        const convert::ConversionWarning &warning = read.warnings[0];
        const convert::Warning &parts = warning.warning;
        EXPECT_EQ(parts.code, c.code);
        EXPECT_TRUE(parts.notUtf8);
        EXPECT_EQ(warning.unit, convert::PositionUnit::Line);
        // The line below prints this position as a number, which makes sense only when the holder
        // of the wanted id has a place.
        EXPECT_NE(parts.holderPosition, convert::nowhere);
        // The parts make the English line that quendral-convert prints.
        EXPECT_EQ(warning.line, warning.place + ": warning: " + c.what + " " + parts.source +
                                    " is written " + parts.written + ": " + parts.wanted +
                                    " is already the id of " + parts.holder + " (line " +
                                    std::to_string(parts.holderPosition) +
                                    "); --encoding NAME reads text that is not UTF-8 (e.g. "
                                    "--encoding windows-1250)");
        EXPECT_EQ(warning.place.rfind(file.path() + ":", 0), 0u);
    }
}

TEST(NetworkFile, StandardInputIsReadWholeAndToldByItsFirstBytes) {
    for (const std::string &bytes : {bench, document}) {
        // The path "-" takes the text from the given stream. There is no extension to go by, so
        // both kinds must be told apart by content.
        std::istringstream in(bytes);
        EXPECT_EQ(inputIds(convert::readNetworkFile("-", {}, &in).document), "a b ");
    }
    std::istringstream warned(warnedBench);
    const auto read = convert::readNetworkFile("-", {}, &warned);
    ASSERT_EQ(read.warnings.size(), 1u);
    // Without a file name, "standard input" takes the place of the path.
    EXPECT_EQ(read.warnings[0].line.rfind("standard input:2: warning: ", 0), 0u);
}

TEST(NetworkFile, FailuresSayWhatAndWhere) {
    const TemporaryFile broken("broken.bench", "INPUT(a)\nb = AND(a, c)\n");
    try {
        convert::readNetworkFile(broken.path());
        // Reached only when nothing was thrown; without it an accepted netlist would pass the
        // test.
        ADD_FAILURE() << "a netlist with an undefined signal was read";
    } catch (const convert::NetlistError &error) {
        EXPECT_EQ(std::string(error.what()), broken.path() + ":2: signal 'c' is never defined");
    }
    // The input element is not closed. This, a missing file and a directory given as a file all
    // end in a Failure, where the netlist above gave a NetlistError.
    const TemporaryFile badXml("bad.xml", "<network><input id='a'></network>");
    EXPECT_THROW(convert::readNetworkFile(badXml.path()), Failure);
    EXPECT_THROW(convert::readNetworkFile(badXml.path() + ".missing"), Failure);
    EXPECT_THROW(convert::readNetworkFile(fs::temp_directory_path().string()), Failure);
}

} // namespace
} // namespace quendral::testing
