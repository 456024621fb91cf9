#pragma once

#include <ostream>
#include <span>
#include <string_view>

namespace quendral::cli {

/// Exit statuses of quendral-map.
enum ExitStatus : int { Listed = 0, ListingFailed = 1, NotOpened = 2 };

/// Runs `quendral-map` with its arguments (without the program name), printing the map to `out`
/// and failures to `err`. Returns the exit status.
int run(std::span<const std::string_view> arguments, std::ostream &out, std::ostream &err);

} // namespace quendral::cli
