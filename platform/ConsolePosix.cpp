// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Console.h"

std::vector<std::string> ArgumentsInUtf8(int argc, char** argv) {
    // Arguments are copied byte for byte, name first.
    return {argv, argv + argc};
}

// POSIX streams need no preparation.
void PrepareStandardStreams() {}
