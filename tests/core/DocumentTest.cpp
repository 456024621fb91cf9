/*
 * Checks how Document turns XML bytes or a file into a tree that is read through node handles,
 * which the caller gets from root and child and passes back to name, attribute and childCount. The
 * tests cover which nodes count as children, how attribute texts reach the caller as UTF-8, and
 * how entities are expanded and limited. A document that cannot be read or parsed throws
 * EDOMParseError, whose text has three parts joined by CR LF: the reason, the line number and the
 * start of the source line.
 */
#include "TestSupport.h"
#include <quendral/map/Document.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace quendral {
namespace {

using testing::TemporaryFolder;
using testing::utf16;

TEST(DocumentTest, AnswersTheFourNodeOperations) {
    // The spaces and the comment between the elements are not counted as children, so the root has
    // three and indexes 0 to 2 are the elements themselves.
    const Document document = Document::parse(
        R"(<network> <input id="A"/> <!-- skipped --> <gate y="7" type="NOT"><input id="A"/>)"
        R"(<output id="B"/></gate> <output id=""/> </network>)");
    const auto root = document.root();
    EXPECT_EQ(document.name(root), "network");
    ASSERT_EQ(document.childCount(root), 3u);

    const auto input = document.child(root, 0), gate = document.child(root, 1),
               output = document.child(root, 2);
    EXPECT_EQ(document.name(input), "input");
    EXPECT_EQ(document.attribute(input, "id"), "A");
    // Attribute names are matched with their case, so "ID" is absent although "id" is there.
    EXPECT_EQ(document.attribute(input, "ID"), std::nullopt);
    EXPECT_EQ(document.name(gate), "gate");
    EXPECT_EQ(document.attribute(gate, "y"), "7");
    EXPECT_EQ(document.attribute(gate, "type"), "NOT");
    EXPECT_EQ(document.name(output), "output");
    EXPECT_EQ(document.attribute(output, "id"), "") << "an empty attribute is present";

    ASSERT_EQ(document.childCount(gate), 2u);
    EXPECT_EQ(document.name(document.child(gate, 0)), "input");
    EXPECT_EQ(document.attribute(document.child(gate, 1), "id"), "B");
    EXPECT_EQ(document.childCount(input), 0u);
    EXPECT_EQ(document.gateCount(), 1u);
}

// Absent is nullopt and not an empty string. Callers rely on the difference: the listing prints an
// empty id but fails on a missing one.
TEST(DocumentTest, AbsentAttributesReadAsAbsent) {
    const Document document = Document::parse(R"(<n><gate><input/></gate><input/></n>)");
    const auto gate = document.child(document.root(), 0);
    EXPECT_EQ(document.attribute(gate, "y"), std::nullopt);
    EXPECT_EQ(document.attribute(gate, "type"), std::nullopt);
    EXPECT_EQ(document.attribute(document.child(gate, 0), "id"), std::nullopt);
    EXPECT_EQ(document.attribute(document.child(document.root(), 1), "id"), std::nullopt);
}

// takeTexts hands over the storage behind the attribute views, so views taken earlier stay valid
// for as long as `texts` lives. The document is left with an empty root that may still be asked
// for its children.
TEST(DocumentTest, TextsOutliveTheDocumentTheyAreTakenFrom) {
    Document document = Document::parse(
        R"(<n><input id="a-long-input-name"/><gate y="1" type="NOT"><input id="x"/></gate></n>)");
    const auto root = document.root();
    // With its 17 characters this id does not fit the inline buffer of a libstdc++ string, while
    // "NOT" does. Moving a short string copies its characters, so storage that moved individual
    // strings would leave the view of "NOT" dangling.
    const std::string_view longId = *document.attribute(document.child(root, 0), "id");
    const std::string_view type = *document.attribute(document.child(root, 1), "type");
    const Document::Texts texts = std::move(document).takeTexts();
    EXPECT_EQ(document.childCount(document.root()), 0u);
    EXPECT_EQ(longId, "a-long-input-name");
    EXPECT_EQ(type, "NOT");
}

// `name` becomes part of the test's name, so it must be unique and made of letters and digits.
// `bytes` is a std::string because UTF-16 text contains zero bytes, at which a C string would end.
struct EncodingCase {
    const char *name;
    std::string bytes;
};

// GoogleTest finds this function by its name and the argument's namespace; without it a failing
// row would be shown as a dump of the object's bytes.
void PrintTo(const EncodingCase &encoding, std::ostream *out) {
    *out << encoding.name;
}

class EncodingTest : public ::testing::TestWithParam<EncodingCase> {};

/// "žluťoučký kůň" in each encoding must reach the caller as the same UTF-8 text.
TEST_P(EncodingTest, AttributeTextsArriveAsUtf8) {
    const Document document = Document::parse(GetParam().bytes);
    const auto input = document.child(document.root(), 0);
    EXPECT_EQ(document.attribute(input, "id"), "žluťoučký kůň");
}

// Each row spells the same document in its own way. In the last one "&z;ou&k;ý kůň" grows to
// "žluť" + "ou" + "čk" + "ý kůň", with the character reference inside the second entity resolved
// as well.
const EncodingCase encodingCases[] = {
    {"Utf8", R"(<r><input id="žluťoučký kůň"/></r>)"},
    {"Utf8WithByteOrderMark", "\xEF\xBB\xBF<r><input id=\"žluťoučký kůň\"/></r>"},
    {"Utf16LittleEndian", utf16(u"<r><input id=\"žluťoučký kůň\"/></r>", false)},
    {"Utf16BigEndian",
     utf16(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r><input id=\"žluťoučký kůň\"/></r>",
           true)},
    {"Windows1250", "<?xml version=\"1.0\" encoding=\"windows-1250\"?>"
                    "<r><input id=\"\x9Elu\x9Dou\xE8k\xFD k\xF9\xF2\"/></r>"},
    {"Iso88592", "<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?>"
                 "<r><input id=\"\xBElu\xBBou\xE8k\xFD k\xF9\xF2\"/></r>"},
    {"CharacterReferences", R"(<r><input id="&#382;lu&#357;ou&#x10D;k&#xFD; k&#367;&#328;"/></r>)"},
    {"InternalEntities", R"(<!DOCTYPE r [<!ENTITY z "žluť"><!ENTITY k "&#x10D;k">]>)"
                         R"(<r><input id="&z;ou&k;ý kůň"/></r>)"},
};

INSTANTIATE_TEST_SUITE_P(Table, EncodingTest, ::testing::ValuesIn(encodingCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A tab or line break typed in the value turns into a space, whereas one written as a character
// reference is kept: of the two tabs here only "&#9;" survives.
TEST(DocumentTest, AttributeValuesAreNormalisedAsXmlRequires) {
    const Document document = Document::parse("<r><input id=\"a\tb\nc&#9;d\"/></r>");
    EXPECT_EQ(document.attribute(document.child(document.root(), 0), "id"), "a b c\td");
}

// The gate hangs directly under the root, with no node for the entity reference in between, so
// callers need not know about entities.
TEST(DocumentTest, ElementsFromInternalEntitiesAreChildren) {
    const Document document =
        Document::parse(R"(<!DOCTYPE r [<!ENTITY g "<gate y='1' type='G'/>">]><r>&g;</r>)");
    ASSERT_EQ(document.childCount(document.root()), 1u);
    EXPECT_EQ(document.attribute(document.child(document.root(), 0), "type"), "G");
}

TEST(DocumentTest, AttributeDefaultsOfTheInternalSubsetApply) {
    const Document document =
        Document::parse(R"(<!DOCTYPE r [<!ATTLIST gate type CDATA "AND">]><r><gate y="1"/></r>)");
    EXPECT_EQ(document.attribute(document.child(document.root(), 0), "type"), "AND");
}

// Two outcomes are accepted: a document without the file's content or a parse error that does not
// quote it. If the file were read, its input element would become a child of the root.
TEST(DocumentTest, ExternalEntitiesAreNeverRead) {
    TemporaryFolder folder;
    const auto secret = folder.write("secret.txt", "<input id=\"SECRET\"/>");
    const auto xml = "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + secret.string() +
                     "\"><!ENTITY % p SYSTEM \"" + secret.string() + "\"> %p;]><r>&x;</r>";
    try {
        const Document document = Document::parse(xml);
        EXPECT_EQ(document.childCount(document.root()), 0u);
    } catch (const EDOMParseError &failure) {
        EXPECT_EQ(std::string(failure.what()).find("SECRET"), std::string::npos);
    }
}

/// A small document whose entities would multiply into a network far larger than itself.
TEST(DocumentTest, EntityExpansionIsBoundedByTheDocumentsSize) {
    // In the first document 20,000 references to 10,000 characters make 200 million characters out
    // of about 350,000. In the second, 300 gates repeated 20,000 times make 6 million gates out of
    // about 73,000 characters.
    const std::string text(10000, 'x');
    const std::string gates = [] {
        std::string many;
        for (int i = 0; i < 300; ++i)
            many += "<gate y='1' type='t'><input id='a'/></gate>";
        return many;
    }();
    std::string inAttributes = "<!DOCTYPE r [<!ENTITY e \"" + text + "\">]><r>";
    std::string inContent = "<!DOCTYPE r [<!ENTITY e \"" + gates + "\">]><r>";
    for (int i = 0; i < 20000; ++i) {
        inAttributes += "<input id=\"&e;\"/>";
        inContent += "&e;";
    }
    for (const std::string &xml : {inAttributes + "</r>", inContent + "</r>"}) {
        try {
            Document::parse(xml);
            // Reached only when parse returns normally. The documents are long, so just their
            // first 60 characters go into the message.
            ADD_FAILURE() << "expanded " << xml.substr(0, 60);
        } catch (const EDOMParseError &failure) {
            // libxml2 2.15 stops it itself and adds a hint to the same words.
            EXPECT_TRUE(std::regex_match(
                failure.what(),
                std::regex(
                    "Maximum entity amplification factor exceeded[^\r\n]*\r\nLine: 1\r\n[^]*")))
                << failure.what();
        }
    }
}

// The line is that of the closing tag where parsing stopped, while the opening tag's line is part
// of the reason. An empty document still has all three parts, the last one being empty.
TEST(DocumentTest, ParseErrorNamesReasonLineAndSourceText) {
    EXPECT_FAILURE(Document::parse("<r>\n<gate y=\"1\" type=\"X\">\n</gat>\n</r>"), EDOMParseError,
                   "Opening and ending tag mismatch: gate line 2 and gat\r\nLine: 3\r\n</gat>");
    EXPECT_FAILURE(Document::parse(""), EDOMParseError, "Document is empty\r\nLine: 1\r\n");
}

// The error comes early in a long line: libxml2 2.15 keeps only some 80 bytes of a line before
// the parser's place, so an error far along a long line shows text from within the line.
TEST(DocumentTest, ParseErrorShowsAtMostFortyCharactersOfTheLine) {
    // The limit counts characters and not bytes: 18 ASCII characters up to the quote and two runs
    // of 11 accented letters make 40, though they take 62 bytes in UTF-8. The cut therefore never
    // splits a letter.
    const std::string line = "<r></x><input id=\"ěščřžýáíéůúěščřžýáíéůúěščřžýáíéůú\"/></r>";
    EXPECT_FAILURE(Document::parse(line), EDOMParseError,
                   "Opening and ending tag mismatch: r line 1 and x\r\nLine: 1\r\n"
                   "<r></x><input id=\"ěščřžýáíéůúěščřžýáíéůú");
}

TEST(DocumentTest, UnreadableFilesNameThemselvesAndTheSystemsReasonAtLineZero) {
    TemporaryFolder folder;
    const auto missing = folder.path() / "missing.xml";
    EXPECT_FAILURE(Document::open(missing), EDOMParseError,
                   "Cannot open \"" + missing.string() +
                       "\": No such file or directory\r\nLine: 0\r\n");
    // A folder opens but cannot be read.
    EXPECT_FAILURE(Document::open(folder.path()), EDOMParseError,
                   "Cannot read \"" + folder.path().string() + "\": Is a directory\r\nLine: 0\r\n");
    // The path as it was given: relative, with backslashes and non-ASCII letters, not resolved.
    EXPECT_FAILURE(Document::open("no such folder/C:\\Olvo\\síť.xml"), EDOMParseError,
                   "Cannot open \"no such folder/C:\\Olvo\\síť.xml\": No such file or directory"
                   "\r\nLine: 0\r\n");
}

// On POSIX systems a backslash and a colon are ordinary characters, so this is the name of one
// file in the folder and not a path through others.
TEST(DocumentTest, OpensFilesWhoseNamesLookLikeWindowsPaths) {
    TemporaryFolder folder;
    const auto file = folder.write("C:\\Olvo\\nevnorene1.xml", "<r><input id=\"A\"/></r>");
    EXPECT_EQ(Document::open(file).childCount(Document::open(file).root()), 1u);
}

} // namespace
} // namespace quendral
