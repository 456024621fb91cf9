// libFuzzer target: the `y` conversion checked against an independent model of its rules.
#include "FuzzEntries.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const auto problem =
        quendral::fuzz::checkConversion({reinterpret_cast<const char *>(data), size});
    if (!problem.empty()) {
        std::fprintf(stderr, "disagreement: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
