// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/SafeSave.h"

#include "platform/SaveInterruption.h"
#include "platform/StagedFile.h"

#include <memory>
#include <mutex>
#include <vector>

namespace {

std::mutex g_oneSaveAtATime; // the list of files an interruption removes is shared

/// Runs one step for one output; a failure is told as that output's and goes on up unchanged.
template <typename Step> void forOutput(size_t index, SaveSetReport& report, Step&& step) {
    try {
        step();
    } catch (...) {
        report.failed = index;
        throw;
    }
}

} // namespace

void SaveTogether(const std::vector<SaveItem>& items, SaveSetReport& report) {
    report.failed = items.size();
    report.written.assign(items.size(), false);
    const std::lock_guard<std::mutex> lock(g_oneSaveAtATime);
    const SaveInterruptions interruptions;
    std::vector<std::unique_ptr<StagedFile>> outputs;
    outputs.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        forOutput(i, report, [&] {
            const SaveItem& item = items[i];
            outputs.push_back(item.descriptor >= 0
                                  ? StagedFile::ofDescriptor(item.descriptor, item.content)
                                  : StagedFile::ofPath(item.path, item.content));
        });
    }
    // Files first: a stream written cannot be taken back, so it waits until every file's new
    // content is made.
    for (const bool files : {true, false}) {
        for (size_t i = 0; i < outputs.size(); ++i) {
            if (outputs[i]->isFile() == files) {
                forOutput(i, report, [&] { outputs[i]->stage(); });
                report.written[i] = !files;
            }
        }
    }
    // Every new content is on disk: the files change one after the other, and an interruption
    // waits until the last one has.
    const HeldInterruptions held;
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (outputs[i]->isFile()) {
            forOutput(i, report, [&] { outputs[i]->commit(); });
            report.written[i] = true;
        }
    }
}

void SaveSafely(const std::string& path, const SaveContent& content) {
    SaveSetReport report;
    SaveTogether({SaveItem{path, -1, content}}, report);
}

void WriteToDescriptor(int fd, const SaveContent& content) {
    SaveSetReport report;
    SaveTogether({SaveItem{{}, fd, content}}, report);
}
