// SPDX-License-Identifier: GPL-3.0-or-later
// The safe save's stream targets as only POSIX names them: one of this process's descriptors
// reached through /proc, here a pipe's writing end.
#include "files/SafeSave.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

TEST(SafeSave, AStreamTargetIsWrittenAsItIs) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string path = "/proc/self/fd/" + std::to_string(ends[1]);
    SaveSafely(path, [](ByteSink& sink) {
        sink.write("Nom\r\n");
        sink.write("Dupont\r\n");
    });
    ::close(ends[1]);
    char buffer[64];
    const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
    ::close(ends[0]);
    EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<size_t>(got) : 0), "Nom\r\nDupont\r\n");
}

} // namespace
