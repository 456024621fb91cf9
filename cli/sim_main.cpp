/*
 * Passes the command line, without the program name, and the three standard streams to run() and
 * returns its status, with the ending chosen at build time.
 */
#include "QuendralSim.h"

#include <iostream>
#include <string_view>
#include <vector>

namespace {

using quendral::simcli::Ending;

// The leak checker of the sanitizer builds still sees everything freed.
#if defined(__SANITIZE_ADDRESS__)
constexpr Ending ending = Ending::Freed;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
constexpr Ending ending = Ending::Freed;
#else
constexpr Ending ending = Ending::LeftToExit;
#endif
#else
constexpr Ending ending = Ending::LeftToExit;
#endif

} // namespace

int main(int argc, char **argv) {
    // Must come before any input or output on the standard streams.
    std::ios::sync_with_stdio(false);
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    return quendral::simcli::run(arguments, std::cin, std::cout, std::cerr, ending);
}
