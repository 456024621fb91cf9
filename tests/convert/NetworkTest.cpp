// What every format shares: names, `y`, the written text.
#include "ConvertSupport.h"

#include <quendral/convert/Conversion.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace quendral::convert {
namespace {

// Tests the steps between a netlist and its written document, whatever the input format: escaping
// names, keeping ids distinct, assigning y positions and writing gates in order. Small pieces such
// as escapeAttribute and Positions are called directly. Whole netlists go through documentOf,
// which reads, positions and writes them and turns a refusal into text, or through convertNetlist
// where the file name and line in the message matter. Several netlists are generated because the
// behaviour under test appears only at sizes of thousands of gates.
TEST(NetworkTest, EscapesAttributeText) {
    EXPECT_EQ(escapeAttribute("plain N1"), "plain N1");
    EXPECT_EQ(escapeAttribute("&<>\"'"), "&amp;&lt;&gt;&quot;'");
    // Tabs and line breaks become character references because an XML parser turns literal ones in
    // an attribute value into spaces, which would change the name.
    EXPECT_EQ(escapeAttribute("a\tb\nc\r"), "a&#9;b&#10;c&#13;");
    EXPECT_EQ(escapeAttribute("vstup_č €𝄞"), "vstup_č €𝄞");
}

TEST(NetworkTest, ReplacesWhatXmlCannotHoldByReplacementCharacters) {
    const std::string fffd = "\xEF\xBF\xBD";
    // The length is given explicitly, since a plain literal would end at the zero byte.
    EXPECT_EQ(escapeAttribute(std::string("a\0b", 3)), "a" + fffd + "b");
    // The control character 7F stays: XML 1.0 allows it, unlike most of those below the space.
    EXPECT_EQ(escapeAttribute("\x01\x1F\x7F"), fffd + fffd + "\x7F");
    EXPECT_EQ(escapeAttribute("\xFF"), fffd);                                  // never in UTF-8
    EXPECT_EQ(escapeAttribute("\xC3"), fffd);                                  // cut off
    EXPECT_EQ(escapeAttribute("\xC0\xAF"), fffd + fffd);                       // overlong '/'
    EXPECT_EQ(escapeAttribute("\xE0\x80\xAF"), fffd + fffd + fffd);            // overlong '/'
    EXPECT_EQ(escapeAttribute("\xED\xA0\x80"), fffd + fffd + fffd);            // a surrogate
    // Replacement goes by byte, not by character: U+FFFE is well-formed UTF-8, but XML excludes
    // it, so its three bytes give three replacements.
    EXPECT_EQ(escapeAttribute("\xEF\xBF\xBE"), fffd + fffd + fffd);            // U+FFFE
    EXPECT_EQ(escapeAttribute("\xF4\x90\x80\x80"), fffd + fffd + fffd + fffd); // beyond U+10FFFF
    // A valid sequence is kept whole, and just the stray byte after it is replaced.
    EXPECT_EQ(escapeAttribute("\xC3\xA9\x80"), "\xC3\xA9" + fffd);
}

// mapOf parses the written document, so this also shows that the result is well-formed XML. The
// two-byte overlong sequence gives two replacements and the single FF byte one, alike at the
// network's ends and at the gate's pins.
TEST(NetworkTest, NamesThatXmlCannotHoldStillList) {
    const std::string netlist =
        std::string("INPUT(a\xC0\xAF)\nOUTPUT(b\xFF)\nb\xFF = NOT(a\xC0\xAF)\n");
    EXPECT_EQ(testing::mapOf(netlist, Format::Bench),
              "input;  id: a\xEF\xBF\xBD\xEF\xBF\xBD\n\n1. gate;  typ: NOT\n"
              "          I:a\xEF\xBF\xBD\xEF\xBF\xBD\n"
              "          O:b\xEF\xBF\xBD\n\noutput;  id: b\xEF\xBF\xBD\n\n");
}

/// Source names that differ only in what XML cannot hold: each network's inputs, XORed.
struct MergeCase {
    std::string name;
    Format format;
    std::string netlist;
    std::string inputs; ///< the ids of the network inputs, in order
};

void PrintTo(const MergeCase &c, std::ostream *out) {
    *out << c.name;
}

class NamesThatWouldMergeTest : public ::testing::TestWithParam<MergeCase> {};

TEST_P(NamesThatWouldMergeTest, StayDistinctIds) {
    const std::string text = testing::documentOf(GetParam().netlist, GetParam().format);
    // documentOf returns a refusal as text, so without this stop the id check would report a
    // puzzling empty list in place of the error.
    ASSERT_TRUE(text.starts_with("<?xml")) << text;
    // The two leading spaces select network inputs; gate pins are indented by four and do not
    // match.
    EXPECT_EQ(testing::idsOf(text, "  <input"), GetParam().inputs);
    EXPECT_EQ(testing::checkErrors(text), std::vector<std::string>{});
}

const std::string fffd = "\xEF\xBF\xBD";

// In WrittenNameKeepsIt the second and fourth inputs need no replacement and keep their names,
// which occupy the plain form and the suffix _1. The first input therefore moves on to _2 and the
// third to _3, although the first comes before the names it gives way to.
INSTANTIATE_TEST_SUITE_P(
    Netlists, NamesThatWouldMergeTest,
    ::testing::Values(
        MergeCase{"BenchLatin2", Format::Bench,
                  "INPUT(v\xFDstup)\nINPUT(v\xE1stup)\nOUTPUT(y)\ny = XOR(v\xFDstup, v\xE1stup)\n",
                  "v" + fffd + "stup v" + fffd + "stup_1"},
        MergeCase{"BlifLatin2", Format::Blif,
                  ".model m\n.inputs v\xFDstup v\xE1stup\n.outputs y\n"
                  ".names v\xFDstup v\xE1stup y\n10 1\n01 1\n.end\n",
                  "v" + fffd + "stup v" + fffd + "stup_1"},
        MergeCase{"AigerControlCharacters", Format::Aag,
                  "aag 3 2 0 1 1\n2\n4\n6\n6 2 4\ni0 a\x01\ni1 a\x02\no0 y\n",
                  "a" + fffd + " a" + fffd + "_1"},
        MergeCase{"JsonControlCharacters", Format::Json,
                  R"({ "modules": { "top": {
                     "ports": { "a\u0001": { "direction": "input", "bits": [ 2 ] },
                                "a\u0002": { "direction": "input", "bits": [ 3 ] },
                                "y": { "direction": "output", "bits": [ 4 ] } },
                     "cells": { "x": { "type": "$_XOR_",
                       "port_directions": { "A": "input", "B": "input", "Y": "output" },
                       "connections": { "A": [ 2 ], "B": [ 3 ], "Y": [ 4 ] } } } } } })",
                  "a" + fffd + " a" + fffd + "_1"},
        // A name that needs no replacement keeps it, wherever it stands.
        MergeCase{"WrittenNameKeepsIt", Format::Bench,
                  "INPUT(a\xFF)\nINPUT(a\xEF\xBF\xBD)\nINPUT(a\xFE)\nINPUT(a\xEF\xBF\xBD_1)\n",
                  "a" + fffd + "_2 a" + fffd + " a" + fffd + "_3 a" + fffd + "_1"}),
    [](const ::testing::TestParamInfo<MergeCase> &info) { return info.param.name; });

TEST(NetworkTest, PositionsBeyond32BitsAreKept) {
    // The low 32 bits of 2^33 are all zero, so a position cut to four bytes would read back as 0.
    const std::uint64_t far = std::uint64_t{1} << 33;
    // A large position can arrive by set or by push_back, and either way the entries stored before
    // it, `nowhere` among them, must read back unchanged.
    for (const bool bySet : {false, true}) {
        SCOPED_TRACE(bySet ? "set" : "added");
        Positions positions;
        const std::vector<std::uint64_t> before = {0, 12, nowhere, UINT32_MAX - 1};
        for (const std::uint64_t position : before)
            positions.push_back(position);
        if (bySet)
            positions.set(1, far);
        else
            positions.push_back(far);
        positions.push_back(UINT32_MAX);
        std::vector<std::uint64_t> expected = before;
        if (bySet)
            expected[1] = far;
        else
            expected.push_back(far);
        expected.push_back(UINT32_MAX);
        ASSERT_EQ(positions.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(positions[i], expected[i]) << i;
    }
    Positions edge; // the first position that four bytes cannot hold is not `nowhere`
    edge.push_back(nowhere);
    edge.push_back(UINT32_MAX);
    EXPECT_EQ(edge[0], nowhere);
    EXPECT_EQ(edge[1], UINT32_MAX);
}

TEST(NetworkTest, ManyGatesAreWrittenWholeAndInOrder) {
    // Gates are written a few thousand at a time, on several threads: each once, in order.
    std::string netlist = "INPUT(a)\n";
    std::string outputs;
    // 12295 gates are three times 4096 and 7 more, so a remainder must be written too. Each gate
    // reads the one before it, which fixes their order.
    for (int i = 0; i < 3 * 4096 + 7; ++i) {
        const std::string name = "g" + std::to_string(i);
        netlist += name + " = NOT(" + (i == 0 ? "a" : "g" + std::to_string(i - 1)) + ")\n";
        outputs += (i == 0 ? "" : " ") + name;
    }
    const std::string text = testing::documentOf(netlist, Format::Bench, YMode::Order);
    EXPECT_EQ(testing::idsOf(text, "    <output"), outputs);
    // Checks that the end of the last group and the root's closing tag are both there.
    EXPECT_TRUE(text.ends_with("  </gate>\n</network>\n"));
}

TEST(NetworkTest, LevelsBeyond32BitsAreRefusedWithAdvice) {
    // A chain of 46341 gates and a level 46342 gates wide: 46340 × 46342 > 2^31 - 1.
    std::string netlist = "INPUT(a)\n";
    // The smallest length that is refused: the chain reaches level 46341 and the widest level
    // holds 46342 gates, whose product is the 2147534622 in the message. With 46340 the product
    // would be 46340 × 46341 = 2147441940, which still fits.
    constexpr int length = 46341;
    netlist += "c0 = NOT(a)\n";
    for (int i = 1; i < length; ++i)
        netlist.append("c")
            .append(std::to_string(i))
            .append(" = NOT(c")
            .append(std::to_string(i - 1))
            .append(")\n");
    // These gates read the input directly, so they share the first level with c0, which makes it
    // 46342 wide.
    for (int i = 0; i < length; ++i)
        netlist.append("w").append(std::to_string(i)).append(" = NOT(a)\n");
    const Network network = testing::read(netlist, Format::Bench);
    try {
        network.positions(YMode::Level);
        ADD_FAILURE() << "accepted";
    } catch (const NetlistError &error) {
        EXPECT_EQ(std::string(error.what()),
                  "with --y level the largest y would be 2147534622 (level 46341, 46342 gates in "
                  "the widest level), beyond 2147483647; use --y order");
    }
    // The same network still works after the refusal. Order mode numbers the 92682 gates from 0,
    // so the last gets 92681.
    EXPECT_EQ(network.positions(YMode::Order).back(), 2 * length - 1);
}

/// A network large enough to be levelled while its names are written fails as a small one
/// does: a loop by the gate its message names, and a fault of the names or drivers before it.
TEST(NetworkTest, LargeNetworksFailAsSmallOnes) {
    std::string chain = "INPUT(a)\nOUTPUT(c4999)\nc0 = NOT(a)\n";
    for (int i = 1; i < 5000; ++i)
        chain += "c" + std::to_string(i) + " = NOT(c" + std::to_string(i - 1) + ")\n";
    const auto failure = [](const std::string &netlist) {
        std::istringstream in(netlist);
        ConversionOptions options;
        options.format = Format::Bench;
        try {
            convertNetlist(in, "big.bench", options);
        } catch (const NetlistError &error) {
            return std::string(error.what());
        }
        return std::string("converted");
    };
    // The chain alone must convert, so that the failures below can come only from the lines
    // appended to it.
    EXPECT_EQ(failure(chain), "converted");
    const std::string loop = "x = AND(a, z)\nz = NOT(x)\n";
    EXPECT_EQ(failure(chain + loop),
              "big.bench:5003: signal 'x' depends on itself through a loop with no flip-flop");
    EXPECT_EQ(failure(chain + loop + "c5 = NOT(a)\n"),
              "big.bench:5005: signal 'c5' is already defined on line 8");
}

} // namespace
} // namespace quendral::convert
