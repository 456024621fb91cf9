#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

/// The table of bad inputs every way of opening a document must survive: each row builds its
/// fixture in a folder it is given and says how opening and listing it must fail. Shared by the
/// core's table test and the desktop program's load-button test.
namespace quendral::badinput {

/// How a row's expected message is compared with the real one.
enum class Match {
    Exact,   ///< the whole message, word for word
    Pattern, ///< word for word, except that each `anyText` stands for any text: the XML parser's
             ///< own wording where libxml2's versions differ (2.9 and 2.15 name some failures
             ///< in other words), or a source excerpt that depends on how much the parser keeps
};

/// The stand-in for any text in a Match::Pattern message.
inline constexpr std::string_view anyText = "\u2026"; // …

/// Where a row ends: opening fails, the listing fails part-way, or the map is listed whole.
enum class Outcome { NotOpened, ListingFailed, Listed };

struct BadInput {
    std::string name; ///< a test name: letters, digits and underscores
    Outcome outcome;
    std::string kind; ///< the failure class, such as "EDOMParseError"; empty when Listed
    /// The failure's message (CR LF line breaks as the core makes them), where "{path}" stands
    /// for the path the fixture returned; when Listed, the map, each line followed by "\n".
    std::string message;
    Match match;
    std::string listed;        ///< the lines listed before a listing failure, each followed by "\n"
    std::size_t peakMemoryMiB; ///< the most quendral-map may use on it (maximum resident set)
    bool needsPermissions;     ///< true when only a user whom file permissions bind can see it
    std::string secret;        ///< text that must never show anywhere; empty for most rows
    /// Creates the fixture inside `folder` and returns the path to open.
    std::function<std::filesystem::path(const std::filesystem::path &folder)> make;
};

/// All rows of the table.
const std::vector<BadInput> &badInputs();

/// Shows a row by its name in test reports.
void PrintTo(const BadInput &input, std::ostream *out);

/// The row's expected message for the fixture opened at `path` ("{path}" replaced).
std::string expectedMessage(const BadInput &input, const std::filesystem::path &path);

/// True when `message` is what `input` expects for the fixture at `path`, by its Match.
/// `lineBreak` is what the message's line breaks (CR LF as the core makes them) have become
/// where `message` was taken from.
bool messageMatches(const BadInput &input, const std::filesystem::path &path,
                    std::string_view message, std::string_view lineBreak = "\r\n");

} // namespace quendral::badinput
