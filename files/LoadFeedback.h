// SPDX-License-Identifier: GPL-3.0-or-later
// What a load needs of the screen: a message box and the progress bar. The window shows them;
// the command line and the tests supply their own. A load only borrows its feedback for the
// call; every member does nothing unless overridden.
#pragma once

#include <exception>
#include <string>

/// Thrown by a feedback to stop a load the user cancelled; the load then changes nothing.
struct LoadCancelled : std::exception {
    [[nodiscard]] const char* what() const noexcept override { return "chargement annul\u00e9"; }
};

class LoadFeedback {
public:
    virtual ~LoadFeedback() = default;
    /// Shows a message (UTF-8) and returns once the user has read it; the load goes on.
    virtual void showMessage(const std::string& message) { (void)message; }
    /// Called once the text is known to hold lines and to fit in memory, before anything of it
    /// is laid out or handed over; a receiver may throw to refuse the table there.
    virtual void textSurveyed() {}
    virtual void progressShow() {}
    /// Called between pieces of a long read and while a stream is awaited (a slow writer):
    /// a receiver may throw LoadCancelled to stop the read.
    virtual void keepGoing() {}
    virtual void progressHide() {}
    virtual void progressMaximum(int maximum) { (void)maximum; }
    /// Called once per line or row; the receiver decides how often to repaint.
    virtual void progressPosition(int position) { (void)position; }
};
