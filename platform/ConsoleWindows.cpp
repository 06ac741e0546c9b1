// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Console.h"
#include "platform/WideText.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

std::vector<std::string> ArgumentsInUtf8(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) {
        return {argv, argv + argc};
    }
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        arguments.push_back(Utf8FromWide(wide[i]));
    }
    ::LocalFree(wide);
    return arguments;
}

void PrepareStandardStreams() {
    (void)::_setmode(::_fileno(stdin), _O_BINARY);
    (void)::_setmode(::_fileno(stdout), _O_BINARY);
    // Messages end their lines as on every other system: a script reading them gets the same
    // bytes, and the console shows a line feed as a new line.
    (void)::_setmode(::_fileno(stderr), _O_BINARY);
    // Messages to standard error are UTF-8 already: the console is told to show them so. Fails
    // harmlessly without a console.
    (void)::SetConsoleOutputCP(CP_UTF8);
}
