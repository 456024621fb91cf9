/*
 * Runs checkNetwork over small XML networks and compares what it reports with expected texts,
 * places and codes. The table rows go through problemLines, which parses a document, checks it and
 * renders each problem as a command-line line, so place, severity, wording and order are compared
 * together. A separate test checks one document in two languages and matches the results pairwise.
 * Two more build networks of a million gates, one closed into a loop and one open, to show that
 * the loop search copes with that depth. The tests share no changing state and may run in any
 * order.
 */
#include "TestSupport.h"
#include <quendral/map/Check.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quendral {
namespace {

/// The problems as quendral-map --check prints them, without the path.
std::vector<std::string> problemLines(const std::string &xml) {
    std::vector<std::string> lines;
    // Reading::Places is requested because the printed lines begin with line and column. Under the
    // range-for rules before C++23 the parsed document, a temporary, is destroyed before the loop
    // body runs, so a problem must not depend on its document still existing when problemLine
    // reads it.
    for (const Problem &problem : checkNetwork(Document::parse(xml, Document::Reading::Places)))
        lines.push_back(problemLine(problem));
    return lines;
}

// One row of the table: a document and the full report it must give.
struct CheckCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold just
    // letters, digits and underscores, as GoogleTest requires.
    const char *name;
    // Line breaks and tag lengths in this text fix the expected places, so reformatting it changes
    // them. In the UndrivenNet row the tag <gate y="1" type="NOT"> fills columns 1 to 23, which
    // puts the <input> after it at 2:24.
    std::string xml;
    // Ordered by place rather than by kind or severity: in the UnreadOutput row the warning at
    // 3:55 comes before the error at 4:39. An empty list means that the document must give no
    // problem at all.
    std::vector<std::string> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CheckCase. Without it a row would be shown as the raw bytes of the struct.
void PrintTo(const CheckCase &row, std::ostream *out) {
    *out << row.name;
}

// Holds no state or set-up; it ties the row type to TEST_P, whose body reads the row with
// GetParam().
class CheckTable : public ::testing::TestWithParam<CheckCase> {};

// Compares whole vectors, so a missing, additional or reordered line fails the row just as a wrong
// text does.
TEST_P(CheckTable, ReportsExactlyTheseLines) {
    EXPECT_EQ(problemLines(GetParam().xml), GetParam().expected);
}

// Several rows pin down which element gets the blame. In SameY, "05" counts as 5 and "$6" as 6,
// and the last gate with y "5" is matched with the first such gate at 2:1, not with the nearer one
// at 4:1. In MultipleDrivers the first driver of c, at 3:54, is accepted and each later one is
// reported against it, even a network input. LoneGateWithAWordForY shows that a word is accepted
// as y when the document has a single gate, while BadY rejects one among several.
const CheckCase checkCases[] = {
    {"Clean",
     "<n>\n<input id=\"a\"/>\n<gate y=\"1\" type=\"NOT\"><input id=\"a\"/><output "
     "id=\"b\"/></gate>\n"
     "<output id=\"b\"/>\n</n>\n",
     {}},
    {"LoneGateWithAWordForY", "<n><gate y=\"top\" type=\"T\"/></n>", {}},
    {"MissingAttribute",
     "<n>\n<input/>\n<gate><output/></gate>\n<output/>\n</n>",
     {"2:1: error: <input> has no \"id\" attribute [missing-attribute]",
      "3:1: error: <gate> has no \"y\" attribute [missing-attribute]",
      "3:1: error: <gate> has no \"type\" attribute [missing-attribute]",
      "3:7: error: <output> has no \"id\" attribute [missing-attribute]",
      "4:1: error: <output> has no \"id\" attribute [missing-attribute]"}},
    {"BadY",
     "<n>\n<gate y=\"1\" type=\"A\"/>\n<gate y=\"x\" type=\"A\"/>\n<gate y=\" 7 \" "
     "type=\"A\"/>\n</n>",
     {"3:1: error: gate y \"x\" is not a whole number [bad-y]",
      "4:1: error: gate y \" 7 \" is not a whole number [bad-y]"}},
    {"SameY",
     "<n>\n<gate y=\"5\" type=\"A\"/>\n<gate y=\"6\" type=\"A\"/>\n<gate y=\"05\" type=\"A\"/>\n"
     "<gate y=\"$6\" type=\"A\"/>\n<gate y=\"5\" type=\"A\"/>\n</n>",
     {"4:1: warning: gate y \"05\" has the same value as the gate at 2:1 [same-y]",
      "5:1: warning: gate y \"$6\" has the same value as the gate at 3:1 [same-y]",
      "6:1: warning: gate y \"5\" has the same value as the gate at 2:1 [same-y]"}},
    {"UndrivenNet",
     "<n>\n<gate y=\"1\" type=\"NOT\"><input id=\"a\"/><output id=\"b\"/></gate>\n"
     "<output id=\"b\"/>\n<output id=\"a\"/>\n</n>",
     {"2:24: error: net \"a\" is read but nothing drives it [undriven-net]"}},
    {"MultipleDrivers",
     "<n>\n<input id=\"a\"/><input id=\"b\"/>\n"
     "<gate y=\"1\" type=\"AND\"><input id=\"a\"/><input id=\"b\"/><output id=\"c\"/></gate>\n"
     "<gate y=\"2\" type=\"OR\"><input id=\"a\"/><input id=\"b\"/><output id=\"c\"/></gate>\n"
     "<input id=\"c\"/>\n<output id=\"c\"/>\n</n>",
     {"4:53: error: net \"c\" is already driven at 3:54 [multiple-drivers]",
      "5:1: error: net \"c\" is already driven at 3:54 [multiple-drivers]"}},
    {"UnusedInput",
     "<n>\n<input id=\"a\"/>\n<input id=\"b\"/>\n"
     "<gate y=\"1\" type=\"NOT\"><input id=\"a\"/><output id=\"c\"/></gate>\n<output "
     "id=\"c\"/>\n</n>",
     {"3:1: warning: network input \"b\" is read by nothing [unused-input]"}},
    {"UnreadOutput",
     "<n>\n<input id=\"a\"/>\n"
     "<gate y=\"1\" type=\"BUF\"><input id=\"a\"/><output id=\"b\"/><output id=\"c\"/></gate>\n"
     "<gate y=\"2\" type=\"BUF\"><input id=\"a\"/><output id=\"c\"/></gate>\n"
     "<output id=\"b\"/>\n</n>",
     {"3:55: warning: net \"c\" is read by nothing and is no network output [unread-output]",
      "4:39: error: net \"c\" is already driven at 3:55 [multiple-drivers]"}},
    {"CombinationalLoop",
     "<n>\n<input id=\"i\"/>\n"
     "<gate y=\"1\" type=\"AND\"><input id=\"i\"/><input id=\"q\"/><output id=\"p\"/></gate>\n"
     "<gate y=\"2\" type=\"NOT\"><input id=\"p\"/><output id=\"q\"/></gate>\n"
     "<gate y=\"3\" type=\"BUF\"><input id=\"r\"/><output id=\"r\"/></gate>\n"
     "<output id=\"q\"/>\n</n>",
     {"3:1: error: gates form a loop: p -> q -> p [combinational-loop]",
      "5:1: error: gates form a loop: r -> r [combinational-loop]"}},
    // Two loops run through the first gate's output a, over four nets and over three: the
    // shorter one is printed, once for the whole strongly connected set.
    {"ShortestLoopThroughTheFirstGate",
     "<n>\n"
     "<gate y=\"1\" type=\"T\"><input id=\"x\"/><output id=\"a\"/></gate>\n"
     "<gate y=\"2\" type=\"T\"><input id=\"a\"/><output id=\"b\"/></gate>\n"
     "<gate y=\"3\" type=\"T\"><input id=\"b\"/><output id=\"c\"/></gate>\n"
     "<gate y=\"4\" type=\"T\"><input id=\"c\"/><output id=\"x\"/></gate>\n"
     "<gate y=\"5\" type=\"T\"><input id=\"a\"/><output id=\"y\"/></gate>\n"
     "<gate y=\"6\" type=\"T\"><input id=\"y\"/><output id=\"x\"/></gate>\n"
     "</n>",
     {"2:1: error: gates form a loop: a -> y -> x -> a [combinational-loop]",
      "7:37: error: net \"x\" is already driven at 5:37 [multiple-drivers]"}},
    {"IgnoredElement",
     "<n>\n<Gate y=\"1\" type=\"A\"/>\n<OUTPUT id=\"a\"/>\n<n:gate xmlns:n=\"urn:x\" y=\"2\" "
     "type=\"B\"/>\n"
     "<gate y=\"3\" type=\"C\"><gate/><Input id=\"x\"/><input id=\"q\"/><other/></gate>\n"
     "<other><gate/></other>\n<input id=\"q\"/>\n</n>",
     {"2:1: warning: <Gate> is skipped: names are matched exactly [ignored-element]",
      "3:1: warning: <OUTPUT> is skipped: names are matched exactly [ignored-element]",
      "4:1: warning: <n:gate> is skipped: names are matched exactly [ignored-element]",
      "5:22: warning: <gate> is skipped: names are matched exactly [ignored-element]",
      "5:29: warning: <Input> is skipped: names are matched exactly [ignored-element]"}},
    {"EmptyId",
     "<n>\n<input id=\"\"/>\n<gate y=\"1\" type=\"A\"><input id=\"\"/><output id=\"o\"/></gate>\n"
     "<output id=\"o\"/>\n</n>",
     {"2:1: warning: <input> has an empty \"id\" [empty-id]",
      "3:22: warning: <input> has an empty \"id\" [empty-id]"}},
    {"SeveralAtOnePlace",
     "<n>\n<gate><input id=\"u\"/><output id=\"u\"/><Output id=\"z\"/></gate>"
     "<gate y=\"x\" type=\"T\"><output id=\"u\"/></gate>\n</n>",
     {"2:1: error: <gate> has no \"y\" attribute [missing-attribute]",
      "2:1: error: <gate> has no \"type\" attribute [missing-attribute]",
      "2:1: error: gates form a loop: u -> u [combinational-loop]",
      "2:38: warning: <Output> is skipped: names are matched exactly [ignored-element]",
      "2:61: error: gate y \"x\" is not a whole number [bad-y]",
      "2:82: error: net \"u\" is already driven at 2:22 [multiple-drivers]"}},
    // Every problem here comes from an entity: each is reported at the '&' of the reference in
    // the document, the outermost one where references nest.
    {"ThroughEntities",
     "<!DOCTYPE n [\n"
     "<!ENTITY bad \"<gate y='1'><input id='nobody'/><Gate/></gate>\">\n"
     "<!ENTITY twice \"&bad;\">\n"
     "<!ENTITY in \"<input id=''/>\">\n"
     "]>\n"
     "<n>\n"
     "  <input id=\"a\"/>&twice;\n"
     "  <gate y=\"2\" type=\"T\"><input id=\"a\"/>&bad;&in;</gate>\n"
     "</n>",
     {"7:18: error: <gate> has no \"type\" attribute [missing-attribute]",
      "7:18: error: net \"nobody\" is read but nothing drives it [undriven-net]",
      "7:18: warning: <Gate> is skipped: names are matched exactly [ignored-element]",
      "8:39: warning: <gate> is skipped: names are matched exactly [ignored-element]",
      "8:44: warning: <input> has an empty \"id\" [empty-id]"}},
    {"IdsAreQuotedAsWrittenOnOneLine",
     "<n><input id=\"a&#9;b\\c&#10;\"/></n>",
     {"1:4: warning: network input \"a\\tb\\\\c\\n\" is read by nothing [unused-input]"}},
};

// The last argument names each instance after its row instead of its index, giving for example
// Codes/CheckTable.ReportsExactlyTheseLines/SameY.
INSTANTIATE_TEST_SUITE_P(Codes, CheckTable, ::testing::ValuesIn(checkCases),
                         [](const auto &info) { return std::string(info.param.name); });

/// Every kind of problem in one document: the window's Czech text for each, beside the command
/// line's English one, at the same place with the same code.
TEST(CheckTest, EachProblemHasACzechTextBesideTheEnglishOne) {
    // Kept in a variable because it is checked twice, once per language. Its problems are chosen
    // to give ten different codes; the gates that read l2 and l1 drive each other and so form the
    // loop.
    const Document document = Document::parse(
        "<n>\n<input/>\n<input id=\"u\"/>\n<input id=\"\"/>\n<gate><output id=\"q\"/></gate>\n"
        "<gate y=\"1\" type=\"A\"><input id=\"m\"/><output id=\"d\"/></gate>\n"
        "<gate y=\"1\" type=\"A\"><input id=\"l2\"/><output id=\"d\"/><output "
        "id=\"l1\"/></gate>\n"
        "<gate y=\"x\" type=\"A\"><input id=\"l1\"/><output id=\"l2\"/></gate>\n<Gate/>\n"
        "<output id=\"d\"/>\n</n>",
        Document::Reading::Places);
    // Twelve entries for ten codes, since missingAttribute occurs three times: once for the first
    // <input> and twice for the <gate> that has neither y nor type. The driver place 6:37 follows
    // from a 21-character gate tag and a 15-character input before the output.
    const std::vector<std::pair<std::string_view, std::string>> expected = {
        {problemCode::missingAttribute, "<input> nemá atribut \"id\""},
        {problemCode::unusedInput, "vstup sítě \"u\" nic nečte"},
        {problemCode::emptyId, "<input> má prázdné \"id\""},
        {problemCode::missingAttribute, "<gate> nemá atribut \"y\""},
        {problemCode::missingAttribute, "<gate> nemá atribut \"type\""},
        {problemCode::unreadOutput, "síť \"q\" nic nečte a není výstupem sítě"},
        {problemCode::undrivenNet, "síť \"m\" se čte, ale nic ji nebudí"},
        {problemCode::sameY, "y hradla \"1\" má stejnou hodnotu jako hradlo na 6:1"},
        {problemCode::combinationalLoop, "hradla tvoří smyčku: l1 -> l2 -> l1"},
        {problemCode::multipleDrivers, "síť \"d\" už je buzena na 6:37"},
        {problemCode::badY, "y hradla \"x\" není celé číslo"},
        {problemCode::ignoredElement, "<Gate> se přeskakuje: názvy se porovnávají přesně"},
    };
    // With no language given, the problems come back in a vector with English texts.
    const auto english = checkNetwork(document);
    std::vector<Problem> czech;
    // The form with a language hands over problems one at a time through the callback; they are
    // collected so that both runs can be compared by index.
    checkNetwork(
        document, [&](const Problem &problem) { czech.push_back(problem); },
        ProblemLanguage::Czech);
    // Reduced to code and text, the two parts that the expected pairs hold; place and severity are
    // compared with the English run instead.
    std::vector<std::pair<std::string_view, std::string>> czechTexts;
    for (const Problem &problem : czech)
        czechTexts.emplace_back(problem.code, problem.text);
    EXPECT_EQ(czechTexts, expected);
    // Must stop the test on a mismatch, because the loop below indexes both vectors with one
    // counter.
    ASSERT_EQ(czech.size(), english.size());
    for (std::size_t i = 0; i < czech.size(); ++i) {
        EXPECT_EQ(czech[i].code, english[i].code);
        EXPECT_EQ(czech[i].place, english[i].place);
        EXPECT_EQ(czech[i].severity, english[i].severity);
        // Catches a text that was left in English, which equal codes and places would not reveal.
        EXPECT_NE(czech[i].text, english[i].text);
    }
}

/// A chain of a million gates, each reading the one before, closed into one loop: finding it
/// must neither recurse nor take long.
TEST(CheckTest, AMillionGatesInOneLoopNeedNoDeepStack) {
    constexpr int gates = 1000000;
    std::string xml = "<n>\n";
    // The braces accept the int because gates is a constant expression that fits. This is a
    // starting size, not a limit: a gate with six-digit numbers takes 79 bytes.
    xml.reserve(std::size_t{gates} * 64);
    // Gate i reads the net of gate i-1 and drives n<i>; gate 0 reads n999999 instead, which closes
    // the loop. Each y is different, so no same-y warning joins the one expected problem.
    for (int i = 0; i < gates; ++i)
        xml += "<gate y=\"" + std::to_string(i) + "\" type=\"BUF\"><input id=\"n" +
               std::to_string(i == 0 ? gates - 1 : i - 1) + "\"/><output id=\"n" +
               std::to_string(i) + "\"/></gate>\n";
    xml += "</n>\n";
    const auto problems = checkNetwork(Document::parse(xml, Document::Reading::Places));
    // Guards the accesses to problems[0] and requires the whole loop to be reported once, not once
    // per gate.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].code, problemCode::combinationalLoop);
    EXPECT_EQ(problems[0].place, (SourcePlace{2, 1}));
    // Only the two ends of the very long text are compared: it starts at the output of the first
    // gate in the document and returns to it.
    EXPECT_TRUE(problems[0].text.starts_with("gates form a loop: n0 -> n1 -> n2 -> "));
    EXPECT_TRUE(problems[0].text.ends_with(" -> n999999 -> n0"));
}

TEST(CheckTest, AMillionGatesInAChainHaveNoLoop) {
    constexpr int gates = 1000000;
    std::string xml = "<n><input id=\"n0\"/>";
    // The y values fall from 999999 to 0 as the signal moves on, so the order by y is the reverse
    // of the order in which gates feed each other, and no value repeats.
    for (int i = 1; i <= gates; ++i)
        xml += "<gate y=\"" + std::to_string(gates - i) + "\" type=\"BUF\"><input id=\"n" +
               std::to_string(i - 1) + "\"/><output id=\"n" + std::to_string(i) + "\"/></gate>";
    // The last net must be a network output and n0 a network input; otherwise an unread-output or
    // undriven-net problem would make the report non-empty.
    xml += "<output id=\"n" + std::to_string(gates) + "\"/></n>";
    EXPECT_TRUE(checkNetwork(Document::parse(xml, Document::Reading::Places)).empty());
}

} // namespace
} // namespace quendral
