// SPDX-License-Identifier: GPL-3.0-or-later
// A table that does not fit in the memory the process may use is refused with a French message
// before memory runs out: under an address-space limit (ulimit -v) the load ends cleanly and is
// never killed.
#include "RobustnessSupport.h"
#include "files/DelimitedReader.h"
#include "platform/JumelixError.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const std::string kTooLarge = "Fichier trop volumineux pour la m\u00e9moire disponible";

/// Limits the address space to what the process uses now plus a budget.
void limitAddressSpace(size_t budget) {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    const rlim_t limit = pages * static_cast<size_t>(::sysconf(_SC_PAGESIZE)) + budget;
    const rlimit address{limit, limit};
    ::setrlimit(RLIMIT_AS, &address);
}

/// Loads the file in a child limited to the budget: the rows read, or the error.
ChildOutcome loadUnderLimit(const std::string& path, size_t budget) {
    return RunInChild([&] {
        limitAddressSpace(budget);
        TableGrid grid;
        LoadFeedback quiet;
        try {
            LoadDelimitedFile(grid, path, quiet, [](std::string_view) { return 0; });
        } catch (const JumelixError& error) {
            return std::string(error.what());
        }
        return "rows " + std::to_string(grid.rowCount());
    });
}

void writeRepeated(const std::string& path, const std::string& piece, size_t times) {
    std::ofstream out(path, std::ios::binary);
    const std::string block = [&] {
        std::string text;
        for (int i = 0; i < 4096; ++i) {
            text += piece;
        }
        return text;
    }();
    for (size_t done = 0; done < times; done += 4096) {
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
}

class MemoryLimit : public testing::Test {
protected:
    void SetUp() override {
        if (UnderAddressSanitizer()) {
            GTEST_SKIP() << "the sanitizer's shadow memory does not fit under an address limit";
        }
    }
    TempDir scratch_;
};

TEST_F(MemoryLimit, ASmallTableLoadsUnderTheLimit) {
    const std::string path = scratch_.file("small.csv");
    writeRepeated(path, "Dupont;Jean;6A\r\n", 4096);
    const ChildOutcome outcome = loadUnderLimit(path, size_t{64} << 20);
    ASSERT_TRUE(outcome.exited) << "killed by signal " << outcome.signal;
    EXPECT_EQ(outcome.text, "rows 4096");
}

TEST_F(MemoryLimit, ATableLargerThanTheLimitIsRefusedBeforeMemoryRunsOut) {
    // 40 MB of short rows: about 2.6 million rows, far beyond 64 MB once in a table.
    const std::string path = scratch_.file("large.csv");
    writeRepeated(path, "Dupont;Jean;6A\r\n", size_t{40} << 20 >> 4);
    const ChildOutcome outcome = loadUnderLimit(path, size_t{64} << 20);
    ASSERT_TRUE(outcome.exited) << "killed by signal " << outcome.signal;
    EXPECT_EQ(outcome.text, kTooLarge);
}

TEST_F(MemoryLimit, AHundredMillionEmptyLinesLoadOrAreRefusedCleanly) {
    const std::string path = scratch_.file("breaks.csv");
    writeRepeated(path, "\n", size_t{100} << 20);
    const ChildOutcome outcome = loadUnderLimit(path, size_t{2} << 30);
    ASSERT_TRUE(outcome.exited) << "killed by signal " << outcome.signal;
    EXPECT_TRUE(outcome.text == kTooLarge || outcome.text == "rows 104857600") << outcome.text;
}

// A long line is kept as its first 4,096 bytes: a file far larger than the limit that holds
// few lines needs little memory and loads.
TEST_F(MemoryLimit, AFileOfLongLinesLargerThanTheLimitLoads) {
    const std::string path = scratch_.file("long-lines.csv");
    writeRepeated(path, "x", size_t{256} << 20); // one line of 256 MB
    const ChildOutcome outcome = loadUnderLimit(path, size_t{64} << 20);
    ASSERT_TRUE(outcome.exited) << "killed by signal " << outcome.signal;
    EXPECT_EQ(outcome.text, "rows 1");
}

// Piped input has no fixed cap: 320 MB through a pipe loads when memory allows it.
TEST_F(MemoryLimit, PipedInputLargerThanAnyFixedCapLoads) {
    const ChildOutcome outcome = RunInChild([] {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) {
            return std::string("pipe failed");
        }
        const pid_t writer = ::fork();
        if (writer == 0) {
            ::close(pipeEnds[0]);
            const std::string line = std::string(4000, 'x') + ";y\r\n";
            for (int i = 0; i < 80000; ++i) {
                if (::write(pipeEnds[1], line.data(), line.size()) !=
                    static_cast<ssize_t>(line.size())) {
                    ::_exit(1);
                }
            }
            ::_exit(0);
        }
        ::close(pipeEnds[1]);
        TableGrid grid;
        LoadFeedback quiet;
        try {
            LoadDelimitedFile(grid, "/dev/fd/" + std::to_string(pipeEnds[0]), quiet,
                              [](std::string_view) { return 0; });
        } catch (const JumelixError& error) {
            return std::string(error.what());
        }
        return "rows " + std::to_string(grid.rowCount());
    });
    ASSERT_TRUE(outcome.exited) << "killed by signal " << outcome.signal;
    EXPECT_EQ(outcome.text, "rows 80000");
}

TEST_F(MemoryLimit, AnEndlessDeviceIsRefusedWithoutExhaustingMemory) {
    const ChildOutcome outcome = loadUnderLimit("/dev/zero", size_t{128} << 20);
    ASSERT_TRUE(outcome.exited) << "killed by signal " << outcome.signal;
    EXPECT_EQ(outcome.text, kTooLarge);
}

} // namespace
