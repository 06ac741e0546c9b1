#include "app/WindowLoadFeedback.h"

#include <QMessageBox>
#include <QProgressBar>

namespace {
// The bar is redrawn only when it has moved by one step of this many: a line-by-line repaint
// would cost more than reading the file.
constexpr long long kVisibleSteps = 200;
} // namespace

WindowLoadFeedback::WindowLoadFeedback(QWidget* messageParent, QProgressBar* bar)
    : messageParent_(messageParent), bar_(bar) {}

void WindowLoadFeedback::showMessage(const std::string& message) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Jumelix"), QString::fromStdString(message),
                    QMessageBox::Ok, messageParent_);
    box.exec();
}

void WindowLoadFeedback::progressShow() {
    bar_->show();
    bar_->raise();
    shownStep_ = -1;
    repaintBar();
}

void WindowLoadFeedback::progressHide() {
    bar_->hide();
}

void WindowLoadFeedback::progressMaximum(int maximum) {
    maximum_ = maximum;
    bar_->setMaximum(maximum);
    shownStep_ = -1;
}

void WindowLoadFeedback::progressPosition(int position) {
    const long long span = maximum_ > 0 ? maximum_ : 1;
    const int step = static_cast<int>(static_cast<long long>(position) * kVisibleSteps / span);
    if (step == shownStep_) {
        return;
    }
    shownStep_ = step;
    bar_->setValue(position);
    repaintBar();
}

void WindowLoadFeedback::repaintBar() {
    if (bar_->isVisible()) {
        bar_->repaint();
        ++repaints_;
    }
}
