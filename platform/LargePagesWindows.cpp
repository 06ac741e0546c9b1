// SPDX-License-Identifier: GPL-3.0-or-later
// Windows gives large pages only to a process holding the right to lock pages in memory, and
// then only committed at once and never paged out: the blocks here are ordinary pages, and the
// advice does nothing.
#include "platform/LargePages.h"

#include <cstdint>
#include <malloc.h>
#include <new>
#include <windows.h>

void* MapAlignedBlock(size_t bytes, size_t alignment) {
    // Addresses are reserved in steps of 64 kB: room for the block and its alignment is
    // reserved, and only the aligned block in it is committed. The reservation is given back
    // whole by UnmapBlock.
    void* reserved = ::VirtualAlloc(nullptr, bytes + alignment, MEM_RESERVE, PAGE_NOACCESS);
    if (reserved == nullptr) {
        throw std::bad_alloc();
    }
    const auto start = reinterpret_cast<uintptr_t>(reserved);
    void* aligned = reinterpret_cast<void*>((start + alignment - 1) & ~(alignment - 1));
    if (::VirtualAlloc(aligned, bytes, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
        ::VirtualFree(reserved, 0, MEM_RELEASE);
        throw std::bad_alloc();
    }
    return aligned;
}

void UnmapBlock(void* block, size_t /*bytes*/) noexcept {
    MEMORY_BASIC_INFORMATION region{};
    if (::VirtualQuery(block, &region, sizeof region) != 0) {
        ::VirtualFree(region.AllocationBase, 0, MEM_RELEASE);
    }
}

void AdviseLargePages(void* /*begin*/, size_t /*bytes*/) noexcept {}

void AdviseWrittenSoon(void* /*begin*/, size_t /*bytes*/) noexcept {}

void GiveFreedHeapBack() noexcept {
    (void)::_heapmin();
}
