/*
 * Checks the text of the net cross-reference, which gives each signal one line with its id, its
 * drivers and its readers, separated by tabs. Small networks are parsed from XML strings, passed
 * through netsOf and compared with the full expected text. The failure test runs the writer beside
 * listNetwork on one document instead, because both have to refuse a bad network with the same
 * error.
 */
#include "TestSupport.h"
#include <quendral/map/Nets.h>

#include <gtest/gtest.h>

#include <string>

namespace quendral {
namespace {

using testing::TextSink;

std::string netsOf(const std::string &xml) {
    TextSink sink;
    writeNetCrossReference(Document::parse(xml), sink);
    return sink.text;
}

// A side can be mixed or empty: c is driven by gate 2 and also by the late input element, while e
// has no driver and shows "-".
TEST(NetsTest, ListsDriversAndReadersUnderTheMapsGateNumbers) {
    // Gates in the map: y 20 is gate 2, y 10 gate 1; the gate reading b twice appears twice.
    const std::string xml =
        R"(<n><input id="a"/><input id="b"/>)"
        R"(<gate y="20" type="AND"><input id="a"/><input id="b"/><output id="c"/></gate>)"
        R"(<gate y="10" type="AND"><input id="b"/><input id="b"/><output id="d"/></gate>)"
        R"(<output id="d"/><output id="e"/><input id="c"/></n>)";
    EXPECT_EQ(netsOf(xml), "a\tinput\tgate 2\n"
                           "b\tinput\tgate 2, gate 1, gate 1\n"
                           "c\tgate 2, input\t-\n"
                           "d\tgate 1\toutput\n"
                           "e\t-\toutput\n");
}

// Sorting 7, 3, 7 makes q's gate number 1; the two gates at 7 then become 2 and 3, p before r.
TEST(NetsTest, IdenticalYTextsGetConsecutiveNumbersInDocumentOrder) {
    const std::string xml = R"(<n><gate y="7" type="A"><output id="p"/></gate>)"
                            R"(<gate y="3" type="B"><output id="q"/></gate>)"
                            R"(<gate y="7" type="C"><output id="r"/></gate></n>)";
    EXPECT_EQ(netsOf(xml), "p\tgate 2\t-\nq\tgate 1\t-\nr\tgate 3\t-\n");
}

// A tab, a line feed and a backslash in the id each come out as two characters, since raw ones
// would break the columns and lines. The lone gate's y of "w" raises no error here.
TEST(NetsTest, EscapesIdsAndLeavesEmptyIdsOut) {
    const std::string xml =
        "<n><input id=\"t&#9;n&#10;b\\\"/><input id=\"\"/>"
        "<gate y=\"w\" type=\"T\"><input id=\"\"/><input id=\"t&#9;n&#10;b\\\"/></gate></n>";
    EXPECT_EQ(netsOf(xml), "t\\tn\\nb\\\\\tinput\tgate 1\n");
}

TEST(NetsTest, FailsLikeTheMapBeforeWritingAnything) {
    struct Row {
        const char *xml;
        const char *message;
    };
    // In the second row both the id-less input and y="z" are bad; the expected message shows that
    // the missing id is met first.
    const Row rows[] = {
        {R"(<n><input id="a"/><gate y="1" type="T"/><gate y="z" type="T"/></n>)",
         "'z' is not a valid integer value"},
        {R"(<n><input/><gate y="1" type="T"/><gate y="z" type="T"/></n>)",
         "Invalid variant type conversion"},
        {R"(<n><input id="a"/><gate y="1" type="T"><input/></gate></n>)",
         "Invalid variant type conversion"},
        {R"(<n><input id="a"/><gate y="1"/></n>)", "Invalid variant type conversion"},
        {R"(<n><input id="a"/><output/></n>)", "Invalid variant type conversion"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.xml);
        const Document document = Document::parse(row.xml);
        TextSink nets, map;
        std::string netsFailure, mapFailure;
        try {
            writeNetCrossReference(document, nets);
        } catch (const Failure &failure) {
            netsFailure = std::string(failure.kind()) + ": " + failure.what();
        }
        try {
            listNetwork(document, map);
        } catch (const Failure &failure) {
            mapFailure = std::string(failure.kind()) + ": " + failure.what();
        }
        EXPECT_EQ(nets.text, "");
        EXPECT_EQ(netsFailure, mapFailure);
        // Two empty strings would pass the comparison above, so this line also proves that a
        // failure was thrown.
        EXPECT_TRUE(netsFailure.ends_with(row.message)) << netsFailure;
    }
}

} // namespace
} // namespace quendral
