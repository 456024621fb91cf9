/*
 * Checks the drawing reader against one small network and one drawing that matches it. Tests
 * derive their variants by replacing literal pieces of that drawing, run checkDrawing on the
 * result and compare the breaks as text or by rule name. The replacements search for exact text,
 * so a change to the spacing, coordinates or attribute order of the drawing must be carried into
 * the edits that quote it. The last test takes the same network and drawings through files and the
 * command instead.
 */
#include "SvgRules.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace quendral::testing {
namespace {

// Gate 1 (y 1) inverts a; gate 2 (y 2) reads na, a, b and two unconnected pins.
constexpr std::string_view network =
    R"(<n><input id="a"/><input id="b"/>)"
    R"(<gate y="2" type="AND"><input id="na"/><input id="a"/><input id=""/><input id=""/>)"
    R"(<input id="b"/><output id="c"/></gate>)"
    R"(<gate y="1" type="NOT"><input id="a"/><output id="na"/></gate>)"
    R"(<output id="c"/></n>)";

// Port a drives gate 1 and, through a T with its junction dot, gate 2; b crosses a's wires at
// right angles twice; na runs as a pair of stubs.
const std::string drawing = R"(<?xml version="1.0"?>
<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 140 80">
<title>n</title>
<g class="port" data-dir="in" data-net="a" data-box="0 0 10 10">
 <circle class="pin" data-dir="out" data-net="a" cx="10" cy="5" r="1"/></g>
<g class="port" data-dir="in" data-net="b" data-box="0 60 10 10">
 <circle class="pin" data-dir="out" data-net="b" cx="10" cy="65" r="1"/></g>
<g class="gate" data-gate="1" data-type="NOT" data-box="30 0 20 10"><title>1 NOT</title>
 <path d="M30 0 L50 5 L30 10 Z"/>
 <circle class="pin" data-dir="in" data-net="a" cx="30" cy="5" r="1"/>
 <circle class="pin" data-dir="out" data-net="na" cx="50" cy="5" r="1"/></g>
<g class="gate" data-gate="2" data-type="AND" data-box="80 0 20 70"><title>2 AND</title>
 <circle class="pin" data-dir="in" data-net="na" cx="80" cy="5" r="1"/>
 <circle class="pin" data-dir="in" data-net="a" cx="80" cy="35" r="1"/>
 <circle class="pin" data-dir="in" data-net="" cx="80" cy="45" r="1"/>
 <circle class="pin" data-dir="in" data-net="" cx="80" cy="55" r="1"/>
 <circle class="pin" data-dir="in" data-net="b" cx="80" cy="65" r="1"/>
 <circle class="pin" data-dir="out" data-net="c" cx="100" cy="35" r="1"/></g>
<g class="port" data-dir="out" data-net="c" data-box="120 30 10 10">
 <circle class="pin" data-dir="in" data-net="c" cx="120" cy="35" r="1"/></g>
<g class="net" data-net="a">
 <path class="wire" d="M10 5 H30 M20 5 V35 H80"/>
 <circle class="junction" cx="20" cy="5" r="1.5"/></g>
<g class="net" data-net="b"><path class="wire" d="M10 65 H15 V20 H60 V65 H80"/></g>
<g class="net" data-net="na">
 <path class="stub" d="M50 5 H55"/><text class="stub" x="52" y="3">na</text>
 <path class="stub" d="M75,5 H80"/><text class="stub" x="77" y="3">na</text></g>
<g class="net" data-net="c"><path class="wire" d="M 100 35 L 120 35"/></g>
</svg>
)";

/// `text` with each `from` replaced by its `to`; every `from` must occur.
std::string edited(std::string text,
                   const std::vector<std::pair<std::string, std::string>> &edits) {
    // Edits run in order, each on the result of the one before, and replace just the first
    // occurrence. A search text therefore needs enough context to be unique, such as the cx that
    // tells gate 1's pin on net a from gate 2's. The call that builds the bubbled drawing runs
    // during static initialisation and relies on the base drawing being defined above it.
    for (const auto &[from, to] : edits) {
        const auto at = text.find(from);
        // A missing piece is recorded as a failure and the remaining edits still run; otherwise a
        // stale edit would leave the drawing unchanged and a test expecting no breaks would pass
        // for nothing.
        if (at == std::string::npos)
            ADD_FAILURE() << "the drawing holds no " << from;
        else
            text.replace(at, from.size(), to);
    }
    return text;
}

// Parses the shared network afresh on each call. Tests that need another network call checkDrawing
// themselves.
std::vector<SvgRuleBreak> breaksOf(const std::string &svg, DrawingScope scope) {
    return checkDrawing(Document::parse(network), svg, scope);
}

// Gives one line per break in the reader's order, and an empty string for none. Comparing with ""
// therefore prints the unexpected breaks when a test fails.
std::string listed(const std::vector<SvgRuleBreak> &breaks) {
    std::string text;
    for (const auto &ruleBreak : breaks)
        text += formatBreak(ruleBreak) + "\n";
    return text;
}

// Gate 1 drawn as a bubble on gate 2's na pin: its output pin sits on that pin, na has no wire.
const std::string bubbled =
    edited(drawing, {{R"(data-box="30 0 20 10")", R"(data-box="76 1 4 8")"},
                     {R"(cx="30" cy="5")", R"(cx="76" cy="5")"},
                     {R"(cx="50" cy="5")", R"(cx="80" cy="5")"},
                     {"M10 5 H30 M20 5", "M10 5 H76 M20 5"},
                     {R"(<path class="stub" d="M50 5 H55"/><text class="stub" x="52" y="3">na</text>
 <path class="stub" d="M75,5 H80"/><text class="stub" x="77" y="3">na</text>)",
                      ""}});

// Covers three ways to connect na without a fault: a pair of labelled stubs, two pins on one
// centre, and a plain wire.
TEST(SvgRulesTest, CleanDrawingsBreakNoRule) {
    EXPECT_EQ(listed(breaksOf(drawing, DrawingScope::Whole)), "");
    // Gate 1's box now spans x 76 to 80 and touches gate 2's box at x 80. Its output pin and gate
    // 2's na pin share the centre (80, 5), which joins them although the na group is left without
    // a path. Net a's wire ends at x 76, on the edge of the box and not inside it.
    EXPECT_EQ(listed(breaksOf(bubbled, DrawingScope::Whole)), "");
    // na as a wire instead of stubs.
    EXPECT_EQ(
        listed(breaksOf(edited(drawing, {{R"(<path class="stub" d="M50 5 H55"/>)", ""},
                                         {R"(<text class="stub" x="52" y="3">na</text>)", ""},
                                         {R"(<path class="stub" d="M75,5 H80"/>)",
                                          R"(<path class="wire" d="M50 5 H80"/>)"},
                                         {R"(<text class="stub" x="77" y="3">na</text>)", ""}}),
                        DrawingScope::Whole)),
        "");
}

TEST(SvgRulesTest, InputsAndOutputsEachKeepTheirOwnDocumentOrder) {
    // The outputs' column may come after the inputs' although an output stands first in the
    // document.
    std::string outputFirst(network);
    // Searching with the closing </n> finds the network's own output; gate 2 holds the same output
    // element, but followed by </gate>.
    outputFirst.replace(outputFirst.find("<output id=\"c\"/></n>"), 22, "</n>");
    outputFirst.replace(outputFirst.find("<n>"), 3, "<n><output id=\"c\"/>");
    EXPECT_EQ(listed(checkDrawing(Document::parse(outputFirst), drawing, DrawingScope::Whole)), "");
}

// Renaming a class to "x" takes gate 1 and port b out of the drawing while their markup stays.
// Their pins must be renamed too, since a pin circle outside a gate or port group is a structure
// fault. The wires and stubs that led to them stay and now end at no pin, which breaks no rule.
TEST(SvgRulesTest, ConeDrawingMayLeaveGatesAndPortsOut) {
    const auto cone = edited(drawing, {{R"(<g class="gate" data-gate="1")", R"(<g class="x")"},
                                       {R"(class="pin" data-dir="in" data-net="a" cx="30")",
                                        R"(class="x" data-dir="in" data-net="a" cx="30")"},
                                       {R"(class="pin" data-dir="out" data-net="na" cx="50")",
                                        R"(class="x" data-dir="out" data-net="na" cx="50")"},
                                       {R"(<g class="port" data-dir="in" data-net="b")",
                                        R"(<g class="x" data-dir="in" data-net="b")"},
                                       {R"(class="pin" data-dir="out" data-net="b")",
                                        R"(class="x" data-dir="out" data-net="b")"}});
    EXPECT_EQ(listed(breaksOf(cone, DrawingScope::Cone)), "");
    // The same bytes are judged again with the scope alone changed, so these two breaks come from
    // the completeness rules. The missing gate is listed before the missing port.
    EXPECT_EQ(listed(breaksOf(cone, DrawingScope::Whole)),
              "gate 1: the gate is not drawn [missing-gate]\n"
              "port \"b\": the network input has no port [missing-port]\n");
}

// One row of the table below: edits to the clean drawing and the single rule they must break.
struct BrokenCase {
    // Shown with each failure of the row through SCOPED_TRACE.
    const char *name;
    std::vector<std::pair<std::string, std::string>> edits;
    std::string_view rule;
    // The object named by the first break; later breaks may name others.
    std::string where;
    // Cone is for rows whose edit would also break a completeness rule. Renumbering gate 2 as 3,
    // for example, leaves gate 2 undrawn, which a whole drawing would report as missing-gate
    // besides gate-number.
    DrawingScope scope = DrawingScope::Whole;
};

// Each edit must break its one rule and leave all others intact, so several rows change more than
// the fault itself. The row that puts gate 1's output pin on the top edge at (45, 0) also reroutes
// the stub through y -5 to x 55; without that the pin would lose its stub and the net would be
// reported as disconnected too.
TEST(SvgRulesTest, EachBrokenRuleIsReportedAlone) {
    // A verbatim copy of gate 1's group in the drawing, line breaks and indents included. One row
    // searches for it to remove the gate and another appends it to draw the gate twice, so it must
    // change together with the drawing.
    const std::string gate1 =
        R"(<g class="gate" data-gate="1" data-type="NOT" data-box="30 0 20 10"><title>1 NOT</title>
 <path d="M30 0 L50 5 L30 10 Z"/>
 <circle class="pin" data-dir="in" data-net="a" cx="30" cy="5" r="1"/>
 <circle class="pin" data-dir="out" data-net="na" cx="50" cy="5" r="1"/></g>)";
    const BrokenCase cases[] = {
        {"unclosed root", {{"</svg>", ""}}, svgRule::wellFormed, "line 30"},
        {"root is no svg",
         {{R"(<svg xmlns="http://www.w3.org/2000/svg")", "<svg"}},
         svgRule::structure,
         "line 2",
         DrawingScope::Cone},
        {"pin outside any group",
         {{"<title>n</title>",
           R"(<circle class="pin" data-dir="in" data-net="" cx="200" cy="1" r="1"/>)"}},
         svgRule::structure,
         "line 3"},
        {"net group inside a gate",
         {{"<title>2 AND</title>", R"(<g class="net" data-net="q"/>)"}},
         svgRule::structure,
         "gate 2"},
        {"title inside a net group",
         {{R"(<g class="net" data-net="c">)", R"(<g class="net" data-net="c"><title>c</title>)"}},
         svgRule::structure,
         "net \"c\""},
        {"three decimals",
         {{R"(cx="30" cy="5")", R"(cx="30.001" cy="5")"}},
         svgRule::badAttribute,
         "gate 1"},
        {"box of three numbers",
         {{R"(data-box="30 0 20 10")", R"(data-box="30 0 20")"}},
         svgRule::badAttribute,
         "gate 1"},
        {"closing command",
         {{R"(d="M 100 35 L 120 35")", R"(d="M 100 35 L 120 35 Z")"}},
         svgRule::pathCommand,
         "net \"c\""},
        {"relative command",
         {{R"(d="M 100 35 L 120 35")", R"(d="M 100 35 L 120 35 l 0 5")"}},
         svgRule::pathCommand,
         "net \"c\""},
        {"implicit repetition", {{"V65 H80", "V65 H80 80"}}, svgRule::pathCommand, "net \"b\""},
        {"diagonal",
         {{R"(d="M 100 35 L 120 35")", R"(d="M 100 35 L 120 35 L 125 40")"}},
         svgRule::diagonalSegment,
         "net \"c\""},
        {"gate 3 of 2",
         {{R"(data-gate="2")", R"(data-gate="3")"}},
         svgRule::gateNumber,
         "gate 3",
         DrawingScope::Cone},
        {"gate drawn twice", {{"</svg>", gate1 + "</svg>"}}, svgRule::duplicateGate, "gate 1"},
        {"gate left out", {{gate1, ""}}, svgRule::missingGate, "gate 1"},
        {"type in other case",
         {{R"(data-type="NOT")", R"(data-type="not")"}},
         svgRule::gateType,
         "gate 1"},
        {"pin left out",
         {{R"(<circle class="pin" data-dir="in" data-net="" cx="80" cy="55" r="1"/>)", ""}},
         svgRule::gatePins,
         "gate 2"},
        {"pins in other order",
         {{R"(<circle class="pin" data-dir="in" data-net="na" cx="80" cy="5" r="1"/>
 <circle class="pin" data-dir="in" data-net="a" cx="80" cy="35" r="1"/>)",
           R"(<circle class="pin" data-dir="in" data-net="a" cx="80" cy="35" r="1"/>
 <circle class="pin" data-dir="in" data-net="na" cx="80" cy="5" r="1"/>)"}},
         svgRule::gatePins,
         "gate 2"},
        {"output pin on the box's top edge",
         {{R"(cx="50" cy="5")", R"(cx="45" cy="0")"}, {R"(d="M50 5 H55")", R"(d="M45 0 V-5 H55")"}},
         svgRule::pinPlace,
         "gate 1"},
        {"port pin of the wrong direction",
         {{R"(class="pin" data-dir="in" data-net="c")",
           R"(class="pin" data-dir="out" data-net="c")"}},
         svgRule::port,
         "port \"c\""},
        {"inputs out of order",
         {{R"(<g class="port" data-dir="in" data-net="a" data-box="0 0 10 10">
 <circle class="pin" data-dir="out" data-net="a" cx="10" cy="5" r="1"/></g>)",
           ""},
          {R"(<g class="gate" data-gate="1")",
           R"(<g class="port" data-dir="in" data-net="a" data-box="0 0 10 10">
 <circle class="pin" data-dir="out" data-net="a" cx="10" cy="5" r="1"/></g>
<g class="gate" data-gate="1")"}},
         svgRule::port,
         "port \"a\"",
         DrawingScope::Cone},
        {"port left out",
         {{R"(<g class="port" data-dir="in" data-net="b" data-box="0 60 10 10">
 <circle class="pin" data-dir="out" data-net="b" cx="10" cy="65" r="1"/></g>)",
           ""}},
         svgRule::missingPort,
         "port \"b\""},
        {"net group of no net",
         {{"</svg>", R"(<g class="net" data-net="q"/></svg>)"}},
         svgRule::netGroup,
         "net \"q\""},
        {"net group twice",
         {{"</svg>", R"(<g class="net" data-net="c"/></svg>)"}},
         svgRule::netGroup,
         "net \"c\""},
        {"stub text of another net",
         {{">na</text>\n <path", ">nb</text>\n <path"}},
         svgRule::stubText,
         "net \"na\""},
        {"stub without text",
         {{R"(<text class="stub" x="77" y="3">na</text>)", ""}},
         svgRule::stubText,
         "net \"na\""},
        {"wire stops short of a pin", {{"V35 H80", "V35 H79"}}, svgRule::disconnected, "net \"a\""},
        {"stub on one side only",
         {{R"(<path class="stub" d="M75,5 H80"/>)", R"(<path class="wire" d="M75,5 H80"/>)"},
          {R"(<text class="stub" x="77" y="3">na</text>)", ""}},
         svgRule::disconnected,
         "net \"na\""},
        {"T without its dot",
         {{R"(<circle class="junction" cx="20" cy="5" r="1.5"/>)", ""}},
         svgRule::missingJunction,
         "net \"a\""},
        {"dot on a bend",
         {{R"(<circle class="junction" cx="20" cy="5" r="1.5"/>)",
           R"(<circle class="junction" cx="20" cy="5" r="1.5"/>)"
           R"(<circle class="junction" cx="20" cy="35" r="1"/>)"}},
         svgRule::strayJunction,
         "net \"a\""},
        {"three ends without a dot",
         {{"V20 H60 V65 H80", "V20 H60 V65 H80 M60 65 V75"}},
         svgRule::missingJunction,
         "net \"b\""},
        {"two nets along one stretch",
         {{"V20 H60 V65 H80", "V20 H60 V35 H65 V65 H80"}},
         svgRule::sharedStretch,
         "net \"b\""},
        {"wire onto an unconnected pin",
         {{"V35 H80", "V35 H80 V45"}},
         svgRule::throughPin,
         "net \"a\""},
        {"wire through another net's pin",
         {{R"(d="M 100 35 L 120 35")", R"(d="M 100 35 L 120 35 M 100 35 V 75 H 10 V 65")"}},
         svgRule::throughPin,
         "net \"c\""},
        {"two nets' pins on one point",
         {{R"(cx="80" cy="55")", R"(cx="80" cy="45")"}},
         svgRule::pinOnPin,
         "no net"},
        {"wire across a gate", {{"V20 H60 V65", "V8 H60 V65"}}, svgRule::throughGate, "net \"b\""},
        {"wire into a gate", {{"V35 H80", "V35 H85"}}, svgRule::throughGate, "net \"a\""},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        // For "wire into a gate", net a now runs at y 35 to x 85, five units inside gate 2's box.
        // Its pin at (80, 35) still lies on that segment, so the net stays connected and
        // through-gate is the one rule broken.
        const auto breaks = breaksOf(edited(drawing, row.edits), row.scope);
        // ASSERT leaves the test here, because front() below needs at least one break. Rows after
        // the failing one are then not run.
        ASSERT_FALSE(breaks.empty());
        // A set, because one edit may break the same rule more than once.
        std::set<std::string> rules;
        for (const auto &ruleBreak : breaks)
            rules.insert(ruleBreak.rule);
        // Comparing whole sets also fails when an edit sets off a second rule; the printed list
        // shows which.
        EXPECT_EQ(rules, std::set<std::string>{std::string(row.rule)}) << listed(breaks);
        EXPECT_EQ(breaks.front().where, row.where) << listed(breaks);
    }
}

// Pins down the full wording and coordinates, where the table above compares only rule and place.
TEST(SvgRulesTest, BreaksNameWhatIsWrongAndWhere) {
    // Net b drops to (60, 35), follows net a's wire along y 35 to x 65 and then goes on down. The
    // shared stretch is reported once, under net b with net a named in the text.
    EXPECT_EQ(listed(breaksOf(edited(drawing, {{"V20 H60 V65 H80", "V20 H60 V35 H65 V65 H80"}}),
                              DrawingScope::Whole)),
              "net \"b\": shares the stretch from (60, 35) to (65, 35) with net \"a\" "
              "[shared-stretch]\n");
    // The wire down from (20, 5) starts inside the segment from (10, 5) to (30, 5), which makes a
    // branch without three ends meeting.
    EXPECT_EQ(listed(breaksOf(
                  edited(drawing, {{R"(<circle class="junction" cx="20" cy="5" r="1.5"/>)", ""}}),
                  DrawingScope::Whole)),
              "net \"a\": the net branches at (20, 5) without a junction dot [missing-junction]\n");
    // Branch and dot move together to x 20.5, so fractions are accepted and compared exactly.
    // Moving the dot alone would give two breaks: a branch without a dot at 20 and a stray dot at
    // 20.5.
    EXPECT_EQ(listed(breaksOf(edited(drawing, {{"M20 5 V35", "M20.5 5 V35"},
                                               {R"(cx="20" cy="5")", R"(cx="20.5" cy="5")"}}),
                              DrawingScope::Whole)),
              "");
}

// The second gate's y is no integer, so the network has no map and the failure is thrown instead
// of being listed as a break. Parsing is part of the checked statement, so the test does not tell
// which of the two calls throws.
TEST(SvgRulesTest, DrawingOfANetworkWithoutAMapCannotBeChecked) {
    EXPECT_FAILURE(checkDrawing(Document::parse(R"(<n><gate y="1"/><gate y="q" type="T"/></n>)"),
                                drawing, DrawingScope::Whole),
                   EConvertError, "'q' is not a valid integer value");
}

TEST(SvgRulesTest, CommandListsBreaksAndAnswersWithItsStatus) {
    // Declared first, so the files outlast every use below and are removed when the test ends.
    TemporaryFolder folder;
    // Kept as strings because run takes views, which must not outlive the text they point to.
    const auto net = folder.write("n.xml", network).string();
    const auto clean = folder.write("clean.svg", drawing).string();
    const auto broken =
        folder.write("broken.svg", edited(drawing, {{"V35 H80", "V35 H79"}})).string();
    // Returns status, output and error text together, so that one comparison also proves that the
    // stream not expected to be used stayed empty.
    auto run = [](std::vector<std::string_view> arguments) {
        std::ostringstream out, err;
        const int status = runSvgRules(arguments, out, err);
        return std::tuple(status, out.str(), err.str());
    };
    EXPECT_EQ(run({net, clean}), std::tuple(0, std::string(), std::string()));
    // With the wire ending at x 79, gate 2's pin at (80, 35) is a part of its own; the wire with
    // the pins of port a and gate 1 is the other. Neither holds a stub, hence 2 of 2. The fault
    // concerns connectivity, so --cone does not excuse it.
    EXPECT_EQ(run({net, broken, "--cone"}),
              std::tuple(1,
                         std::string("net \"a\": the net falls into 2 parts, 2 of them without "
                                     "a stub [disconnected]\n"),
                         std::string()));
    // For the three failures only the status is compared, which leaves the wording on the error
    // stream free. The missing names are relative to the working directory, not to the temporary
    // folder.
    EXPECT_EQ(std::get<0>(run({net, "missing.svg"})), 2);
    EXPECT_EQ(std::get<0>(run({"missing.xml", clean})), 2);
    // One argument is too few, since the drawing's path is required.
    EXPECT_EQ(std::get<0>(run({net})), 2);
}

} // namespace
} // namespace quendral::testing
