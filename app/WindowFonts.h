// SPDX-License-Identifier: GPL-3.0-or-later
// The faces of the window and its dialogs. They are drawn for "MS Sans Serif", a Windows bitmap
// font; the nearest sans-serif of the machine stands in.
#pragma once

#include <QFont>

/// The window's sans-serif at this pixel height. The fixed layout is made for the original
/// face's narrow letters, so narrow and condensed faces come first among the stand-ins.
[[nodiscard]] QFont WindowFont(int pixelSize, bool bold = false);
