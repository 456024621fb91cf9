#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace quendral::convert {

/// An allocator for the large tables a netlist is read into (a million nets and gates). Blocks
/// from 2 MiB up are mapped on their own, aligned to 2 MiB, and asked to sit on huge pages
/// (MADV_HUGEPAGE; the system's default leaves them to programs that ask): filling such a table
/// then takes one page fault per 2 MiB instead of one per 4 KiB, and the random lookups into it
/// miss the address translation cache far less. Smaller blocks come from the usual allocator.
template <typename T> class HugePages {
public:
    using value_type = T;

    HugePages() noexcept = default;
    template <typename U> HugePages(const HugePages<U> &) noexcept {}

    T *allocate(std::size_t count) {
        const std::size_t bytes = count * sizeof(T);
        if (bytes < hugePage)
            return std::allocator<T>().allocate(count);
        return static_cast<T *>(mapAligned(roundedUp(bytes)));
    }

    void deallocate(T *values, std::size_t count) noexcept {
        const std::size_t bytes = count * sizeof(T);
        if (bytes < hugePage)
            std::allocator<T>().deallocate(values, count);
        else
            munmap(values, roundedUp(bytes));
    }

    friend bool operator==(const HugePages &, const HugePages &) noexcept { return true; }

private:
    static constexpr std::size_t hugePage = std::size_t{2} << 20;

    static std::size_t roundedUp(std::size_t bytes) {
        return (bytes + hugePage - 1) / hugePage * hugePage;
    }

    /// `bytes` (a multiple of 2 MiB) starting at a multiple of 2 MiB: a whole huge page fits
    /// only there. Maps 2 MiB more and gives back what lies before and after.
    static void *mapAligned(std::size_t bytes) {
        void *mapped = mmap(nullptr, bytes + hugePage, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            throw std::bad_alloc();
        const auto begin = reinterpret_cast<std::uintptr_t>(mapped);
        const std::uintptr_t aligned = (begin + hugePage - 1) / hugePage * hugePage;
        if (aligned > begin)
            munmap(mapped, aligned - begin);
        if (const std::uintptr_t after = begin + hugePage - aligned; after > 0)
            munmap(reinterpret_cast<void *>(aligned + bytes), after);
        madvise(reinterpret_cast<void *>(aligned), bytes, MADV_HUGEPAGE);
        return reinterpret_cast<void *>(aligned);
    }
};

/// A vector for the large tables of a netlist, on huge pages from 2 MiB up.
template <typename T> using HugeVector = std::vector<T, HugePages<T>>;

/// Returns the whole pages among the first `count` elements of `values` to the system, for data
/// that is never read again: their contents become zeros, the container stays as it is and is
/// freed as usual.
template <typename Container> void releaseFront(Container &values, std::size_t count) {
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(values.data());
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t end = (begin + count * sizeof(values[0])) / page * page;
    if (end > first)
        madvise(reinterpret_cast<void *>(first), end - first, MADV_DONTNEED);
}

} // namespace quendral::convert
