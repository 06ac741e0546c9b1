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

/// Pieces made side by side and used in their order: make(k, piece) fills piece k of `count`
/// on whichever thread is free, use(piece) takes the pieces on the calling thread, 0, 1, 2...
/// At most `ahead` pieces are made and not yet used, so the room stays bounded; each of them
/// keeps its room from one piece to the next. The calling thread makes pieces too while the
/// next one to use is not ready. Where no thread can be started, it makes them all. A failure
/// of make or use stops the work; it is thrown once every thread has ended, the first one seen.
template <typename Piece, typename Make, typename Use>
void MakeInOrderOnThreads(size_t count, size_t threads, size_t ahead, const Make& make,
                          const Use& use) {
    ahead = std::max<size_t>(ahead, 1);
    std::vector<Piece> pieces(std::min(ahead, std::max<size_t>(count, 1)));
    ahead = pieces.size();
    std::vector<char> ready(ahead, 0);
    std::mutex mutex;
    std::condition_variable changed;
    size_t nextToMake = 0;
    size_t nextToUse = 0;
    bool stopped = false;
    std::exception_ptr failure;
    const auto fail = [&](std::exception_ptr cause) {
        const std::lock_guard lock(mutex);
        if (!failure) {
            failure = std::move(cause);
        }
        stopped = true;
        changed.notify_all();
    };
    // Makes piece k into its place; false once the work has failed.
    const auto makeOne = [&](size_t k) {
        try {
            make(k, pieces[k % ahead]);
        } catch (...) {
            fail(std::current_exception());
            return false;
        }
        const std::lock_guard lock(mutex);
        ready[k % ahead] = 1;
        changed.notify_all();
        return true;
    };
    const auto maker = [&] {
        for (;;) {
            size_t k = 0;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] {
                    return stopped || nextToMake >= count || nextToMake < nextToUse + ahead;
                });
                if (stopped || nextToMake >= count) {
                    return;
                }
                k = nextToMake++;
            }
            if (!makeOne(k)) {
                return;
            }
        }
    };
    std::vector<std::thread> started;
    for (size_t t = 1; t < threads && t < count; ++t) {
        try {
            started.emplace_back(maker);
        } catch (const std::system_error&) {
            break; // the calling thread makes what the others do not
        }
    }
    for (;;) {
        std::unique_lock lock(mutex);
        if (stopped || nextToUse >= count) {
            break;
        }
        if (ready[nextToUse % ahead] != 0) {
            const size_t k = nextToUse;
            lock.unlock();
            try {
                use(pieces[k % ahead]);
            } catch (...) {
                fail(std::current_exception());
                break;
            }
            lock.lock();
            ready[k % ahead] = 0;
            ++nextToUse;
            changed.notify_all();
        } else if (nextToMake < count && nextToMake < nextToUse + ahead) {
            const size_t k = nextToMake++;
            lock.unlock();
            if (!makeOne(k)) {
                break;
            }
        } else {
            changed.wait(lock);
        }
    }
    {
        const std::lock_guard lock(mutex);
        stopped = true;
        changed.notify_all();
    }
    for (auto& thread : started) {
        thread.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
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
