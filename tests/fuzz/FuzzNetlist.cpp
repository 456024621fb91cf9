// libFuzzer target: the netlist readers (the first byte picks the format) and the document they
// write, which must list every gate, keep distinct names distinct and pass the network checks.
#include "FuzzEntries.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const auto problem = quendral::fuzz::checkNetlist({reinterpret_cast<const char *>(data), size});
    if (!problem.empty()) {
        std::fprintf(stderr, "broken promise: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
