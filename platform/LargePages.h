// SPDX-License-Identifier: GPL-3.0-or-later
// Memory taken straight from the system in aligned blocks, and the advice that maps it in large
// pages: a large page is mapped in one fault rather than one per 4 kB page, and a lookup at
// random into megabytes misses the processor's cache of page addresses far less often.
#pragma once

#include <cstddef>

/// Maps `bytes` of zeroed, writable memory starting at a multiple of `alignment` (a power of two,
/// a multiple of the system's page size). Throws std::bad_alloc when the system gives none.
[[nodiscard]] void* MapAlignedBlock(size_t bytes, size_t alignment);

/// Gives back a block MapAlignedBlock mapped, with the size it was asked with.
void UnmapBlock(void* block, size_t bytes) noexcept;

/// Asks for the whole large pages inside [begin, begin + bytes) to be mapped as large pages.
/// Only advice: where the system refuses it, or has none on request, the pages stay ordinary.
void AdviseLargePages(void* begin, size_t bytes) noexcept;

/// Asks for the pages of [begin, begin + bytes), about to be written from their start, to be
/// mapped now in one call rather than one fault each. Only advice.
void AdviseWrittenSoon(void* begin, size_t bytes) noexcept;

/// Gives the memory the allocator keeps after frees back to the system, where it can.
void GiveFreedHeapBack() noexcept;
