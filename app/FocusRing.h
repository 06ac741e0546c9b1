// SPDX-License-Identifier: GPL-3.0-or-later
// A frame drawn around whichever control of a window holds the keyboard's focus, so that a user
// working with Tab sees where the next key goes on every control, grids and lists included.
#pragma once

class QWidget;

/// Draws the frame around the focused control of `window` (and of its children) from now on.
void ShowFocusRing(QWidget* window);
