// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LargePages.h"

#include <cstdint>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <new>
#include <sys/mman.h>

void* MapAlignedBlock(size_t bytes, size_t alignment) {
    // Room for the block and its alignment is mapped so that an aligned block lies inside; the
    // rest goes back.
    void* mapped = mmap(nullptr, bytes + alignment, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        throw std::bad_alloc();
    }
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    // Rounds up to the next multiple of alignment. For example, start 0x1234000 with a 2 MB
    // alignment (0x200000) gives 0x1400000, and the 0x1CC000 bytes before it are unmapped.
    const uintptr_t aligned = (start + alignment - 1) & ~(alignment - 1);
    if (aligned > start) {
        munmap(mapped, aligned - start);
    }
    // The head and the tail given back add up to exactly `alignment`. When start is already
    // aligned, the whole extra `alignment` is the tail, and only [aligned, aligned + bytes) stays
    // mapped.
    const uintptr_t end = start + bytes + alignment;
    if (end > aligned + bytes) {
        munmap(reinterpret_cast<void*>(aligned + bytes), end - aligned - bytes);
    }
    return reinterpret_cast<void*>(aligned);
}

void UnmapBlock(void* block, size_t bytes) noexcept {
    // The head and tail are already unmapped, so `bytes` must be the size MapAlignedBlock was
    // asked for.
    munmap(block, bytes);
}

void AdviseLargePages([[maybe_unused]] void* begin, [[maybe_unused]] size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
    const auto from = reinterpret_cast<uintptr_t>(begin);
    // Only whole 2 MB pages inside the range are advised. For begin 0x1100000 and 0x500000 bytes,
    // first is 0x1200000 and last is 0x1600000, which makes two pages. A range holding no whole
    // page makes no call.
    const uintptr_t first = (from + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t last = (from + bytes) & ~(kLargePage - 1);
    if (last > first) {
        (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#endif
}

void AdviseWrittenSoon([[maybe_unused]] void* begin, [[maybe_unused]] size_t bytes) noexcept {
    // Refused by older kernels, where the faults do it.
#ifdef MADV_POPULATE_WRITE
    (void)madvise(begin, bytes, MADV_POPULATE_WRITE);
#endif
}

void GiveFreedHeapBack() noexcept {
#ifdef __GLIBC__
    // A padding of 0 asks glibc to keep nothing spare; other C libraries get no call.
    malloc_trim(0);
#endif
}
