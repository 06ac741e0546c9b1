// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's arguments and standard streams as the program wants them on every system:
// arguments in UTF-8, tables passing through standard input and output byte for byte.
#pragma once

#include <string>
#include <vector>

/// The C runtime's descriptor of standard output, on every system.
inline constexpr int kStandardOutputFd = 1;

/// The program's arguments in UTF-8, its name first. POSIX passes them as they came; Windows
/// gives main() arguments in the ANSI code page, which loses every letter outside it, so they
/// are taken again from the wide command line.
[[nodiscard]] std::vector<std::string> ArgumentsInUtf8(int argc, char** argv);

/// Standard input and output carry tables' bytes unchanged (no end-of-line translation on
/// Windows), and a console shows the UTF-8 messages as letters.
void PrepareStandardStreams();
