/*
 * Passes the arguments after the program name to runSvgRules and exits with its status.
 */
#include "SvgRules.h"

#include <iostream>
#include <string_view>
#include <vector>

int main(int argc, char **argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    return quendral::testing::runSvgRules(arguments, std::cout, std::cerr);
}
