/*
 * Searches UTF-8 text for a needle in one of two ways. A case-sensitive search that skips no row
 * breaks is a plain byte search. Otherwise the constructor decodes the needle into wanted_ and
 * marks in mayBegin_ the bytes a match can start with; next and previous then scan the bytes
 * forwards or backwards and let endOfMatchAt decide at each marked one.
 */
#include "TextSearch.h"

#include <quendral/map/Utf8.h>

#include <QChar>

namespace quendral {

namespace {

char32_t folded(char32_t code) {
    if (code < 0x80)
        return code >= 'A' && code <= 'Z' ? code + ('a' - 'A') : code;
    return QChar::toCaseFolded(code);
}

} // namespace

TextSearch::TextSearch(const QByteArray &needle, bool matchCase, bool skipRowBreaks)
    : needle_(needle.constData(), static_cast<std::size_t>(needle.size())), matchCase_(matchCase),
      skipRowBreaks_(skipRowBreaks) {
    // An empty needle leaves wanted_ empty, and front() below needs an element; next and previous
    // find nothing for it.
    if (needle_.empty())
        return;
    for (std::size_t at = 0; at < needle_.size();) {
        const char32_t character = nextCharacter(needle_, at);
        wanted_.push_back(matchCase_ ? character : folded(character));
    }
    // An ASCII byte begins a match when it is (or folds to) the first character; any lead byte
    // of a longer character might (a few of them fold to ASCII letters), and is looked at closer.
    for (int byte = 0; byte < 0x80; ++byte) {
        const auto character = static_cast<char32_t>(byte);
        mayBegin_[static_cast<std::size_t>(byte)] =
            (matchCase_ ? character : folded(character)) == wanted_.front();
    }
    // Continuation bytes, 0x80 to 0xBF, stay false, so the scan never starts a match in the middle
    // of a character.
    for (int byte = 0xC0; byte < 0x100; ++byte)
        mayBegin_[static_cast<std::size_t>(byte)] = true;
}

// The end comes from the text, not from the needle's length. The needle "k" matches the three-byte
// Kelvin sign when case is ignored, ending at + 3; "ab" matches "a", CR, "b" at 0 with end 3 when
// row breaks are skipped.
std::optional<std::size_t> TextSearch::endOfMatchAt(std::string_view text, std::size_t at) const {
    bool first = true;
    for (const char32_t wanted : wanted_) {
        // A row break inside the match is passed over, never at its start.
        while (!first && skipRowBreaks_ && at < text.size() && text[at] == '\r' &&
               (at + 1 >= text.size() || text[at + 1] != '\n'))
            ++at;
        first = false;
        if (at >= text.size())
            return std::nullopt;
        const char32_t character = nextCharacter(text, at);
        if ((matchCase_ ? character : folded(character)) != wanted)
            return std::nullopt;
    }
    return at;
}

std::optional<TextSearch::Match> TextSearch::next(std::string_view text, std::size_t from) const {
    if (needle_.empty() || from >= text.size())
        return std::nullopt;
    if (matchCase_ && !skipRowBreaks_) {
        const auto start = text.find(needle_, from);
        if (start == std::string_view::npos)
            return std::nullopt;
        return Match{start, start + needle_.size()};
    }
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    for (std::size_t at = from; at < text.size(); ++at) {
        if (mayBegin_[bytes[at]]) {
            if (const auto end = endOfMatchAt(text, at))
                return Match{at, *end};
        }
    }
    return std::nullopt;
}

std::optional<TextSearch::Match> TextSearch::previous(std::string_view text,
                                                      std::size_t before) const {
    // After the clamp and the zero test, before - 1 is a valid index and cannot wrap.
    before = std::min(before, text.size());
    if (needle_.empty() || before == 0)
        return std::nullopt;
    if (matchCase_ && !skipRowBreaks_) {
        // The limit applies to the start alone: a match may extend past before.
        const auto start = text.rfind(needle_, before - 1);
        if (start == std::string_view::npos)
            return std::nullopt;
        return Match{start, start + needle_.size()};
    }
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    for (std::size_t at = before; at-- > 0;) {
        if (mayBegin_[bytes[at]]) {
            if (const auto end = endOfMatchAt(text, at))
                return Match{at, *end};
        }
    }
    return std::nullopt;
}

} // namespace quendral
