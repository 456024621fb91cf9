#include <quendral/convert/QuendralConvert.h>

#include <malloc.h>

#include <iostream>
#include <string_view>
#include <vector>

int main(int argc, char **argv) {
    std::ios::sync_with_stdio(false);
#ifdef __GLIBC__
    // Blocks from 1 MiB up get memory of their own, given back when they are freed: the tables
    // a netlist is read into grow by copying and are freed step by step, and the allocator would
    // otherwise raise that bound and keep the freed room counted as used.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    return quendral::convert::run(arguments, std::cin, std::cout, std::cerr);
}
