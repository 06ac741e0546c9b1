// SPDX-License-Identifier: GPL-3.0-or-later
// An unnamed temporary file where a stream's bytes wait to be read a second time: no name is
// left behind however the program ends.
#pragma once

#include "platform/UniqueFd.h"

/// Creates an empty file in the temporary folder, open for writing at its end and for reading at
/// any offset (ReadAtOffset), gone once closed or once the process ends. Throws JumelixError with
/// the system's error.
[[nodiscard]] UniqueFd CreateSpool();
