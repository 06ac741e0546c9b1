// SPDX-License-Identifier: GPL-3.0-or-later
// Pieces made on several threads and used in their order: the order holds whatever the timing,
// the room stays bounded, and a failure on either side ends the work without a hang.
#include "table/PartsOnThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

/// A short, irregular pause, so that pieces finish out of order.
void jitter(size_t k) {
    std::minstd_rand random(static_cast<unsigned>(k) * 7919U + 1U);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
}

TEST(MakeInOrderOnThreads, PiecesAreUsedInTheirOrderWithBoundedRoom) {
    for (const size_t threads : {size_t{1}, size_t{2}, size_t{4}}) {
        for (const size_t ahead : {size_t{1}, size_t{3}, size_t{8}}) {
            constexpr size_t kCount = 150;
            std::atomic<int> waiting{0}; // made, not yet used
            std::atomic<int> mostWaiting{0};
            std::vector<std::string> used;
            MakeInOrderOnThreads<std::string>(
                kCount, threads, ahead,
                [&](size_t k, std::string& piece) {
                    jitter(k);
                    piece.assign("piece " + std::to_string(k));
                    const int now = ++waiting;
                    int most = mostWaiting.load();
                    while (now > most && !mostWaiting.compare_exchange_weak(most, now)) {
                    }
                },
                [&](const std::string& piece) {
                    used.push_back(piece);
                    --waiting;
                });
            ASSERT_EQ(used.size(), kCount) << threads << " threads, " << ahead << " ahead";
            for (size_t k = 0; k < kCount; ++k) {
                ASSERT_EQ(used[k], "piece " + std::to_string(k)) << threads << " threads";
            }
            EXPECT_LE(mostWaiting.load(), static_cast<int>(ahead)) << threads << " threads";
            EXPECT_EQ(waiting.load(), 0);
        }
    }
}

TEST(MakeInOrderOnThreads, NothingToMakeUsesNothing) {
    int uses = 0;
    MakeInOrderOnThreads<std::string>(
        0, 2, 4, [](size_t, std::string&) { FAIL() << "nothing to make"; },
        [&](const std::string&) { ++uses; });
    EXPECT_EQ(uses, 0);
}

/// A failure while making piece 37, or while using piece 5: thrown to the caller once every
/// thread has ended, no piece at or past the failed one used, and the makers stop soon after.
TEST(MakeInOrderOnThreads, AFailureOnEitherSideStopsTheWork) {
    struct Case {
        bool inMake;
        size_t failingPiece;
    };
    for (const Case failing : {Case{true, 37}, Case{false, 5}}) {
        for (const size_t threads : {size_t{1}, size_t{3}}) {
            constexpr size_t kCount = 1000;
            constexpr size_t kAhead = 4;
            std::atomic<size_t> made{0};
            std::vector<size_t> used;
            try {
                MakeInOrderOnThreads<size_t>(
                    kCount, threads, kAhead,
                    [&](size_t k, size_t& piece) {
                        jitter(k);
                        if (failing.inMake && k == failing.failingPiece) {
                            throw std::runtime_error("make failed");
                        }
                        piece = k;
                        ++made;
                    },
                    [&](const size_t& piece) {
                        if (!failing.inMake && piece == failing.failingPiece) {
                            throw std::runtime_error("use failed");
                        }
                        used.push_back(piece);
                    });
                FAIL() << "no failure thrown";
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), failing.inMake ? "make failed" : "use failed");
            }
            ASSERT_LE(used.size(), failing.failingPiece);
            for (size_t k = 0; k < used.size(); ++k) {
                EXPECT_EQ(used[k], k);
            }
            // Pieces are never made more than `ahead` past the last one used.
            EXPECT_LE(made.load(), failing.failingPiece + kAhead + 1) << threads << " threads";
        }
    }
}

} // namespace
