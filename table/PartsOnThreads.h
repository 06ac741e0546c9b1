// SPDX-License-Identifier: GPL-3.0-or-later
// Work cut into parts that run side by side: each part on a thread of its own but the first,
// which runs on the calling thread. Where no thread can be started (a process limit), the parts
// run one after the other: the outcome is the same either way as long as each part writes only
// its own results.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

/// Runs runPart(part) for every part in [0, parts) and returns once all are done; a failure of
/// a part is thrown after all have ended, the first part's before a later one's.
template <typename RunPart> void RunPartsOnThreads(size_t parts, const RunPart& runPart) {
    std::vector<std::exception_ptr> failures(parts);
    const auto run = [&](size_t part) {
        try {
            runPart(part);
        } catch (...) {
            failures[part] = std::current_exception();
        }
    };
    std::vector<std::thread> started;
    std::vector<size_t> leftOver;
    for (size_t part = 1; part < parts; ++part) {
        try {
            started.emplace_back(run, part);
        } catch (const std::system_error&) {
            leftOver.push_back(part);
        }
    }
    if (parts > 0) {
        run(0);
    }
    for (const size_t part : leftOver) {
        run(part);
    }
    for (auto& thread : started) {
        thread.join();
    }
    for (const auto& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

/// The work of one MakeInOrderOnThreads: a ring of `ahead` pieces, which of them are made and
/// not yet used, the next piece to make and to use, and the first failure. The makers' loop runs
/// on the started threads; the user's loop on the calling thread, which also makes pieces while
/// the next one to use is not ready.
template <typename Piece, typename Make, typename Use> class PiecesInOrder {
public:
    PiecesInOrder(size_t count, size_t ahead, const Make& make, const Use& use)
        : count_(count), pieces_(std::min(std::max<size_t>(ahead, 1), std::max<size_t>(count, 1))),
          ahead_(pieces_.size()), ready_(ahead_, 0), make_(make), use_(use) {}
    PiecesInOrder(const PiecesInOrder&) = delete;
    PiecesInOrder& operator=(const PiecesInOrder&) = delete;

    /// Makes and uses every piece, with up to threads - 1 makers beside the calling thread;
    /// returns once every maker has ended, throwing the first failure seen.
    void run(size_t threads) {
        std::vector<std::thread> makers = startMakers(threads);
        useInOrder();
        stop();
        for (auto& thread : makers) {
            thread.join();
        }
        if (failure_) {
            std::rethrow_exception(failure_);
        }
    }

private:
    std::vector<std::thread> startMakers(size_t threads) {
        std::vector<std::thread> started;
        for (size_t t = 1; t < threads && t < count_; ++t) {
            try {
                started.emplace_back([this] { makeWhileNeeded(); });
            } catch (const std::system_error&) {
                break; // the calling thread makes what the others do not
            }
        }
        return started;
    }

    /// Whether piece nextToMake_ may be made now without going past `ahead` unused pieces.
    /// Called with the mutex held.
    [[nodiscard]] bool roomForNext() const {
        return nextToMake_ < count_ && nextToMake_ < nextToUse_ + ahead_;
    }

    /// The makers' loop: takes the next piece to make while there is room, until all are made
    /// or the work stops.
    void makeWhileNeeded() {
        for (;;) {
            size_t k = 0;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock,
                              [&] { return stopped_ || nextToMake_ >= count_ || roomForNext(); });
                if (stopped_ || nextToMake_ >= count_) {
                    return;
                }
                k = nextToMake_++;
            }
            if (!makeOne(k)) {
                return;
            }
        }
    }

    /// The user's loop: uses the pieces in their order, making the next one to make itself
    /// when the one to use is not ready, until all are used or the work stops.
    void useInOrder() {
        for (;;) {
            std::unique_lock lock(mutex_);
            if (stopped_ || nextToUse_ >= count_) {
                return;
            }
            if (ready_[nextToUse_ % ahead_] != 0) {
                const size_t k = nextToUse_;
                lock.unlock();
                try {
                    use_(pieces_[k % ahead_]);
                } catch (...) {
                    fail(std::current_exception());
                    return;
                }
                lock.lock();
                ready_[k % ahead_] = 0;
                ++nextToUse_;
                changed_.notify_all();
            } else if (roomForNext()) {
                const size_t k = nextToMake_++;
                lock.unlock();
                if (!makeOne(k)) {
                    return;
                }
            } else {
                changed_.wait(lock);
            }
        }
    }

    /// Makes piece k into its place; false once the work has failed.
    bool makeOne(size_t k) {
        try {
            make_(k, pieces_[k % ahead_]);
        } catch (...) {
            fail(std::current_exception());
            return false;
        }
        const std::lock_guard lock(mutex_);
        ready_[k % ahead_] = 1;
        changed_.notify_all();
        return true;
    }

    void fail(std::exception_ptr cause) {
        const std::lock_guard lock(mutex_);
        if (!failure_) {
            failure_ = std::move(cause);
        }
        stopped_ = true;
        changed_.notify_all();
    }

    void stop() {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        changed_.notify_all();
    }

    const size_t count_;
    std::vector<Piece> pieces_;
    const size_t ahead_; // the ring's size: at most this many pieces made and not yet used
    std::vector<char> ready_;
    const Make& make_;
    const Use& use_;
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t nextToMake_ = 0;
    size_t nextToUse_ = 0;
    bool stopped_ = false;
    std::exception_ptr failure_;
};

/// Pieces made side by side and used in their order: make(k, piece) fills piece k of `count`
/// on whichever thread is free, use(piece) takes the pieces on the calling thread, 0, 1, 2...
/// At most `ahead` pieces are made and not yet used, so the room stays bounded; each of them
/// keeps its room from one piece to the next. The calling thread makes pieces too while the
/// next one to use is not ready. Where no thread can be started, it makes them all. A failure
/// of make or use stops the work; it is thrown once every thread has ended, the first one seen.
template <typename Piece, typename Make, typename Use>
void MakeInOrderOnThreads(size_t count, size_t threads, size_t ahead, const Make& make,
                          const Use& use) {
    PiecesInOrder<Piece, Make, Use>(count, ahead, make, use).run(threads);
}

/// What each of two side-by-side works threw; empty for a work that finished.
struct SideBySideFailures {
    std::exception_ptr first;
    std::exception_ptr second;
    /// Throws the first work's failure before the second's, as if the first had been done first.
    void rethrow() const {
        for (const auto& failure : {first, second}) {
            if (failure) {
                std::rethrow_exception(failure);
            }
        }
    }
};

/// Runs two independent works side by side, the first on the calling thread, and returns once
/// both have ended with what each threw. Where no thread can be started (a process limit), the
/// second runs after the first.
template <typename Work1, typename Work2>
[[nodiscard]] SideBySideFailures RunSideBySide(const Work1& work1, const Work2& work2) {
    SideBySideFailures failures;
    RunPartsOnThreads(2, [&](size_t part) {
        try {
            if (part == 0) {
                work1();
            } else {
                work2();
            }
        } catch (...) {
            (part == 0 ? failures.first : failures.second) = std::current_exception();
        }
    });
    return failures;
}
