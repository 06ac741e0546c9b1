// SPDX-License-Identifier: GPL-3.0-or-later
// The outputs of one command written as a set: every new content is made before any output
// changes, so a failure or an interruption leaves all of them old, never some old, some new.
#pragma once

#include "files/SafeSave.h"

#include <string>
#include <vector>

struct OutputContent {
    std::string path; // "-" is standard output
    SaveContent content;
};

/// Writes every output through one save of several. Throws OutputError naming the output that
/// failed and, when there are several, each output left without its new content.
void WriteOutputs(const std::vector<OutputContent>& outputs);
