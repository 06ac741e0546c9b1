#include "files/TableExport.h"

#include "table/JumelixError.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kFlushBytes = size_t{1} << 20;
// Bytes of the table's name kept in its temporary file's name: with the dot and the six-letter
// suffix that stays well under the 255 bytes a name may hold.
constexpr size_t kTemporaryNameBytes = 200;

void writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw JumelixError::fromErrno(errno);
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
}

/// Walks the rows and hands the text out in pieces of about a megabyte.
template <typename Sink>
void formatRows(const TableGrid& grid, char separator, bool lineEndForOneColumn, Sink&& sink) {
    std::string out;
    const int columns = grid.colCount();
    constexpr int kAhead = 8; // after a sort, rows lie in memory in their former order
    for (int r = 0; r < grid.rowCount(); ++r) {
        if (r + kAhead < grid.rowCount()) {
            __builtin_prefetch(grid.row(r + kAhead).storage());
        }
        const RowCells& row = grid.row(r);
        if (columns > 1) {
            for (int c = 1; c < columns; ++c) {
                out.append(row.cell(static_cast<size_t>(c)));
                if (c < columns - 1) {
                    out.push_back(separator);
                }
            }
            out.append("\r\n");
        } else if (lineEndForOneColumn) {
            out.append("\r\n");
        }
        if (out.size() >= kFlushBytes) {
            sink(out);
            out.clear();
        }
    }
    if (!out.empty()) {
        sink(out);
    }
}

class TemporaryFile {
public:
    explicit TemporaryFile(std::string pattern) : path_(std::move(pattern)) {
        fd_ = ::mkstemp(path_.data());
        if (fd_ < 0) {
            path_.clear();
        }
    }
    ~TemporaryFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (!path_.empty()) {
            ::unlink(path_.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    [[nodiscard]] int fd() const { return fd_; }
    [[nodiscard]] const std::string& path() const { return path_; }
    void close() {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) {
            throw JumelixError::fromErrno(errno);
        }
    }
    /// The file now lives under its final name: nothing to remove any more.
    void release() { path_.clear(); }

private:
    std::string path_;
    int fd_ = -1;
};

/// The file a save really writes: a symbolic link is followed to what it names.
std::string resolveLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return path;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0) {
            return path;
        }
        target.resize(static_cast<size_t>(length));
        if (!target.empty() && target[0] != '/') {
            const auto slash = path.find_last_of('/');
            target =
                (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + target;
        }
        path = target;
    }
    throw JumelixError::fromErrno(ELOOP);
}

void writeDirectly(const TableGrid& grid, const std::string& path, int extraFlags) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | extraFlags, 0666);
    if (fd < 0) {
        throw JumelixError::fromOpenErrno(errno, path);
    }
    try {
        WriteGridAsCsv(grid, fd);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0) {
        throw JumelixError::fromErrno(errno);
    }
}

} // namespace

std::string FormatGridAsCsv(const TableGrid& grid) {
    std::string text;
    formatRows(grid, ';', false, [&](const std::string& piece) { text += piece; });
    return text;
}

std::string FormatGridForClipboard(const TableGrid& grid) {
    std::string text;
    formatRows(grid, '\t', true, [&](const std::string& piece) { text += piece; });
    return text;
}

void WriteGridAsCsv(const TableGrid& grid, int fd) {
    formatRows(grid, ';', false,
               [&](const std::string& piece) { writeAll(fd, piece.data(), piece.size()); });
}

void WriteGridAsClipboardText(const TableGrid& grid, int fd) {
    formatRows(grid, '\t', true,
               [&](const std::string& piece) { writeAll(fd, piece.data(), piece.size()); });
}

void SaveGridAsCsv(const TableGrid& grid, const std::string& requestedPath) {
    const std::string path = resolveLinks(requestedPath);
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        // A device or a pipe is not ours to replace: write into it. A pipe without a reader
        // fails at once instead of hanging.
        const int extra = S_ISFIFO(existing.st_mode) ? O_NONBLOCK : 0;
        writeDirectly(grid, path, extra);
        return;
    }
    if (exists && ::access(path.c_str(), W_OK) != 0) {
        // A read-only table stays read-only, even though its folder would let us replace it.
        throw JumelixError::fromErrno(errno);
    }
    const auto slash = path.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The temporary name must fit where the table's own name fits, however long that is.
    const std::string shortName = name.substr(0, kTemporaryNameBytes);
    TemporaryFile temporary(folder + "." + shortName + ".XXXXXX");
    if (temporary.fd() < 0) {
        // A folder that takes no new file refuses the save: writing the table in place instead
        // would lose it if that write failed half-way.
        throw JumelixError::fromOpenErrno(errno, path);
    }
    WriteGridAsCsv(grid, temporary.fd());
    if (exists) {
        ::fchmod(temporary.fd(), existing.st_mode & 07777);
        if (::fchown(temporary.fd(), existing.st_uid, existing.st_gid) != 0) {
            // Another owner's table: it now belongs to whoever saved it, as a new file would.
        }
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(temporary.fd(), 0666 & ~mask);
    }
    temporary.close();
    if (::rename(temporary.path().c_str(), path.c_str()) != 0) {
        throw JumelixError::fromErrno(errno);
    }
    temporary.release();
}
