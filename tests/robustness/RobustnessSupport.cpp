// SPDX-License-Identifier: GPL-3.0-or-later
#include "RobustnessSupport.h"

#include "files/DelimitedReader.h"
#include "files/TableExport.h"
#include "platform/JumelixError.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

// Creates the folder, ignoring a failure such as an existing folder, and mounts a tmpfs capped at
// `bytes` on it. mounted_ records whether the mount succeeded, so a refused mount leaves an
// ordinary folder and the test skips.
SmallFileSystem::SmallFileSystem(const std::string& folder, size_t bytes) : folder_(folder) {
    ::mkdir(folder.c_str(), 0755);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallFileSystem::~SmallFileSystem() {
    // Unmounts only what this object mounted. MNT_DETACH lets the unmount proceed even while a
    // file inside is still open.
    if (mounted_) {
        ::umount2(folder_.c_str(), MNT_DETACH);
    }
}

bool SmallFileSystem::makeReadOnly() {
    return ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

void SmallFileSystem::leaveFree(size_t free) {
    struct statvfs info {};
    if (::statvfs(folder_.c_str(), &info) != 0) {
        throw std::runtime_error("statvfs failed");
    }
    // Room an unprivileged writer may use: f_bavail blocks of f_frsize bytes. Example: 1,000 free
    // blocks of 4,096 bytes with free = 4,096 writes a filler of 4,091,904 bytes.
    const size_t available = static_cast<size_t>(info.f_bavail) * info.f_frsize;
    // When the room is already at or below `free`, nothing is written; otherwise the single file
    // "filler" takes the rest, which is why tests expect it among the folder's entries.
    if (available > free) {
        WriteBytes(folder_ + "/filler", std::string(available - free, 'f'));
    }
}

// Loads into a fresh grid that is thrown away, so only the text ErrorOf reports comes back.
std::string LoadError(const std::string& path) {
    return ErrorOf([&] {
        TableGrid grid;
        LoadFeedback quiet;
        LoadDelimitedFile(grid, path, quiet, OnePixelPerByte);
    });
}

std::string SaveError(const TableGrid& grid, const std::string& path) {
    return ErrorOf([&] { SaveGridAsCsv(grid, path); });
}

namespace {

// Retries reads interrupted by EINTR. End of file or any other error returns what was gathered,
// never throws. End of file arrives only once every write end is closed.
std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return text;
        }
        text.append(buffer, static_cast<size_t>(got));
    }
}

// Stops at the first failed or empty write, so the parent then reads a shortened text.
void writeAllToPipe(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written <= 0) {
            return;
        }
        done += static_cast<size_t>(written);
    }
}

} // namespace

namespace {

/// Both ends of a new pipe, each closed with its owner.
struct Pipe {
    UniqueFd read;
    UniqueFd write;
};

/// Waits for the child to end and returns its wait status.
int statusOf(pid_t child) {
    // Blocks until the child ends and reaps it.
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

Pipe openPipe() {
    int ends[2];
    if (::pipe(ends) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // Both ends are owned by UniqueFd, so each exception path below still closes them.
    return {UniqueFd(ends[0]), UniqueFd(ends[1])};
}

} // namespace

ChildOutcome RunInChild(const std::function<std::string()>& body) {
    Pipe channel = openPipe();
    const pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        // The child keeps only the write end. Every exception from the body becomes text, so
        // nothing unwinds into the copied test process.
        channel.read.reset();
        std::string text;
        try {
            text = body();
        } catch (const std::exception& error) {
            text = std::string("exception escaped: ") + error.what();
        } catch (...) {
            text = "unknown exception escaped";
        }
        // The _exit that follows skips destructors and exit handlers copied from the parent, so
        // its stdio buffers are not flushed a second time.
        writeAllToPipe(channel.write.get(), text);
        ::_exit(0);
    }
    // The parent must drop its write end first, or readAll would never see end of file.
    channel.write.reset();
    ChildOutcome outcome;
    // Reading everything before waiting matters: a text larger than the pipe buffer would leave
    // the child blocked in write while the parent blocked in waitpid.
    outcome.text = readAll(channel.read.get());
    channel.read.reset();
    const int status = statusOf(child);
    outcome.exited = WIFEXITED(status);
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return outcome;
}

ProgramOutcome RunProgram(const std::vector<std::string>& arguments,
                          const std::function<void()>& prepare) {
    Pipe channel = openPipe();
    const pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    // Standard error goes into the pipe and standard output to /dev/null. prepare runs after these
    // redirections, so what it writes to standard error is captured too.
    if (child == 0) {
        channel.read.reset();
        ::dup2(channel.write.get(), STDERR_FILENO);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDOUT_FILENO);
        if (prepare) {
            prepare();
        }
        std::vector<char*> argv;
        for (const auto& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        // execv takes a null-terminated array and does no PATH search, so arguments[0] must be the
        // program's path. A failed exec ends the child with 127.
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    channel.write.reset();
    ProgramOutcome outcome;
    outcome.standardError = readAll(channel.read.get());
    channel.read.reset();
    const int status = statusOf(child);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

bool CanRunAsNobody() {
    return ::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) == 0;
}

std::vector<std::string> AsNobody(std::vector<std::string> arguments) {
    // Runs as user and group 65534. --clear-groups drops root's supplementary groups, so the
    // program gets no group access left over from root.
    std::vector<std::string> command = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                        "--clear-groups"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

TableGrid SampleGrid(int rows, size_t rowBytes) {
    TableGrid grid;
    grid.setColCount(4);
    grid.setRowCount(rows + 1);
    grid.setCell(0, 0, "0");
    grid.setCell(1, 0, "Nom");
    grid.setCell(2, 0, "Pr\xE9nom"); // Prénom
    grid.setCell(3, 0, "Classe");
    // Example: SampleGrid(16384, 64) puts "Léon" plus 52 x's in each data row. A rowBytes of 12 or
    // less still gets one x.
    const std::string filler(rowBytes > 12 ? rowBytes - 12 : 1, 'x');
    for (int r = 1; r <= rows; ++r) {
        grid.setCell(0, r, std::to_string(r));
        grid.setCell(1, r, "L\xE9on" + filler); // Léon
        grid.setCell(2, r, std::to_string(r % 1000));
        grid.setCell(3, r, "6A");
    }
    return grid;
}
