// SPDX-License-Identifier: GPL-3.0-or-later
// The load feedback of the tests: it keeps what a load told the user and every call it made to
// the progress bar, in order, so a test can compare them with what the window would show.
#pragma once

#include "files/LoadFeedback.h"

#include <string>
#include <vector>

class RecordingFeedback final : public LoadFeedback {
public:
    void showMessage(const std::string& message) override { messages.push_back(message); }
    void progressShow() override { record("show"); }
    void progressHide() override { record("hide"); }
    void progressMaximum(int maximum) override { record("max " + std::to_string(maximum)); }
    void progressPosition(int position) override {
        positions.push_back(position);
        calls.push_back("pos " + std::to_string(position));
    }

    /// The messages shown (UTF-8), in order.
    std::vector<std::string> messages;
    /// The bar's shape: "show", "hide" and "max N", in order, without its positions.
    std::vector<std::string> events;
    /// The positions the bar was given, in order.
    std::vector<int> positions;
    /// Every call to the bar in order: the events with "pos N" between them.
    std::vector<std::string> calls;

    /// Whether the bar is up now: shown and not hidden since.
    [[nodiscard]] bool barShown() const {
        for (auto event = events.rbegin(); event != events.rend(); ++event) {
            if (*event == "show" || *event == "hide") {
                return *event == "show";
            }
        }
        return false;
    }

private:
    void record(std::string event) {
        calls.push_back(event);
        events.push_back(std::move(event));
    }
};
