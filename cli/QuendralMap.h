#pragma once

#include <istream>
#include <ostream>
#include <span>
#include <string_view>

namespace quendral::cli {

/// Exit statuses of quendral-map.
enum ExitStatus : int { Listed = 0, ListingFailed = 1, NotOpened = 2, WriteFailed = 3 };

/// `--check` finishes with Listed when it found no error and with ListingFailed when it did.
inline constexpr int ProblemsFound = ListingFailed;

/// Runs `quendral-map` with its arguments (without the program name), printing the map (or the
/// problems, or the net cross-reference) to `out` and failures to `err`; the path "-" reads the
/// document from `in` (standard input). Returns the exit status.
int run(std::span<const std::string_view> arguments, std::istream &in, std::ostream &out,
        std::ostream &err);
/// The same, "-" reading the process's standard input.
int run(std::span<const std::string_view> arguments, std::ostream &out, std::ostream &err);

} // namespace quendral::cli
