// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's item-model tester on every model of the window's own making under a widget: each reset,
// insertion and data change a test causes is then checked against the model contract, and a
// breach fails the running test.
#pragma once

#include "app/GridView.h"
#include "app/Unit4.h"

#include <QAbstractItemModelTester>
#include <QObject>

#include <memory>
#include <vector>

using ModelTesters = std::vector<std::unique_ptr<QAbstractItemModelTester>>;

/// Testers for the grid models and the suggestions model below `root` (the dialogs the main
/// window owns included); they must be dropped before the models.
inline ModelTesters TestModelsUnder(QObject& root) {
    ModelTesters testers;
    auto watch = [&testers](QAbstractItemModel* model) {
        testers.push_back(std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::QtTest));
    };
    for (GridModel* model : root.findChildren<GridModel*>()) {
        watch(model);
    }
    for (SuggestionsModel* model : root.findChildren<SuggestionsModel*>()) {
        watch(model);
    }
    return testers;
}
