#pragma once

#include <istream>
#include <ostream>
#include <span>
#include <string_view>

namespace quendral::simcli {

/// Exit statuses of quendral-sim.
enum ExitStatus : int { Simulated = 0, MapFailed = 1, NotRead = 2, NotWritten = 3 };

/// The text of `quendral-sim --help`.
extern const std::string_view helpText;

/// What becomes of the network's memory once it is simulated.
enum class Ending : bool {
    Freed,      ///< freed before run() returns
    LeftToExit, ///< a process about to exit leaves it to the system, which takes it back at once
};

/// Runs `quendral-sim` with its arguments (without the program name): reads IN and the vectors
/// (`-`: `in`), writes the values to `out` and failures and warnings to `err`. Returns the exit
/// status.
int run(std::span<const std::string_view> arguments, std::istream &in, std::ostream &out,
        std::ostream &err, Ending ending = Ending::Freed);

} // namespace quendral::simcli
