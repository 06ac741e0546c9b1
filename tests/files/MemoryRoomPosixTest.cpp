// SPDX-License-Identifier: GPL-3.0-or-later
// The memory ceilings of the process as a POSIX system sets them: an address-space limit set in a
// child process is seen, less what the process has mapped.
#include "files/MemoryBudget.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The process's own ceilings: the machine's free memory is always known on Linux, and an
// address-space limit set in a child process is seen, less what the process has mapped.
TEST(MemoryBudget, TheCurrentCeilingsIncludeTheMachineAndAnAddressSpaceLimit) {
    const MemoryCeilings now = CurrentMemoryCeilings();
    ASSERT_TRUE(now.machineAvailable.has_value());
    EXPECT_LE(AvailableMemoryBytes(), *now.machineAvailable);

    EXPECT_EXIT(
        {
            struct rlimit limit {};
            ::getrlimit(RLIMIT_AS, &limit);
            // A limit well above what is mapped now, so the room it leaves is known to be
            // positive and below the extra given.
            constexpr unsigned long long kExtra = 1ULL << 30;
            unsigned long long used = 0;
            {
                FILE* statm = std::fopen("/proc/self/statm", "r");
                unsigned long long pages = 0;
                if (statm != nullptr && std::fscanf(statm, "%llu", &pages) == 1) {
                    used = pages * static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE));
                }
                if (statm != nullptr) {
                    std::fclose(statm);
                }
            }
            limit.rlim_cur = used + kExtra;
            if (::setrlimit(RLIMIT_AS, &limit) != 0) {
                std::_Exit(3);
            }
            const auto limited = CurrentMemoryCeilings();
            const bool seen = limited.addressSpaceRoom.has_value() &&
                              *limited.addressSpaceRoom > 0 && *limited.addressSpaceRoom <= kExtra;
            std::_Exit(seen ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
