#include "files/DelimitedReader.h"

#include "table/JumelixError.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <new>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Small enough to stay in the processor's cache between the read and the scan.
constexpr size_t kChunkBytes = size_t{256} << 10;
constexpr size_t kMinChunkBytes = 4096;
constexpr size_t kMaxLineBytes = 4096;
// A pipe or a device has no size to check up front; reading one stops here.
constexpr size_t kMaxStreamBytes = size_t{256} << 20;

constexpr char kCandidates[] = {';', ',', ':', '\t'};

/// The raw bytes of the input, readable again from the start.
class RawSource {
public:
    explicit RawSource(unsigned long long totalBytes)
        : chunkBytes_(static_cast<size_t>(
              std::clamp<unsigned long long>(totalBytes, kMinChunkBytes, kChunkBytes))) {}
    virtual ~RawSource() = default;
    /// Bytes read at a time: a megabyte, less for a smaller input, so that loading a small
    /// table does not pay for clearing and mapping large buffers.
    [[nodiscard]] size_t chunkBytes() const { return chunkBytes_; }
    /// Reads up to n bytes at offset; 0 at the end.
    virtual size_t readAt(unsigned long long offset, char* out, size_t n) = 0;

private:
    size_t chunkBytes_;
};

class MemorySource final : public RawSource {
public:
    explicit MemorySource(std::string_view bytes) : RawSource(bytes.size()), bytes_(bytes) {}
    size_t readAt(unsigned long long offset, char* out, size_t n) override {
        if (offset >= bytes_.size()) {
            return 0;
        }
        const size_t count = std::min(n, bytes_.size() - static_cast<size_t>(offset));
        std::memcpy(out, bytes_.data() + offset, count);
        return count;
    }

private:
    std::string_view bytes_;
};

class FileSource final : public RawSource {
public:
    FileSource(int fd, unsigned long long fileBytes) : RawSource(fileBytes), fd_(fd) {}
    size_t readAt(unsigned long long offset, char* out, size_t n) override {
        for (;;) {
            const ssize_t got = ::pread(fd_, out, n, static_cast<off_t>(offset));
            if (got >= 0) {
                return static_cast<size_t>(got);
            }
            if (errno != EINTR) {
                throw JumelixError::fromErrno(errno);
            }
        }
    }

private:
    int fd_;
};

/// The text being worked on: the raw bytes, or for 16-bit input the narrowed bytes (from the
/// third byte on, every byte but 0x00, up to the first 0x1A).
class TextStream {
public:
    TextStream(RawSource& source, bool sixteenBit)
        : source_(source), sixteenBit_(sixteenBit), raw_(new char[source.chunkBytes()]) {
        rewind();
    }
    void rewind() {
        offset_ = sixteenBit_ ? 2 : 0;
        finished_ = false;
    }
    /// Next bytes of the text into out (capacity chunkBytes() of the source); 0 at the end.
    size_t next(char* out) {
        while (!finished_) {
            const size_t got =
                source_.readAt(offset_, sixteenBit_ ? raw_.get() : out, source_.chunkBytes());
            offset_ += got;
            if (got == 0) {
                finished_ = true;
                return 0;
            }
            if (!sixteenBit_) {
                return got;
            }
            size_t produced = 0;
            for (size_t i = 0; i < got; ++i) {
                const char byte = raw_[i];
                if (byte == '\x1A') {
                    finished_ = true;
                    break;
                }
                if (byte != '\0') {
                    out[produced++] = byte;
                }
            }
            if (produced > 0) {
                return produced;
            }
        }
        return 0;
    }

private:
    RawSource& source_;
    bool sixteenBit_;
    std::unique_ptr<char[]> raw_;
    unsigned long long offset_ = 0;
    bool finished_ = false;
};

/// What one sweep over the text tells before the table is built.
struct TextSurvey {
    std::array<bool, 4> firstLineHolds{};
    unsigned long long textBytes = 0; // up to the first NUL
    unsigned long long lines = 0;
    unsigned long long separatorBytes[4] = {};
};

TextSurvey surveyText(TextStream& text, char* buffer) {
    TextSurvey survey;
    bool firstLineOpen = true;
    bool textOpen = true;
    unsigned long long breaks = 0;
    bool previousCr = false;
    bool endsWithBreak = false;
    while (firstLineOpen || textOpen) {
        const size_t got = text.next(buffer);
        if (got == 0) {
            break;
        }
        std::string_view chunk(buffer, got);
        if (firstLineOpen) {
            // The first line runs to its first CR or 0x1A; a lone LF does not end it.
            size_t end = 0;
            while (end < chunk.size() && chunk[end] != '\r' && chunk[end] != '\x1A') {
                ++end;
            }
            firstLineOpen = end == chunk.size();
            const auto line = chunk.substr(0, end);
            for (size_t k = 0; k < 4; ++k) {
                survey.firstLineHolds[k] =
                    survey.firstLineHolds[k] || line.find(kCandidates[k]) != std::string_view::npos;
            }
        }
        if (textOpen) {
            const size_t nul = chunk.find('\0');
            if (nul != std::string_view::npos) {
                chunk = chunk.substr(0, nul);
                textOpen = false;
            }
            survey.textBytes += chunk.size();
            // Every byte counted once in a histogram: line breaks are CRs plus LFs less the LFs
            // that complete a CR LF.
            // Four tables filled in turn keep the counting loop free of store-to-load waits.
            unsigned long long counts[4][256] = {};
            size_t i = 0;
            for (; i + 4 <= chunk.size(); i += 4) {
                ++counts[0][static_cast<unsigned char>(chunk[i])];
                ++counts[1][static_cast<unsigned char>(chunk[i + 1])];
                ++counts[2][static_cast<unsigned char>(chunk[i + 2])];
                ++counts[3][static_cast<unsigned char>(chunk[i + 3])];
            }
            for (; i < chunk.size(); ++i) {
                ++counts[0][static_cast<unsigned char>(chunk[i])];
            }
            auto histogram = [&](unsigned char byte) {
                return counts[0][byte] + counts[1][byte] + counts[2][byte] + counts[3][byte];
            };
            unsigned long long crlf = 0;
            if (previousCr && !chunk.empty() && chunk.front() == '\n') {
                ++crlf;
            }
            for (size_t at = chunk.find('\r'); at != std::string_view::npos;
                 at = chunk.find('\r', at + 1)) {
                crlf += at + 1 < chunk.size() && chunk[at + 1] == '\n';
            }
            breaks += histogram('\r') + histogram('\n') - crlf;
            for (size_t k = 0; k < 4; ++k) {
                survey.separatorBytes[k] += histogram(static_cast<unsigned char>(kCandidates[k]));
            }
            if (!chunk.empty()) {
                previousCr = chunk.back() == '\r';
                endsWithBreak = chunk.back() == '\n' || chunk.back() == '\r';
            }
        }
    }
    if (survey.textBytes > 0) {
        survey.lines = breaks + 1 - (endsWithBreak ? 1 : 0);
    }
    return survey;
}

/// Finds line breaks in one chunk: the next CR and the next LF are each looked up with memchr
/// and kept until passed, so every byte is scanned once.
class LineBreakFinder {
public:
    explicit LineBreakFinder(std::string_view chunk)
        : chunk_(chunk), nextCr_(find('\r', 0)), nextLf_(find('\n', 0)) {}
    /// Position of the next CR or LF from pos, npos when there is none.
    size_t next(size_t pos) {
        if (nextCr_ != kNone && nextCr_ < pos) {
            nextCr_ = find('\r', pos);
        }
        if (nextLf_ != kNone && nextLf_ < pos) {
            nextLf_ = find('\n', pos);
        }
        const size_t found = std::min(nextCr_, nextLf_);
        return found == kNone ? std::string_view::npos : found;
    }

private:
    static constexpr size_t kNone = std::string_view::npos;
    size_t find(char byte, size_t pos) const {
        const void* at = pos < chunk_.size()
                             ? std::memchr(chunk_.data() + pos, byte, chunk_.size() - pos)
                             : nullptr;
        return at == nullptr ? kNone
                             : static_cast<size_t>(static_cast<const char*>(at) - chunk_.data());
    }
    std::string_view chunk_;
    size_t nextCr_; // the next CR at or after the last position asked, or kNone
    size_t nextLf_;
};

/// Cuts the text into lines of at most 4,096 bytes and hands each to a callback.
template <typename OnLine>
void forEachLine(TextStream& text, char* buffer, unsigned long long textBytes, OnLine&& onLine) {
    std::string pending; // a line cut by a chunk boundary, kept to its first 4,096 bytes
    bool pendingOpen = false;
    bool skipLf = false; // the LF of a CR LF split between two chunks
    unsigned long long remaining = textBytes;
    while (remaining > 0) {
        size_t got = text.next(buffer);
        if (got == 0) {
            break;
        }
        got = static_cast<size_t>(std::min<unsigned long long>(got, remaining));
        remaining -= got;
        std::string_view chunk(buffer, got);
        size_t pos = 0;
        LineBreakFinder breaks(chunk);
        if (skipLf && !chunk.empty()) {
            if (chunk[0] == '\n') {
                pos = 1;
            }
            skipLf = false;
        }
        while (pos < chunk.size()) {
            const size_t end = breaks.next(pos);
            const size_t stop = end == std::string_view::npos ? chunk.size() : end;
            auto piece = chunk.substr(pos, stop - pos);
            if (end == std::string_view::npos) {
                if (pending.size() < kMaxLineBytes) {
                    pending.append(piece.substr(0, kMaxLineBytes - pending.size()));
                }
                pendingOpen = true;
                break;
            }
            if (pendingOpen) {
                if (pending.size() < kMaxLineBytes) {
                    pending.append(piece.substr(0, kMaxLineBytes - pending.size()));
                }
                onLine(std::string_view(pending));
                pending.clear();
                pendingOpen = false;
            } else {
                onLine(piece.substr(0, kMaxLineBytes));
            }
            pos = end + 1;
            if (chunk[end] == '\r') {
                if (pos < chunk.size()) {
                    if (chunk[pos] == '\n') {
                        ++pos;
                    }
                } else {
                    skipLf = true;
                }
            }
        }
    }
    if (pendingOpen) {
        onLine(std::string_view(pending));
    }
}

int readStatusOrThrow(ssize_t got) {
    if (got < 0) {
        throw JumelixError::fromErrno(errno);
    }
    return static_cast<int>(got);
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    [[nodiscard]] int get() const { return fd_; }

private:
    int fd_;
};

// Bytes a table of this shape costs, row by row: the row's block (count, cell ends, bytes),
// the allocator's overhead, its slot in the row vector, and the row number in column 0.
unsigned long long estimateTableBytes(const TextSurvey& survey, char separator) {
    unsigned long long separators = 0;
    for (size_t k = 0; k < 4; ++k) {
        if (kCandidates[k] == separator) {
            separators = survey.separatorBytes[k];
        }
    }
    constexpr unsigned long long kPerRow = sizeof(RowCells) + 16 + 8 + 8 + 8;
    return survey.lines * kPerRow + survey.textBytes + 4 * separators;
}

void readInto(TableGrid& grid, RawSource& source, bool sixteenBit, LoadFeedback& feedback,
              const TextMeasure& measure) {
    auto buffer = std::make_unique<char[]>(source.chunkBytes());
    TextStream text(source, sixteenBit);
    const TextSurvey survey = surveyText(text, buffer.get());

    char separator = 0;
    for (size_t k = 0; k < 4; ++k) {
        if (survey.firstLineHolds[k]) {
            separator = kCandidates[k];
            break;
        }
    }
    if (separator == 0) {
        feedback.showMessage(kNoSeparatorMessage);
    }
    feedback.progressShow();
    if (survey.lines == 0) {
        throw JumelixError::noLine();
    }
    if (survey.lines > static_cast<unsigned long long>(INT32_MAX - 1) ||
        estimateTableBytes(survey, separator) > AvailableMemoryBytes()) {
        throw JumelixError::tooLarge();
    }
    const int lineCount = static_cast<int>(survey.lines);
    feedback.progressMaximum(lineCount - 1);

    grid.reserveRows(static_cast<size_t>(lineCount));
    int index = 0;
    size_t widest = 0; // most separators in one line
    char number[16];
    text.rewind();
    forEachLine(text, buffer.get(), survey.textBytes, [&](std::string_view line) {
        if (index >= lineCount) {
            return;
        }
        feedback.progressPosition(index);
        const auto end = std::to_chars(number, number + sizeof number, index).ptr;
        size_t separators = 0;
        RowCells row =
            RowCells::fromLine(std::string_view(number, static_cast<size_t>(end - number)), line,
                               separator, separators);
        widest = std::max(widest, separators);
        if (index == 0) {
            grid.setRow(0, std::move(row));
        } else {
            grid.appendRow(std::move(row));
        }
        ++index;
    });
    // A line that ends with a separator still opens its empty last column.
    grid.setColCount(widest == 0 ? 1 : static_cast<int>(widest) + 2);
    FitColumnWidths(grid, measure);
}

void readGuarded(TableGrid& grid, RawSource& source, bool sixteenBit, LoadFeedback& feedback,
                 const TextMeasure& measure) {
    try {
        readInto(grid, source, sixteenBit, feedback, measure);
    } catch (const std::bad_alloc&) {
        EmptyGrid(grid);
        feedback.progressHide();
        throw JumelixError::tooLarge();
    } catch (...) {
        EmptyGrid(grid);
        feedback.progressHide();
        throw;
    }
}

/// Everything a pipe or a device gives until its end, up to a bound.
void readStream(int fd, std::string& bytes) {
    auto buffer = std::make_unique<char[]>(kChunkBytes);
    for (;;) {
        const ssize_t got = ::read(fd, buffer.get(), kChunkBytes);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && errno == EAGAIN) {
            break;
        }
        if (readStatusOrThrow(got) == 0) {
            break;
        }
        if (bytes.size() + static_cast<size_t>(got) > kMaxStreamBytes) {
            throw JumelixError::tooLarge();
        }
        bytes.append(buffer.get(), static_cast<size_t>(got));
    }
}

} // namespace

unsigned long long AvailableMemoryBytes() {
    unsigned long long available = ~0ULL;
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    unsigned long long kilobytes = 0;
    std::string unit;
    while (meminfo >> key >> kilobytes >> unit) {
        if (key == "MemAvailable:") {
            available = kilobytes * 1024;
            break;
        }
    }
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        unsigned long long used = 0;
        std::ifstream statm("/proc/self/statm");
        unsigned long long pages = 0;
        if (statm >> pages) {
            used = pages * static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE));
        }
        const unsigned long long room = limit.rlim_cur > used ? limit.rlim_cur - used : 0;
        available = std::min(available, room);
    }
    // Keep a margin for the allocator and for what the caller does next with the table.
    return available - available / 4;
}

void LoadDelimitedBytes(TableGrid& grid, std::string_view fileBytes, LoadFeedback& feedback,
                        const TextMeasure& measure) {
    MemorySource source(fileBytes);
    const bool sixteenBit = !fileBytes.empty() && static_cast<unsigned char>(fileBytes[0]) == 0xFF;
    readGuarded(grid, source, sixteenBit, feedback, measure);
}

void LoadDelimitedFile(TableGrid& grid, const std::string& path, LoadFeedback& feedback,
                       const TextMeasure& measure) {
    // Non-blocking open: a pipe without a writer must not hang the load.
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        throw JumelixError::fromOpenErrno(errno, path);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        throw JumelixError::fromErrno(errno);
    }
    if (S_ISDIR(info.st_mode)) {
        throw JumelixError::fromErrno(EISDIR);
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    }
    if (S_ISREG(info.st_mode)) {
        char first = 0;
        const int got = readStatusOrThrow(::pread(fd.get(), &first, 1, 0));
        FileSource source(fd.get(), static_cast<unsigned long long>(info.st_size));
        readGuarded(grid, source, got == 1 && static_cast<unsigned char>(first) == 0xFF, feedback,
                    measure);
        return;
    }
    // A pipe or a device: read what it gives, up to a bound, then work from memory.
    std::string bytes;
    try {
        readStream(fd.get(), bytes);
    } catch (const std::bad_alloc&) {
        // An endless device fills memory long before the bound under a tight memory limit.
        throw JumelixError::tooLarge();
    }
    LoadDelimitedBytes(grid, bytes, feedback, measure);
}
