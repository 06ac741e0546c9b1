// SPDX-License-Identifier: GPL-3.0-or-later
// How the program's dialogs are framed and where they open: a fixed border, in the middle of
// the screen.
#pragma once

class QDialog;
class QString;
class QWidget;

/// Gives a dialog its caption and a fixed border at this client size: no resizing, no
/// maximising, no help button.
void FrameFixedDialog(QDialog& dialog, const QString& caption, int width, int height);

/// Moves a window so that its frame, title bar included, sits in the middle of its screen.
void CentreOnScreen(QWidget& window);
