// What a load shows on the window: the separator warning in a message box and ProgressBar1,
// repainted at once in visible steps since the window takes no input while a file is read.
#pragma once

#include "files/LoadFeedback.h"

class QProgressBar;
class QWidget;

class WindowLoadFeedback : public LoadFeedback {
public:
    WindowLoadFeedback(QWidget* messageParent, QProgressBar* bar);

    void showMessage(const std::string& message) override;
    void progressShow() override;
    void progressHide() override;
    void progressMaximum(int maximum) override;
    void progressPosition(int position) override;

    /// How many times the bar was drawn during this load.
    [[nodiscard]] int repaints() const { return repaints_; }

private:
    void repaintBar();

    QWidget* messageParent_;
    QProgressBar* bar_;
    int maximum_ = 100;
    int shownStep_ = -1;
    int repaints_ = 0;
};
