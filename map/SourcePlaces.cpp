#include <quendral/map/SourcePlaces.h>

#include <quendral/map/Utf8.h>

#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/xmlIO.h>

#include <algorithm>
#include <cctype>
#include <string_view>

namespace quendral {

namespace {

std::string upperCase(const char *text) {
    std::string result = text != nullptr ? text : "";
    for (char &c : result)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

} // namespace

namespace {
constexpr std::uint32_t columnBits = 24, columnMask = (std::uint32_t{1} << columnBits) - 1;
constexpr std::uint32_t largestLineStep = 254;
} // namespace

void PlaceList::push_back(SourcePlace place) {
    if (!anchors_.empty()) {
        const SourcePlace anchor = anchors_.back().place;
        if (place.line >= anchor.line && place.line - anchor.line <= largestLineStep) {
            const std::uint32_t step = place.line - anchor.line;
            const bool sameLine = step == 0;
            if (!sameLine || place.column >= anchor.column) {
                const std::uint32_t column = sameLine ? place.column - anchor.column : place.column;
                if (column <= columnMask) {
                    packed_.push_back(step << columnBits | column);
                    return;
                }
            }
        }
    }
    anchors_.push_back({static_cast<std::uint32_t>(packed_.size()), place});
    packed_.push_back(0);
}

SourcePlace PlaceList::operator[](std::size_t index) const noexcept {
    const auto after = std::upper_bound(anchors_.begin(), anchors_.end(), index,
                                        [](std::size_t i, const Anchor &a) { return i < a.index; });
    const SourcePlace anchor = (after - 1)->place;
    const std::uint32_t packed = packed_[index];
    const std::uint32_t step = packed >> columnBits, column = packed & columnMask;
    return {anchor.line + step, step == 0 ? anchor.column + column : column};
}

void SourcePlaceTracker::received(const char *bytes, std::size_t count) {
    pending_.append(bytes, count);
}

// Where a decoded character came from in the file, and which encoding decoded it, is known only
// to the parser's input buffer: libxml2 offers no public call for either (xmlByteConsumed answers
// for the parser's current place only, and is itself deprecated from 2.14 on). The members read
// here are marked deprecated from 2.14 on but are still there and still filled in 2.15; the places
// tests run against both 2.9 and 2.15.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

void SourcePlaceTracker::chooseEncoding(const xmlParserInput &input) {
    const xmlCharEncodingHandler *handler = input.buf != nullptr ? input.buf->encoder : nullptr;
    const std::string name = upperCase(handler != nullptr ? handler->name : nullptr);
    const std::string_view start(pending_.data(), std::min<std::size_t>(pending_.size(), 4));
    const auto startsWith = [&](std::string_view bytes) { return start.starts_with(bytes); };
    if (name.empty() || name == "UTF-8" || name == "UTF8") {
        encoding_ = Encoding::Utf8;
    } else if (name.starts_with("UTF-16") || name.starts_with("UTF16") ||
               name.starts_with("UCS-2")) {
        // The byte order mark or the first character decides; the name when neither tells.
        if (startsWith("\xFE\xFF") || startsWith(std::string_view("\0<", 2)))
            encoding_ = Encoding::Utf16Big;
        else if (startsWith("\xFF\xFE") || startsWith(std::string_view("<\0", 2)))
            encoding_ = Encoding::Utf16Little;
        else
            encoding_ = name.ends_with("BE") ? Encoding::Utf16Big : Encoding::Utf16Little;
    } else if (name.starts_with("UCS-4") || name.starts_with("UCS4") ||
               name.starts_with("UTF-32")) {
        encoding_ = name.ends_with("LE") || startsWith(std::string_view("<\0\0\0", 4))
                        ? Encoding::Ucs4Little
                        : Encoding::Ucs4Big;
    } else {
        encoding_ = Encoding::SingleByte;
    }
}

std::uint64_t SourcePlaceTracker::encodedLength(const xmlChar *from, const xmlChar *to) const {
    const std::string_view text(reinterpret_cast<const char *>(from),
                                static_cast<std::size_t>(to - from));
    std::uint64_t length = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        const char32_t character = nextCharacter(text, at);
        switch (encoding_) {
        case Encoding::Utf16Little:
        case Encoding::Utf16Big:
            length += character >= 0x10000 ? 4 : 2;
            break;
        case Encoding::Ucs4Little:
        case Encoding::Ucs4Big:
            length += 4;
            break;
        case Encoding::Utf8:
            length += at - start;
            break;
        default:
            length += 1;
        }
    }
    return length;
}

std::uint64_t SourcePlaceTracker::rawOffset(const xmlParserInput &input, const xmlChar *position) {
    const xmlParserInputBuffer *buffer = input.buf;
    if (buffer == nullptr || buffer->encoder == nullptr)
        return input.consumed + static_cast<std::uint64_t>(position - input.base);
    // The parser has converted `rawconsumed` bytes of the file into its window; what lies in the
    // window after `position` came from the last of those bytes. Places come in document order,
    // so while the window stays as it was only the text since the last place is decoded.
    const std::uint64_t rawConsumed = buffer->rawconsumed;
    const bool sameWindow = mark_.input == &input && mark_.base == input.base &&
                            mark_.end == input.end && mark_.rawConsumed == rawConsumed &&
                            mark_.position <= position;
    const std::uint64_t after = sameWindow ? mark_.after - encodedLength(mark_.position, position)
                                           : encodedLength(position, input.end);
    mark_ = {&input, input.base, input.end, rawConsumed, position, after};
    return rawConsumed >= after ? rawConsumed - after : 0;
}

#pragma GCC diagnostic pop

void SourcePlaceTracker::count(std::uint32_t character) {
    if (character == '\n') {
        if (!afterCarriageReturn_)
            ++place_.line;
        place_.column = 1;
        afterCarriageReturn_ = false;
    } else if (character == '\r') {
        ++place_.line;
        place_.column = 1;
        afterCarriageReturn_ = true;
    } else {
        ++place_.column;
        afterCarriageReturn_ = false;
    }
}

void SourcePlaceTracker::skipByteOrderMark() {
    const std::string_view start(pending_.data(), std::min<std::size_t>(pending_.size(), 4));
    std::string_view mark;
    switch (encoding_) {
    case Encoding::Utf8:
        mark = "\xEF\xBB\xBF";
        break;
    case Encoding::Utf16Little:
        mark = "\xFF\xFE";
        break;
    case Encoding::Utf16Big:
        mark = "\xFE\xFF";
        break;
    case Encoding::Ucs4Little:
        mark = std::string_view("\xFF\xFE\0\0", 4);
        break;
    case Encoding::Ucs4Big:
        mark = std::string_view("\0\0\xFE\xFF", 4);
        break;
    default:
        return;
    }
    if (start.starts_with(mark))
        counted_ = mark.size();
}

/// The common case, UTF-8, in one plain loop: bytes below 0x0E are looked at closely (line ends
/// among them), every other byte that starts a character adds one to the column.
void SourcePlaceTracker::countUtf8(const unsigned char *bytes, std::size_t size) {
    std::uint32_t column = place_.column;
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char byte = bytes[i];
        if (byte < 0x0E) {
            if (byte == '\n' || byte == '\r') {
                place_.column = column;
                count(byte);
                column = place_.column;
                continue;
            }
            afterCarriageReturn_ = false;
            ++column;
            continue;
        }
        column += (byte & 0xC0) != 0x80;
        afterCarriageReturn_ &= (byte & 0xC0) == 0x80;
    }
    place_.column = column;
}

void SourcePlaceTracker::scanTo(std::uint64_t offset) {
    if (counted_ == 0 && pendingStart_ == 0)
        skipByteOrderMark();
    offset = std::min<std::uint64_t>(offset, pendingStart_ + pending_.size());
    if (offset <= counted_)
        return;
    const auto *bytes =
        reinterpret_cast<const unsigned char *>(pending_.data()) + (counted_ - pendingStart_);
    const auto size = static_cast<std::size_t>(offset - counted_);
    std::size_t done = 0;
    switch (encoding_) {
    case Encoding::Utf16Little:
    case Encoding::Utf16Big:
        for (; done + 2 <= size; done += 2) {
            const unsigned unit = encoding_ == Encoding::Utf16Little
                                      ? bytes[done] | bytes[done + 1] << 8
                                      : bytes[done] << 8 | bytes[done + 1];
            if (unit < 0xDC00 || unit > 0xDFFF) // the second half of a pair adds no character
                count(unit);
        }
        break;
    case Encoding::Ucs4Little:
    case Encoding::Ucs4Big:
        for (; done + 4 <= size; done += 4) {
            const unsigned char *b = bytes + done;
            count(encoding_ == Encoding::Ucs4Little
                      ? b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24
                      : static_cast<std::uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3]);
        }
        break;
    case Encoding::Utf8:
        countUtf8(bytes, size);
        done = size;
        break;
    default:
        for (; done < size; ++done)
            count(bytes[done]);
    }
    counted_ += done;
    // Bytes already counted are dropped now and then, so the copy stays small.
    const auto countedInPending = static_cast<std::size_t>(counted_ - pendingStart_);
    if (countedInPending >= (std::size_t{1} << 16) && countedInPending >= pending_.size() / 2) {
        pending_.erase(0, countedInPending);
        pendingStart_ = counted_;
    }
}

SourcePlace SourcePlaceTracker::elementPlace(xmlParserCtxtPtr document, xmlParserCtxtPtr current) {
    if (document == nullptr)
        return place_;
    // With newer libxml2 an entity's text is parsed as a further input of the same parser; older
    // ones parse it with a parser of its own. Either way the document's own input stands just
    // after the outermost entity reference.
    const bool fromEntity = current != document || document->inputNr > 1;
    const xmlParserInput *input = document->inputNr > 1 && document->inputTab != nullptr
                                      ? document->inputTab[0]
                                      : document->input;
    if (input == nullptr || input->base == nullptr || input->cur == nullptr ||
        input->cur < input->base)
        return place_;
    if (encoding_ == Encoding::Unknown)
        chooseEncoding(*input);
    // The parser stands after the element's name and attributes (or after the reference); an
    // attribute value holds no '<' and an entity name no '&', so the nearest one back is it.
    const char marker = fromEntity ? '&' : '<';
    const xmlChar *position = input->cur;
    while (position > input->base && *--position != marker) {
    }
    if (*position != marker || position == input->cur)
        return place_;
    scanTo(rawOffset(*input, position));
    return place_;
}

} // namespace quendral
