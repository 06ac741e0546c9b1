// SPDX-License-Identifier: GPL-3.0-or-later
// The outputs of a command line: checked all together before any table is read, then written
// through the safe save, "-" being standard output.
#pragma once

#include "files/SafeSave.h"
#include "platform/JumelixError.h"

#include <string>
#include <vector>

/// A failure about one output file; its text names the file ("u1.csv : Nom de fichier
/// incorrect").
class OutputError : public JumelixError {
public:
    OutputError(const std::string& path, const std::string& message)
        : JumelixError(path + " : " + message) {}
};

/// How far the outputs are checked: whole, or only their names against each other and the
/// inputs, for a command that writes none of them (asking a folder whether it takes a new file
/// makes one there).
enum class OutputCheck { Whole, NamesOnly };

/// Checks that every output can be written (its folder exists and takes files, an existing file
/// may be written), that no two name the same file and that none names one of `inputs` (the
/// tables the command reads, which an output would overwrite). Throws OutputError for a file that
/// cannot be written, UsageError (exit 2) for an output naming another output or an input. With
/// OutputCheck::NamesOnly, only the UsageErrors are looked for, and nothing is written.
void CheckOutputPaths(const std::vector<std::string>& outputs,
                      const std::vector<std::string>& inputs = {},
                      OutputCheck check = OutputCheck::Whole);

/// Writes the content to the output: "-" is standard output, anything else a safe save.
/// Throws OutputError.
void WriteOutput(const std::string& path, const SaveContent& content);
