#include "TestSupport.h"
#include <quendral/map/Document.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quendral {

/// Shows places in failure reports as LINE:COLUMN.
void PrintTo(const SourcePlace &place, std::ostream *out) {
    *out << place.line << ':' << place.column;
}

namespace {

using testing::utf16;

std::vector<SourcePlace> placesOfRootChildren(const std::string &bytes) {
    const Document document = Document::parse(bytes, Document::Reading::Places);
    std::vector<SourcePlace> places;
    for (std::size_t i = 0; i < document.childCount(document.root()); ++i)
        places.push_back(document.place(document.child(document.root(), i)));
    return places;
}

/// The same text in several encodings; columns count characters, whatever bytes they take.
/// Line ends: LF after the root's tag, CR LF inside the comment, a lone CR before the input.
const std::u16string text = u"<r>\n<!-- č\r\nx -->\r\t<input id=\"žž\"/>\tž<output id=\"a\"/></r>";
const std::vector<SourcePlace> textPlaces{{4, 2}, {4, 20}};

std::string utf8(std::u16string_view text) {
    std::string bytes;
    for (char16_t c : text) {
        if (c < 0x80) {
            bytes += static_cast<char>(c);
        } else if (c < 0x800) {
            bytes += static_cast<char>(0xC0 | c >> 6);
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            bytes += static_cast<char>(0xE0 | c >> 12);
            bytes += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return bytes;
}

/// `text` in a single-byte encoding that holds ž and č at these codes.
std::string singleByte(std::u16string_view text, char zCaron, char cCaron) {
    std::string bytes;
    for (char16_t c : text)
        bytes += c == u'ž' ? zCaron : c == u'č' ? cCaron : static_cast<char>(c);
    return bytes;
}

TEST(PlacesTest, CountCharactersAndXmlLineEndsInEveryEncoding) {
    const std::u16string declared = u"<?xml version=\"1.0\" encoding=\"ENC\"?>";
    const auto withDeclaration = [&](std::string encoding) {
        std::u16string line = declared;
        line.replace(line.find(u"ENC"), 3, std::u16string(encoding.begin(), encoding.end()));
        return line;
    };
    // The declaration takes no line of its own here, so the places are the same.
    EXPECT_EQ(placesOfRootChildren(utf8(text)), textPlaces);
    EXPECT_EQ(placesOfRootChildren("\xEF\xBB\xBF" + utf8(text)), textPlaces) << "UTF-8 with BOM";
    EXPECT_EQ(placesOfRootChildren(utf16(text, false)), textPlaces) << "UTF-16LE";
    EXPECT_EQ(placesOfRootChildren(utf16(withDeclaration("UTF-16") + text, true)),
              (std::vector<SourcePlace>{{4, 2}, {4, 20}}))
        << "UTF-16BE";
    EXPECT_EQ(
        placesOfRootChildren(singleByte(withDeclaration("windows-1250") + text, '\x9E', '\xE8')),
        textPlaces);
    EXPECT_EQ(
        placesOfRootChildren(singleByte(withDeclaration("ISO-8859-2") + text, '\xBE', '\xE8')),
        textPlaces);
}

TEST(PlacesTest, OutliveTheParsersWindow) {
    // Long lines and many lines between elements, longer than the text the parser keeps.
    const std::string comment = "<!--" + std::string(200000, 'x') + "-->";
    EXPECT_EQ(placesOfRootChildren("<r>" + comment + "<input id=\"a\"/></r>"),
              (std::vector<SourcePlace>{{1, 3 + static_cast<std::uint32_t>(comment.size()) + 1}}));
    std::string text;
    for (int i = 0; i < 300000; ++i)
        text += "é";
    EXPECT_EQ(
        placesOfRootChildren("<r>" + text + "<input id=\"a\"/>" + text + "<output id=\"b\"/></r>"),
        (std::vector<SourcePlace>{{1, 300004}, {1, 600019}}));
    std::string lines;
    for (int i = 0; i < 100000; ++i)
        lines += "a\r\nb\r";
    EXPECT_EQ(
        placesOfRootChildren("<r><!--" + lines + "--><input id=\"a\"/>\n  <output id=\"b\"/></r>"),
        (std::vector<SourcePlace>{{200001, 4}, {200002, 3}}));
    const std::string utf16Text =
        utf16(u"<r>" + std::u16string(100000, u'ž') + u"\n  <input id=\"a\"/></r>", false);
    EXPECT_EQ(placesOfRootChildren(utf16Text), (std::vector<SourcePlace>{{2, 3}}));
}

TEST(PlacesTest, AStartTagSpreadOverLinesStandsAtItsLessThanSign) {
    EXPECT_EQ(placesOfRootChildren("<r>\n  <gate\n y='1'\n type='T'>\n<input\nid='a'/></gate></r>"),
              (std::vector<SourcePlace>{{2, 3}}));
}

TEST(PlacesTest, AreKeptOnlyWhenAskedFor) {
    const Document document = Document::parse("<r><input id='a'/><Gate/></r>");
    EXPECT_FALSE(document.hasPlaces());
    EXPECT_EQ(document.place(document.child(document.root(), 0)), SourcePlace{});
    EXPECT_TRUE(document.skippedElements().empty());
}

} // namespace
} // namespace quendral
