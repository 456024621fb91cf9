#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

// libxml2's parser types, declared here so that users of the model need no libxml2 headers.
struct _xmlParserCtxt;
struct _xmlParserInput;

namespace quendral {

/// Where an element stands in the file: line and column from 1, the column counted in characters
/// (code points, a tab counts one).
struct SourcePlace {
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    bool operator==(const SourcePlace &) const = default;
};

/// A list of places, in the order of the document, kept in about four bytes each: a place is
/// stored relative to the last of a few full places ("anchors"), as a line difference below 255
/// and a column (the difference to the anchor's on the anchor's line) below 2^24.
class PlaceList {
public:
    void push_back(SourcePlace place);
    SourcePlace operator[](std::size_t index) const noexcept;
    std::size_t size() const noexcept { return packed_.size(); }

private:
    struct Anchor {
        std::uint32_t index; ///< of the first place stored relative to it
        SourcePlace place;
    };
    std::deque<std::uint32_t> packed_; ///< line difference above, column below
    std::vector<Anchor> anchors_;
};

/// Finds the line and column of elements while libxml2 reads a document.
///
/// The parser keeps only a window of the text it has decoded and reports neither where a start
/// tag began nor a column in characters, so the tracker keeps its own copy of the file's bytes as
/// they are read, up to the last place asked for, and counts lines and characters in them. Line
/// ends are LF, CR LF and a lone CR, as XML reads them. The bytes are counted in the document's own
/// encoding: UTF-8, UTF-16 and UCS-4 by code point, any other encoding one byte per character
/// (exact for the single-byte encodings such as windows-1250 or ISO-8859-2). A byte order mark is
/// not counted.
class SourcePlaceTracker {
public:
    /// Every byte of the document, in order, as it is read.
    void received(const char *bytes, std::size_t count);

    /// The place of the element whose start tag `current` has just read: the `<` of its start
    /// tag, or for an element that comes from an entity, the `&` of the outermost entity reference
    /// in the document. `document` is the parser of the whole document; `current` is the parser
    /// that reports the element (another one while an entity's text is parsed).
    SourcePlace elementPlace(_xmlParserCtxt *document, _xmlParserCtxt *current);

private:
    enum class Encoding : std::uint8_t {
        Unknown,
        Utf8,
        Utf16Little,
        Utf16Big,
        Ucs4Little,
        Ucs4Big,
        SingleByte
    };

    void chooseEncoding(const _xmlParserInput &input);
    std::uint64_t rawOffset(const _xmlParserInput &input, const unsigned char *position);
    /// File bytes that the converted text [from, to) came from.
    std::uint64_t encodedLength(const unsigned char *from, const unsigned char *to) const;
    void scanTo(std::uint64_t offset);
    void skipByteOrderMark();
    void count(std::uint32_t character);
    void countUtf8(const unsigned char *bytes, std::size_t size);

    Encoding encoding_ = Encoding::Unknown;
    std::string pending_;            ///< bytes from pendingStart_ on, read but not all counted yet
    std::uint64_t pendingStart_ = 0; ///< offset in the file of pending_[0]
    std::uint64_t counted_ = 0;      ///< offset in the file up to which characters are counted
    SourcePlace place_{1, 1};        ///< of the character at counted_
    bool afterCarriageReturn_ = false;
    /// The last place looked up in a converted window and the file bytes behind it, so that the
    /// next place, further on in the same window, needs only the text in between decoded.
    struct WindowMark {
        const _xmlParserInput *input = nullptr;
        const unsigned char *base = nullptr;
        const unsigned char *end = nullptr;
        std::uint64_t rawConsumed = 0;
        const unsigned char *position = nullptr;
        std::uint64_t after = 0; ///< file bytes of the window's text from position on
    };
    WindowMark mark_;
};

} // namespace quendral
