/*
 * Checks the text that listNetwork writes to a sink for a parsed Document, and the Failure it
 * throws when the document lacks something. The map has the inputs first, then the gates numbered
 * from 1 in the order of their y values, then the outputs. Since lines go to the sink as they are
 * produced, a failure leaves the earlier ones in place, and the table checks both the text and the
 * failure. Two further tests cover the sample file and a large network.
 */
#include "TestSupport.h"
#include <quendral/map/Document.h>
#include <quendral/map/Listing.h>

#include <gtest/gtest.h>

#include <string>

namespace quendral {
namespace {

using testing::TextSink;

struct ListingCase {
    const char *name;
    std::string xml;
    // Entries end with a blank line, hence the doubled "\n"; a gate's pins stand before that blank
    // line.
    std::string map;              ///< the lines written, each followed by "\n"
    // The defaults let a row that succeeds stop after `map`.
    std::string failureKind = {}; ///< empty when the listing succeeds
    std::string failureMessage = {};
};

void PrintTo(const ListingCase &listingCase, std::ostream *out) {
    *out << listingCase.name;
}

// The rows show when a fault surfaces. Inputs are written during the walk through the root's
// children, so a gate without y stops the inputs after it. A missing type or pin id is noticed
// only when that gate's turn comes: a gate with y="2" and no type still lets the one with y="1" be
// written in full.
class ListingTest : public ::testing::TestWithParam<ListingCase> {};

TEST_P(ListingTest, WritesTheNetworkMap) {
    const ListingCase &c = GetParam();
    // Parsing stands outside the try block, so a row with malformed XML fails as an unexpected
    // exception and is not mistaken for a listing failure.
    const Document document = Document::parse(c.xml);
    TextSink sink;
    std::string kind, message;
    try {
        listNetwork(document, sink);
    } catch (const Failure &failure) {
        kind = failure.kind();
        message = failure.what();
    }
    // The text is compared after a failure too, which proves that the lines written before it were
    // kept.
    EXPECT_EQ(sink.text, c.map);
    EXPECT_EQ(kind, c.failureKind);
    EXPECT_EQ(message, c.failureMessage);
}

// This has to stand above the table, whose rows copy it: objects in one file are initialised from
// top to bottom, so a later definition would still be empty.
const std::string two = "input;  id: A\n\n";

// Numbers may be signed, have leading spaces, or be hexadecimal after "$", "x" or "0x", in 32 bits
// with a sign: "$10" sorts as 16, between -3 and 20, and "$FFFFFFFF" as -1. Equal values keep
// document order, but gates with the same y text are listed together where the first stands: "5",
// "05", "5" of types a, b, c give a, c, b. A lone gate's y is not converted, so "top" passes. With
// several gates the first bad y in document order is reported, before any gate is written.
const ListingCase listingCases[] = {
    {"CompactWorkedExample",
     R"(<n><input id="A"/><input id="B"/><gate y="20" type="AND"><input id="A"/><input id="B"/>)"
     R"(<output id="C"/></gate><gate y="10" type="NOT"><input id="C"/><output id="D"/></gate>)"
     R"(<output id="D"/></n>)",
     "input;  id: A\n\ninput;  id: B\n\n1. gate;  typ: NOT\n          I:C\n          O:D\n\n"
     "2. gate;  typ: AND\n          I:A\n          I:B\n          O:C\n\noutput;  id: D\n\n"},
    {"EmptyRoot", "<network/>", ""},
    {"RootWithOnlyForeignNodes", "<n><!-- c --><?pi x?>text<wire id='1'/><![CDATA[x]]></n>", ""},
    {"InputsAndOutputsInDocumentOrderAroundGates",
     R"(<n><output id="O1"/><gate y="1" type="T"/><input id="I1"/><output id="O2"/><input id="I2"/></n>)",
     "input;  id: I1\n\ninput;  id: I2\n\n1. gate;  typ: T\n\noutput;  id: O1\n\noutput;  id: "
     "O2\n\n"},
    {"LoneGateWithWordY", R"(<n><gate y="top" type="T"/></n>)", "1. gate;  typ: T\n\n"},
    {"LoneGateWithEmptyYListedOnce", R"(<n><gate y="" type="T"/></n>)", "1. gate;  typ: T\n\n"},
    {"NegativeHexAndDecimalSortByValue",
     R"(<n><gate y="20" type="c"/><gate y="$10" type="b"/><gate y="-3" type="a"/></n>)",
     "1. gate;  typ: a\n\n2. gate;  typ: b\n\n3. gate;  typ: c\n\n"},
    {"AllNumberForms",
     R"(<n><gate y="0X1f" type="31"/><gate y="  +7" type="7"/><gate y="x10" type="16"/>)"
     R"(<gate y="$FFFFFFFF" type="-1"/><gate y="-2147483648" type="min"/><gate y="0x0" type="0"/></n>)",
     "1. gate;  typ: min\n\n2. gate;  typ: -1\n\n3. gate;  typ: 0\n\n4. gate;  typ: 7\n\n"
     "5. gate;  typ: 16\n\n6. gate;  typ: 31\n\n"},
    {"EqualValuesKeepDocumentOrderEachListedOnce",
     R"(<n><gate y="5" type="first"/><gate y="05" type="second"/><gate y="1" type="one"/></n>)",
     "1. gate;  typ: one\n\n2. gate;  typ: first\n\n3. gate;  typ: second\n\n"},
    {"IdenticalTextsListedOnceUnderConsecutiveNumbers",
     R"(<n><gate y="7" type="a"/><gate y="3" type="b"/><gate y="7" type="c"/></n>)",
     "1. gate;  typ: b\n\n2. gate;  typ: a\n\n3. gate;  typ: c\n\n"},
    {"IdenticalTextsGroupedWhereTheFirstStands",
     R"(<n><gate y="5" type="a"/><gate y="05" type="b"/><gate y="5" type="c"/></n>)",
     "1. gate;  typ: a\n\n2. gate;  typ: c\n\n3. gate;  typ: b\n\n"},
    {"PinsInDocumentOrderOtherChildrenSkipped",
     R"(<n><gate y="1" type="T">text<!-- c --><output id="o"/><pin id="x"/><input id="i"/>)"
     R"(<Input id="X"/></gate></n>)",
     "1. gate;  typ: T\n          O:o\n          I:i\n\n"},
    {"GateWithoutPins", R"(<n><gate y="1" type="T"></gate></n>)", "1. gate;  typ: T\n\n"},
    {"NamesDifferingInCaseAreForeign",
     R"(<n><Input id="a"/><GATE y="1" type="T"/><Output id="b"/><input id="c"/></n>)",
     "input;  id: c\n\n"},
    {"PrefixedNamesAreForeign",
     R"(<n xmlns:q="urn:q"><q:input id="a"/><q:gate y="1" type="T"/><gate y="2" q:type="X" type="T">)"
     R"(<q:input id="p"/></gate></n>)",
     "1. gate;  typ: T\n\n"},
    {"DeeperElementsNeverVisited",
     R"(<n><group><gate y="1" type="hidden"/><input id="hidden"/></group>)"
     R"(<gate y="2" type="T"><input id="i"><output id="hidden"/></input></gate></n>)",
     "1. gate;  typ: T\n          I:i\n\n"},
    {"ExtraAttributesIgnored",
     R"(<n><input id="a" x="1"/><gate y="1" type="T" id="g" name="n"/></n>)",
     "input;  id: a\n\n1. gate;  typ: T\n\n"},
    {"TextsPrintedExactly",
     R"(<n><input id=" a  b "/><gate y="1" type="Žluťoučký &amp; &lt;kůň&gt;"><input id=""/></gate></n>)",
     "input;  id:  a  b \n\n1. gate;  typ: Žluťoučký & <kůň>\n          I:\n\n"},

    // Failures: the lines written before stay, the failure names what went wrong.
    {"SecondGateNotANumber",
     R"(<n><input id="A"/><gate y="1" type="T"/><gate y="abc" type="U"/><gate y="x" type="V"/>)"
     R"(<output id="O"/></n>)",
     two, "EConvertError", "'abc' is not a valid integer value"},
    {"FirstNonNumberInDocumentOrderReported",
     R"(<n><gate y="9" type="T"/><gate y="1" type="T"/><gate y="second" type="T"/><gate y="0" type="T"/>)"
     R"(<gate y="fifth" type="T"/></n>)",
     "", "EConvertError", "'second' is not a valid integer value"},
    {"EmptyYAmongSeveralGates", R"(<n><gate y="" type="T"/><gate y="1" type="T"/></n>)", "",
     "EConvertError", "'' is not a valid integer value"},
    {"TabIsNoLeadingSpace", R"(<n><gate y="&#9;5" type="T"/><gate y="1" type="T"/></n>)", "",
     "EConvertError", "'\t5' is not a valid integer value"},
    {"InputWithoutId", R"(<n><input id="A"/><input/><input id="C"/></n>)", two, "EVariantError",
     "Invalid variant type conversion"},
    {"GateWithoutYStopsCollectionThere",
     R"(<n><input id="A"/><gate type="T"/><input id="late"/></n>)", two, "EVariantError",
     "Invalid variant type conversion"},
    {"GateWithoutTypeStopsBeforeItsHeader",
     R"(<n><input id="A"/><gate y="2"/><gate y="1" type="T"><input id="i"/></gate></n>)",
     two + "1. gate;  typ: T\n          I:i\n\n", "EVariantError",
     "Invalid variant type conversion"},
    {"PinWithoutIdStopsAfterEarlierPins",
     R"(<n><gate y="1" type="T"><input id="i"/><output/><input id="late"/></gate><output id="O"/></n>)",
     "1. gate;  typ: T\n          I:i\n", "EVariantError", "Invalid variant type conversion"},
    {"OutputWithoutId", R"(<n><input id="A"/><output id="O"/><output/></n>)",
     two + "output;  id: O\n\n", "EVariantError", "Invalid variant type conversion"},
};

// Without this function the tests would be named by their row index, which changes whenever a row
// is inserted.
INSTANTIATE_TEST_SUITE_P(Table, ListingTest, ::testing::ValuesIn(listingCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ListingTest, SampleNetworkGivesItsMap) {
    const Document document = Document::open(testing::sourcePath("examples/network.xml"));
    TextSink sink;
    listNetwork(document, sink);
    EXPECT_EQ(sink.text, testing::readFile(testing::sourcePath("examples/network.map")));
}

// The order is by value and not by text, which would put "10" before "9".
TEST(ListingTest, ManyGatesSortedByValue) {
    std::string xml = "<n>";
    constexpr int gates = 5000;
    // Gate i has y = 4999 - i and type i, so document order is the exact reverse of the sorted
    // order.
    for (int i = 0; i < gates; ++i) // y = 4999, 4998, …, 0
        xml += "<gate y=\"" + std::to_string(gates - 1 - i) + "\" type=\"" + std::to_string(i) +
               "\"/>";
    xml += "</n>";
    TextSink sink;
    listNetwork(Document::parse(xml), sink);
    std::string expected;
    // The gate listed as number n has y = n - 1 and so type 5000 - n: number 1 is the last gate in
    // the document, with type 4999, and number 5000 is the first, with type 0.
    for (int number = 1; number <= gates; ++number)
        expected +=
            std::to_string(number) + ". gate;  typ: " + std::to_string(gates - number) + "\n\n";
    EXPECT_EQ(sink.text, expected);
}

} // namespace
} // namespace quendral
