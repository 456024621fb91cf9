#pragma once

#include <ostream>
#include <span>
#include <string_view>

namespace quendral::cli {

/// Exit statuses of quendral-map.
enum ExitStatus : int { Listed = 0, ListingFailed = 1, NotOpened = 2, WriteFailed = 3 };

/// `--check` finishes with Listed when it found no error and with ListingFailed when it did.
inline constexpr int ProblemsFound = ListingFailed;

/// The text of `quendral-map --help`.
extern const std::string_view helpText;

/// Runs `quendral-map` with its arguments (without the program name), printing the map (or the
/// problems, or the net cross-reference) to `out` and failures to `err`. Returns the exit status.
int run(std::span<const std::string_view> arguments, std::ostream &out, std::ostream &err);

} // namespace quendral::cli
