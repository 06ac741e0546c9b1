// SPDX-License-Identifier: GPL-3.0-or-later
// The status strip's own text: shown alone from the start, then ahead of a merge run's counts.
#pragma once

/// Where saving is found, which nothing else in the window tells.
inline constexpr const char* kStatusStripText = "Pour sauver une base : clic droit sur la base";
