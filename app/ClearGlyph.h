// SPDX-License-Identifier: GPL-3.0-or-later
// The picture of the eight slot-clearing buttons: a red disc with a white cross.
#pragma once

#include <QIcon>

/// A 16 x 16 picture on a transparent background, drawn in code.
[[nodiscard]] QIcon MakeClearGlyph();
