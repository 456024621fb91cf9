// A converted netlist as a document, built directly from its network: the document, places
// included, that parsing the written text gives.
#include <quendral/convert/Conversion.h>

#include <quendral/map/Listing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace quendral::convert {
namespace {

// Checks that the document convertedDocument builds straight from a network equals the one
// Document::parse makes from the text writeDocument writes for that network. The circuit test
// compares the listed maps and the place of the last root child. The fixture and text tests go
// through expectBuiltAsParsed, which repeats the comparison with and without places and leaves the
// details to firstDifference. Both sides come from the same Conversion, so a mismatch lies in
// building, writing or parsing, not in reading the netlist twice.
class TextOf final : public LineSink {
public:
    void appendLine(std::string_view line) override {
        text += line;
        text += '\n';
    }
    std::string text;
};

std::string mapOf(const Document &document) {
    TextOf map;
    listNetwork(document, map);
    return map.text;
}

// The last root child stands after everything written before it, so a line miscounted anywhere
// earlier in the built document shifts its place. That makes one comparison enough for large
// circuits, where walking all elements is left to firstDifference on the fixtures.
TEST(ConvertedDocument, IsTheDocumentOfTheWrittenText) {
    for (const char *circuit : {"iscas85/c17.bench", "iscas85/c7552.bench", "epfl/adder.aig"}) {
        SCOPED_TRACE(circuit);
        // Binary mode matters because AIGER's .aig form holds raw bytes, which a text-mode stream
        // may translate on some platforms.
        std::ifstream file(std::string(QUENDRAL_CIRCUITS_DIR) + "/" + circuit, std::ios::binary);
        const Conversion conversion = convertNetlist(file, circuit);
        std::ostringstream text;
        writeDocument(conversion.network, conversion.y, text);
        const Document written = Document::parse(text.str(), Document::Reading::Places);
        const Document piped = convertedDocument(conversion, Document::Reading::Places);
        EXPECT_EQ(mapOf(piped), mapOf(written));
        // The subtraction is unsigned, so this needs a root with at least one child; these
        // circuits provide that.
        const auto last = written.child(written.root(), written.childCount(written.root()) - 1);
        EXPECT_EQ(piped.place(piped.child(piped.root(), piped.childCount(piped.root()) - 1)),
                  written.place(last));
    }
}

/// Where two documents first differ, element by element, attribute by attribute, text by text
/// (an attribute the element lacks differs from an empty one), place by place; empty when they
/// are the same.
std::string firstDifference(const Document &built, const Document &parsed) {
    // Keeps an absent attribute apart from an empty one in the report: the first shows as (none),
    // the second as a pair of quotes.
    const auto shown = [](std::optional<std::string_view> text) {
        return text ? "'" + std::string(*text) + "'" : std::string("(none)");
    };
    // Compares one pair of nodes without descending and returns at the first difference, with
    // `where` telling the reader which pair it was. The name comes first because the later checks
    // say little about elements of different kinds.
    const auto compare = [&](Document::Node a, Document::Node b, const std::string &where) {
        if (built.name(a) != parsed.name(b))
            return where + ": " + std::string(built.name(a)) + " against " +
                   std::string(parsed.name(b));
        for (const std::string_view attribute : {vocabulary::id, vocabulary::y, vocabulary::type})
            if (built.attribute(a, attribute) != parsed.attribute(b, attribute))
                return where + " " + std::string(attribute) + ": " +
                       shown(built.attribute(a, attribute)) + " against " +
                       shown(parsed.attribute(b, attribute));
        // Equal counts are also what lets the loops below use one index for both documents:
        // without this check a shorter parsed element would be indexed past its end.
        if (built.childCount(a) != parsed.childCount(b))
            return where + ": " + std::to_string(built.childCount(a)) + " children against " +
                   std::to_string(parsed.childCount(b));
        if (const SourcePlace p = built.place(a), q = parsed.place(b); p != q)
            return where + " at " + std::to_string(p.line) + ":" + std::to_string(p.column) +
                   " against " + std::to_string(q.line) + ":" + std::to_string(q.column);
        return std::string();
    };
    // The root goes first so that its child count is known to match before the loop over its
    // children starts.
    if (std::string root = compare(built.root(), parsed.root(), "root"); !root.empty())
        return root;
    if (built.gateCount() != parsed.gateCount())
        return "gate counts differ";
    // Skipped elements are compared by number alone, not by content.
    if (built.hasPlaces() != parsed.hasPlaces() ||
        built.skippedElements().size() != parsed.skippedElements().size())
        return "places or skipped elements differ";
    // Two levels are walked, the root's children and their pins. A pin's own children are not
    // visited, though compare still checks that both sides have the same number of them.
    for (std::size_t c = 0; c < built.childCount(built.root()); ++c) {
        const Document::Node a = built.child(built.root(), c), b = parsed.child(parsed.root(), c);
        if (std::string child = compare(a, b, "child " + std::to_string(c)); !child.empty())
            return child;
        for (std::size_t p = 0; p < built.childCount(a); ++p) {
            const std::string where = "child " + std::to_string(c) + " pin " + std::to_string(p);
            if (std::string pin = compare(built.child(a, p), parsed.child(b, p), where);
                !pin.empty())
                return pin;
        }
    }
    return std::string();
}

/// Without places and with them.
void expectBuiltAsParsed(const Conversion &conversion) {
    // The text is written once and parsed under both readings, so the two rounds differ in nothing
    // but whether places are kept.
    std::ostringstream text;
    writeDocument(conversion.network, conversion.y, text);
    for (const auto reading : {Document::Reading::ModelOnly, Document::Reading::Places}) {
        const Document parsed = Document::parse(text.str(), reading);
        const Document built = convertedDocument(conversion, reading);
        // firstDifference would accept two documents that both lack places, so the built one is
        // checked against the reading itself.
        EXPECT_EQ(built.hasPlaces(), reading == Document::Reading::Places);
        EXPECT_EQ(firstDifference(built, parsed), "");
    }
}

/// Every netlist among the repository's circuits and fixtures, by its extension.
std::vector<std::string> netlistFixtures() {
    std::vector<std::string> files;
    const std::filesystem::path data = std::string(QUENDRAL_SOURCE_DIR) + "/tests/data";
    // Paths are kept relative to the data folder, so test names do not depend on where the source
    // tree lies. A missing folder makes the iterator throw while the tests are being registered.
    for (const auto &entry : std::filesystem::recursive_directory_iterator(data))
        if (entry.is_regular_file() && formatOfExtension(entry.path()).has_value())
            files.push_back(std::filesystem::relative(entry.path(), data).string());
    // Directory iteration has no specified order; sorting keeps the order of the tests the same
    // from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

class BuiltDocument : public ::testing::TestWithParam<std::string> {};

TEST_P(BuiltDocument, IsTheDocumentOfTheWrittenText) {
    const std::string data = std::string(QUENDRAL_SOURCE_DIR) + "/tests/data/";
    ConversionOptions options;
    // The suffix is matched against the whole relative path, so another fixture whose name ends in
    // cells.v would get the same library and options. Other netlists run with the defaults.
    if (GetParam().ends_with("cells.v")) // library cells
        options.verilog = {{data + "liberty/small.lib"}, {}, "cells", {}};
    std::ifstream file(data + GetParam(), std::ios::binary);
    expectBuiltAsParsed(convertNetlist(file, GetParam(), options));
}

// GoogleTest accepts letters, digits and underscores in these names, so a/b.v becomes a_b_v. Two
// paths that differ only in punctuation, such as a-b.v and a_b.v, would get the same name, which
// GoogleTest rejects. The cast is needed because isalnum is undefined for negative char values.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, BuiltDocument, ::testing::ValuesIn(netlistFixtures()), [](const auto &info) {
        std::string name = info.param;
        std::replace_if(
            name.begin(), name.end(),
            [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

/// Ids and types that XML escapes or cannot hold: markup, quotes, tabs and line breaks, control
/// characters, non-ASCII, bytes that are not UTF-8, text in a legacy encoding.
TEST(BuiltDocument, HoldsTextsAsParsingTheirEscapesGives) {
    struct Case {
        const char *name;
        Format format;
        std::string netlist;
        std::string encoding;
    };
    const std::string jsonNames =
        R"({"creator": "Yosys", "modules": {"top": {
          "attributes": {"top": "00000000000000000000000000000001"},
          "ports": {"a\tb": {"direction": "input", "bits": [2]},
                    "c\nd\re": {"direction": "input", "bits": [3]},
                    "<&>\"'": {"direction": "output", "bits": [4]},
                    "\u0001\u007f\ud83d\ude00\u00e9": {"direction": "output", "bits": [5]}},
          "cells": {"u": {"hide_name": 0, "type": "$_AND_", "parameters": {}, "attributes": {},
                          "port_directions": {"A": "input", "B": "input", "Y": "output"},
                          "connections": {"A": [2], "B": [3], "Y": [4]}},
                    "v": {"hide_name": 0, "type": "T<&\"\t>", "parameters": {}, "attributes": {},
                          "port_directions": {"A": "input", "Y": "output"},
                          "connections": {"A": [4], "Y": [5]}}},
          "netnames": {}}}})";
    // Where a hex escape is followed by the letter a, the literal is split in two: a hex escape
    // takes in all hex digits that follow it, and a is one of them.
    const std::vector<Case> cases = {
        {"markup, quotes and non-ASCII in BLIF", Format::Blif,
         ".model m\n.inputs a<b c&d \"q\" \xC4\x8D\n.outputs y>z w\n"
         ".names a<b c&d \"q\" y>z\n111 1\n.names \xC4\x8D w\n0 1\n.end\n",
         ""},
        {"bytes that are not UTF-8 and control characters", Format::Blif,
         ".model m\n.inputs a\xFF b\xFE\x01 \xED\xA0\x80\n.outputs y\n"
         ".names a\xFF b\xFE\x01 \xED\xA0\x80 y\n111 1\n.end\n",
         ""},
        {"a legacy encoding", Format::Blif,
         ".model m\n.inputs \x9A"
         "a \xE8\n.outputs y\n.names \x9A"
         "a \xE8 y\n11 1\n.end\n",
         "windows-1250"},
        {"tabs, line breaks and markup in Yosys JSON", Format::Json, jsonNames, ""},
        {"markup and quotes in bench", Format::Bench,
         "INPUT(a&b)\nINPUT(<c>)\nOUTPUT(y\"')\ny\"' = NAND(a&b, <c>)\n", ""},
        {"escaped identifiers in Verilog", Format::Verilog,
         "module m(\\a&b , \\<c> , y);\n  input \\a&b , \\<c> ;\n  output y;\n"
         "  and g(y, \\a&b , \\<c> );\nendmodule\n",
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.netlist);
        ConversionOptions options;
        // The format is set by hand because the name "netlist" passed below has no extension to
        // tell it.
        options.format = c.format;
        options.encoding = c.encoding;
        const Conversion conversion = convertNetlist(in, "netlist", options);
        // Each case names at least three signals, so this catches a reader that dropped or merged
        // names before two equally poor documents could compare as equal.
        EXPECT_GT(conversion.network.netCount(), 2u);
        expectBuiltAsParsed(conversion);
    }
}

} // namespace
} // namespace quendral::convert
