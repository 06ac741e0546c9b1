// SPDX-License-Identifier: GPL-3.0-or-later
// The one place where a failed command of the window meets the user: its message in an error
// box with one OK button, and the window back to its event loop.
#pragma once

#include <QString>

#include <functional>
#include <string>

class QWidget;

/// Runs a command; a failure (JumelixError or any other std::exception) ends it where it
/// arose, is shown in an error box and leaves what the command changed as it is.
/// Returns whether the command ran to its end.
bool RunCommand(QWidget* parent, const std::function<void()>& command);

/// The error box of a failed command: the message (UTF-8) with its final full stop.
void ShowErrorBox(QWidget* parent, const std::string& message);
