// libFuzzer target: arbitrary bytes opened as a document, then listed into a null sink.
#include "FuzzEntries.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const auto result = quendral::fuzz::openAndList({reinterpret_cast<const char *>(data), size});
    if (!result.problem.empty()) {
        std::fprintf(stderr, "broken promise: %s\n", result.problem.c_str());
        std::abort();
    }
    return 0;
}
