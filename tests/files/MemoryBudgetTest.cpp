// SPDX-License-Identifier: GPL-3.0-or-later
// How much memory a load may take and what a table will cost: control-group files read as the
// kernel writes them, the smallest ceiling kept with a margin, and a table's cost counted from
// what is kept of its lines.
#include "files/MemoryBudget.h"
#include "platform/ControlGroups.h"

#include <gtest/gtest.h>

namespace {

TEST(MemoryBudget, CgroupLimitFilesReadAsTheKernelWritesThem) {
    const struct {
        const char* text;
        std::optional<unsigned long long> limit;
    } cases[] = {
        {"max\n", std::nullopt},                           // v2: no limit
        {"536870912\n", 536870912ULL},                     // v2: bytes
        {"536870912 \n", 536870912ULL},                    // a trailing blank
        {"9223372036854771712\n", 9223372036854771712ULL}, // v1 "unlimited"
        {"", std::nullopt},                                // an empty file
        {"12ab", std::nullopt},                            // not a number
        {"-1\n", std::nullopt},                            // no negative room
        {"99999999999999999999999\n", std::nullopt},       // past 64 bits
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseCgroupLimit(c.text), c.limit) << "[" << c.text << "]";
    }
}

// A group whose limit is filled by the file cache of earlier reads still has room: the kernel
// drops that cache before it refuses memory. Only what the group really holds counts.
TEST(MemoryBudget, FileCacheOfAGroupCountsAsRoom) {
    const std::string v2 = "anon 100\nfile 900\nactive_file 500\ninactive_file 350\n";
    const std::string v1 = "cache 10\nactive_file 10\ninactive_file 20\n"
                           "total_active_file 500\ntotal_inactive_file 350\n";
    const struct {
        unsigned long long limit, usage;
        std::string stat;
        unsigned long long room;
    } cases[] = {
        {1000, 1000, v2, 850}, // full of cache: the cache is room
        {1000, 1000, v1, 850}, // v1: the group's totals, not its own pages only
        {1000, 400, "", 600},  // no statistics: usage as read
        {1000, 1200, "", 0},   // over its limit
        {1000, 300, v2, 1000}, // more cache counted than usage: never above the limit
        {1000, 1000, "active_file x\ninactive_file\n", 0}, // unreadable lines are skipped
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CgroupRoom(c.limit, c.usage, c.stat), c.room) << c.stat;
    }
}

TEST(MemoryBudget, CgroupFoldersOfBothVersionsAndTheirParents) {
    const struct {
        const char* name;
        const char* procSelfCgroup;
        std::vector<std::string> folders;
    } cases[] = {
        {"v2",
         "0::/user.slice/session-3.scope\n",
         {"/cg/user.slice/session-3.scope", "/cg/user.slice", "/cg"}},
        {"v1 memory among other controllers",
         "12:cpu,cpuacct:/a\n9:memory:/docker/abc\n1:name=x:/\n",
         {"/cg/memory/docker/abc", "/cg/memory/docker", "/cg/memory"}},
        {"v2 at the root", "0::/\n", {"/cg"}},
        {"a controller named like memory is not it", "4:memory_x:/a\n", {}},
        {"lines without fields", "garbage\n\n0:\n", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CgroupMemoryFolders(c.procSelfCgroup, "/cg", "/cg/memory"), c.folders) << c.name;
    }
}

TEST(MemoryBudget, SmallestCeilingLessAQuarterIsWhatIsAvailable) {
    MemoryCeilings ceilings;
    ceilings.machineAvailable = 8000;
    EXPECT_EQ(AvailableBytesUnder(ceilings), 6000u);
    ceilings.addressSpaceRoom = 4000;
    EXPECT_EQ(AvailableBytesUnder(ceilings), 3000u);
    ceilings.cgroupRooms = {10000, 400};
    EXPECT_EQ(AvailableBytesUnder(ceilings), 300u);
    ceilings.cgroupRooms = {0};
    EXPECT_EQ(AvailableBytesUnder(ceilings), 0u);
}

TEST(MemoryBudget, NoKnownCeilingRefusesNothing) {
    EXPECT_GT(AvailableBytesUnder(MemoryCeilings{}), 1ULL << 62);
}

TEST(MemoryBudget, LongLineCostsOnlyItsKeptBytes) {
    // A 2 GB line is kept as 4,096 bytes: a small table, whatever the file's size.
    const TextShape oneLongLine{1, 4096, 10};
    EXPECT_LT(EstimateTableBytes(oneLongLine), 8192u);
    const TextShape manyRows{1000000, 30000000, 2000000};
    EXPECT_GT(EstimateTableBytes(manyRows), 30000000u + 8000000u);
}

TEST(MemoryBudget, EachLineAndEachSeparatorAddsToTheCost) {
    const TextShape base{1000, 50000, 4000};
    EXPECT_GT(EstimateTableBytes({2000, 50000, 4000}), EstimateTableBytes(base));
    EXPECT_GT(EstimateTableBytes({1000, 60000, 4000}), EstimateTableBytes(base));
    EXPECT_GT(EstimateTableBytes({1000, 50000, 8000}), EstimateTableBytes(base));
    EXPECT_EQ(EstimateTableBytes({}), 0u);
}

} // namespace
