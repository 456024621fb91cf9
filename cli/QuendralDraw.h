#pragma once

#include <istream>
#include <ostream>
#include <span>
#include <string_view>

namespace quendral::draw {

/// Exit statuses of quendral-draw.
enum ExitStatus : int { Drawn = 0, MapFailed = 1, NotRead = 2, NotWritten = 3 };

/// The text of `quendral-draw --help`.
extern const std::string_view helpText;

/// Runs `quendral-draw` with its arguments (without the program name): reads IN (`-`: `in`),
/// writes the SVG to OUT (absent or `-`: `out`) and failures to `err`. Returns the exit status.
int run(std::span<const std::string_view> arguments, std::istream &in, std::ostream &out,
        std::ostream &err);

} // namespace quendral::draw
