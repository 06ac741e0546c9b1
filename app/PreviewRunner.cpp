// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PreviewRunner.h"

#include "table/TableGrid.h"

#include <QMetaObject>

#include <optional>
#include <utility>

PreviewRunner::PreviewRunner(QObject* parent, Counted counted)
    : QObject(parent), counted_(std::move(counted)) {}

PreviewRunner::~PreviewRunner() {
    stop();
}

void PreviewRunner::start(const TableGrid& table1, const TableGrid& table2,
                          MergeSettings settings) {
    stop();
    const uint64_t request = ++latest_;
    cancelled_ = std::make_shared<std::atomic<bool>>(false);
    running_ = std::make_shared<std::atomic<bool>>(true);
    worker_ = std::thread([this, &table1, &table2, settings = std::move(settings), request,
                           cancelled = cancelled_, running = running_] {
        std::optional<MergePreviewCounts> counts;
        try {
            counts = PreviewMerge(table1, table2, settings, *cancelled);
        } catch (...) {
            // A preview is only a hint: one that cannot be counted (memory short) shows nothing,
            // and "Démarrer" reports the failure if it meets it too.
        }
        running->store(false);
        if (!counts || cancelled->load()) {
            return;
        }
        // Queued to the window's thread; dropped with this object if it is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, request, counts = *counts] {
                if (request == latest_) {
                    counted_(counts);
                }
            },
            Qt::QueuedConnection);
    });
}

void PreviewRunner::stop() {
    ++latest_;
    if (cancelled_) {
        cancelled_->store(true);
    }
    if (worker_.joinable()) {
        worker_.join();
    }
}
