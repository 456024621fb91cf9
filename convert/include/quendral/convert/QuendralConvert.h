#pragma once

#include <istream>
#include <ostream>
#include <span>
#include <string_view>

namespace quendral::convert {

/// Exit statuses of quendral-convert.
enum ExitStatus : int { Converted = 0, NotRead = 2, NotWritten = 3 };

/// Runs `quendral-convert` with its arguments (without the program name): reads the netlist
/// from the file IN, or from `in` when IN is `-`, writes the document to the file OUT, or to
/// `out` when there is none or it is `-`, and messages to `err`. Returns the exit status: 2 for
/// wrong arguments and input that cannot be read or converted, 3 when the output (the document,
/// or the help and version texts) cannot be written.
int run(std::span<const std::string_view> arguments, std::istream &in, std::ostream &out,
        std::ostream &err);

} // namespace quendral::convert
