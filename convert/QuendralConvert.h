#pragma once

#include <ostream>
#include <span>
#include <string_view>

namespace quendral::convert {

/// Exit statuses of quendral-convert.
enum ExitStatus : int { Converted = 0, NotWritten = 1, NotRead = 2 };

/// Runs `quendral-convert` with its arguments (without the program name): writes the document
/// to the file OUT, or to `out` when there is none, and messages to `err`. Returns the exit
/// status: 2 for wrong arguments and input that cannot be read or converted, 1 when OUT cannot
/// be written.
int run(std::span<const std::string_view> arguments, std::ostream &out, std::ostream &err);

} // namespace quendral::convert
