// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers of the robustness tests: child processes that run a load or a save under a limit or
// another user, and small memory-backed file systems to fill up. Folders and files come from
// the shared test support.
#pragma once

#include "support/TestFiles.h"
#include "table/TableGrid.h"

#include <functional>
#include <string>
#include <vector>

/// A tmpfs of the given size mounted on a folder; unmounted at the end. Needs root: when the
/// system refuses the mount, mounted() is false and the test skips.
class SmallFileSystem {
public:
    SmallFileSystem(const std::string& folder, size_t bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    [[nodiscard]] bool mounted() const { return mounted_; }
    /// Remounts the file system read-only.
    [[nodiscard]] bool makeReadOnly();
    /// Fills the file system until only `free` bytes (a multiple of its block size) remain.
    void leaveFree(size_t free);

private:
    std::string folder_;
    bool mounted_ = false;
};

/// Loads a file the way the window does (reader only) and returns ErrorOf that.
[[nodiscard]] std::string LoadError(const std::string& path);
/// Saves a grid and returns ErrorOf that.
[[nodiscard]] std::string SaveError(const TableGrid& grid, const std::string& path);

/// How a child process ended: its text (what the body returned) when it exited normally.
struct ChildOutcome {
    bool exited = false; // false: killed by a signal
    int signal = 0;
    std::string text;
};
/// Runs the body in a forked child and hands back what it returned. The child's failures never
/// reach the test process; a crash or a kill shows in the outcome.
[[nodiscard]] ChildOutcome RunInChild(const std::function<std::string()>& body);

/// How a program run ended: exit code (or -1 when killed) and its standard error.
struct ProgramOutcome {
    int exitCode = -1;
    std::string standardError;
};
/// Runs a program with arguments, without a shell; `prepare` runs in the child before exec.
[[nodiscard]] ProgramOutcome RunProgram(const std::vector<std::string>& arguments,
                                        const std::function<void()>& prepare = {});
/// Whether this process may switch to another user (root) and setpriv is there.
[[nodiscard]] bool CanRunAsNobody();
/// The arguments that run a program as the unprivileged user 65534 through setpriv.
[[nodiscard]] std::vector<std::string> AsNobody(std::vector<std::string> arguments);

/// A grid of `rows` data rows under a header, each row about `rowBytes` bytes once saved.
[[nodiscard]] TableGrid SampleGrid(int rows, size_t rowBytes);

/// Whether this build runs under AddressSanitizer (address-space limits do not apply then).
[[nodiscard]] constexpr bool UnderAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}
