// Work cut into parts that run side by side: each part on a thread of its own but the first,
// which runs on the calling thread. Where no thread can be started (a process limit), the parts
// run one after the other: the outcome is the same either way as long as each part writes only
// its own results.
#pragma once

#include <cstddef>
#include <exception>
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
