// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/OutputSet.h"

#include "cli/OutputPaths.h"
#include "platform/Console.h"

void WriteOutputs(const std::vector<OutputContent>& outputs) {
    std::vector<SaveItem> items;
    items.reserve(outputs.size());
    for (const auto& output : outputs) {
        const bool standardOutput = output.path == "-";
        // Standard output goes as an empty path with its descriptor; a named file goes as its path
        // with descriptor -1, so items keep the order of `outputs` and share their indexes.
        items.push_back(SaveItem{standardOutput ? std::string() : output.path,
                                 standardOutput ? kStandardOutputFd : -1, output.content});
    }
    SaveSetReport report;
    try {
        SaveTogether(items, report);
    } catch (const JumelixError& failure) {
        std::string message = failure.what();
        // A single output is already named by the OutputError itself, so no list is added.
        if (outputs.size() > 1) {
            std::string notWritten;
            for (size_t i = 0; i < outputs.size(); ++i) {
                if (!report.written[i]) {
                    // For a.csv, b.csv and c.csv with only a.csv written, this builds "b.csv,
                    // c.csv".
                    notWritten += (notWritten.empty() ? "" : ", ") + outputs[i].path;
                }
            }
            if (!notWritten.empty()) {
                message += " (sorties non \u00e9crites : " + notWritten + ")";
            }
        }
        // `report.failed` indexes `outputs`, as items were pushed in the same order.
        throw OutputError(outputs[report.failed].path, message);
    }
}
