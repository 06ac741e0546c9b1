// SPDX-License-Identifier: GPL-3.0-or-later
// The merge preview of the status strip, counted on a thread of its own: the window never waits
// for it, a newer request drops the one running, and only the latest count is told.
#pragma once

#include "merge/MergePipeline.h"
#include "merge/MergePreview.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

class TableGrid;

class PreviewRunner : public QObject {
    Q_OBJECT
public:
    using Counted = std::function<void(const MergePreviewCounts& counts)>;

    /// `counted` is called on the window's thread with each preview that is still the latest.
    PreviewRunner(QObject* parent, Counted counted);
    ~PreviewRunner() override;
    PreviewRunner(const PreviewRunner&) = delete;
    PreviewRunner& operator=(const PreviewRunner&) = delete;

    /// Counts what the merge of these tables would give, after stopping the preview running.
    /// The tables are read on the preview's thread: nobody may change them until stop().
    void start(const TableGrid& table1, const TableGrid& table2, MergeSettings settings);
    /// Stops the preview running, if any, and waits for its thread: the tables can then be
    /// changed. Its count, if it ended meanwhile, is never told.
    void stop();
    /// Whether a preview is being counted.
    [[nodiscard]] bool running() const { return running_ != nullptr && running_->load(); }

private:
    Counted counted_;
    std::thread worker_;
    std::shared_ptr<std::atomic<bool>> cancelled_;
    std::shared_ptr<std::atomic<bool>> running_;
    // The request each told count must still be, checked on the window's thread.
    uint64_t latest_ = 0;
};
