#pragma once

#include <QByteArray>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quendral {

/// Finds a text in UTF-8 bytes, either as it stands or ignoring letter case, character by
/// character with Unicode's simple case folding (so "č" finds "Č"). One pass over the bytes:
/// the case-blind search looks closer only at bytes that can begin a match. Optionally a carriage
/// return not followed by a line feed (a row break of the Debug pane) is passed over inside a
/// match, as if it were not there.
class TextSearch {
public:
    struct Match {
        std::size_t start; ///< first byte of the match
        std::size_t end;   ///< one past its last byte
    };

    TextSearch(const QByteArray &needle, bool matchCase, bool skipRowBreaks = false);

    /// The first match that starts at or after `from`.
    std::optional<Match> next(std::string_view text, std::size_t from) const;
    /// The last match that starts before `before`.
    std::optional<Match> previous(std::string_view text, std::size_t before) const;

private:
    std::optional<std::size_t> endOfMatchAt(std::string_view text, std::size_t at) const;

    std::string needle_;
    bool matchCase_;
    bool skipRowBreaks_;
    std::u32string wanted_; ///< the needle's characters, case-folded unless matching case
    std::array<bool, 256> mayBegin_{}; ///< bytes that can begin a match
};

} // namespace quendral
