/*
 * Hands the command-line arguments and standard streams to `run`, whose result is the exit status.
 */
#include "QuendralSim.h"

#include <iostream>
#include <string_view>
#include <vector>

int main(int argc, char **argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    return quendral::simcli::run(arguments, std::cin, std::cout, std::cerr);
}
