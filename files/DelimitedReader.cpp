#include "files/DelimitedReader.h"

#include "files/LineCutter.h"
#include "files/LoadNotes.h"
#include "files/MemoryBudget.h"
#include "files/SeparatorChoice.h"
#include "table/JumelixError.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <memory>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Small enough to stay in the processor's cache between the read and the scan; a small input
// is read in one block of its own size, so that loading a small table does not pay for
// clearing and mapping large buffers.
constexpr size_t kChunkBytes = size_t{256} << 10;
constexpr size_t kMinChunkBytes = 4096;

size_t chunkBytesFor(unsigned long long totalBytes) {
    return static_cast<size_t>(
        std::clamp<unsigned long long>(totalBytes, kMinChunkBytes, kChunkBytes));
}

/// What one sweep over the Windows-1252 text tells before the table is built.
struct TextSurvey {
    char separator = 0;
    TextShape shape;
    unsigned long long textBytes = 0; // up to the first NUL
    LoadNotes notes;
};

TextSurvey surveyText(ByteSource& text, char* buffer, size_t chunkBytes) {
    TextSurvey survey;
    FirstLineScan firstLine;
    LineCutter cutter;
    bool textOpen = true;
    unsigned long long offset = 0;
    auto countLine = [&](std::string_view line) {
        // The first line has been scanned up to its end by the time the cutter hands it over.
        if (cutter.lines() == 1) {
            survey.separator = ChooseSeparator(firstLine.holds());
        }
        survey.shape.keptBytes += line.size();
        if (survey.separator != 0) {
            survey.shape.separatorBytes += static_cast<unsigned long long>(
                std::count(line.begin(), line.end(), survey.separator));
        }
    };
    while (textOpen || !firstLine.complete()) {
        const size_t got = text.readAt(offset, buffer, chunkBytes);
        if (got == 0) {
            break;
        }
        offset += got;
        std::string_view chunk(buffer, got);
        // A NUL ends the text but not the first line, which is scanned on to its end.
        firstLine.feed(chunk);
        if (!textOpen) {
            continue;
        }
        const size_t nul = chunk.find('\0');
        if (nul != std::string_view::npos) {
            const std::string_view after = chunk.substr(nul + 1);
            survey.notes.textAfterEnd =
                std::any_of(after.begin(), after.end(), [](char b) { return b != '\0'; }) ||
                AnyTextFrom(text, offset);
            chunk = chunk.substr(0, nul);
            textOpen = false;
        }
        survey.textBytes += chunk.size();
        cutter.feed(chunk, countLine);
        if (nul != std::string_view::npos) {
            survey.notes.endLine = cutter.lines(); // the line the NUL stands in
        }
    }
    cutter.finish(countLine);
    survey.separator = ChooseSeparator(firstLine.holds());
    survey.shape.lines = cutter.lines();
    survey.notes.cutLines = cutter.cutLines();
    survey.notes.firstCutLine = cutter.firstCutLine();
    return survey;
}

/// Builds the rows from the text, line by line, as the survey counted them.
void buildRows(TableGrid& grid, ByteSource& text, char* buffer, size_t chunkBytes,
               const TextSurvey& survey, LoadFeedback& feedback) {
    const int lineCount = static_cast<int>(survey.shape.lines);
    grid.reserveRows(static_cast<size_t>(lineCount));
    int index = 0;
    size_t widest = 0; // most separators in one line
    char number[16];
    LineCutter cutter;
    auto addRow = [&](std::string_view line) {
        if (index >= lineCount) {
            return;
        }
        feedback.progressPosition(index);
        const auto end = std::to_chars(number, number + sizeof number, index).ptr;
        size_t separators = 0;
        const std::string_view numberText(number, static_cast<size_t>(end - number));
        // Laid straight into the grid's blocks: no row of its own in between.
        if (index == 0) {
            grid.setLine(0, numberText, line, survey.separator, separators);
        } else {
            grid.appendLine(numberText, line, survey.separator, separators);
        }
        widest = std::max(widest, separators);
        ++index;
    };
    unsigned long long offset = 0;
    while (offset < survey.textBytes) {
        const size_t wanted = static_cast<size_t>(
            std::min<unsigned long long>(chunkBytes, survey.textBytes - offset));
        const size_t got = text.readAt(offset, buffer, wanted);
        if (got == 0) {
            break;
        }
        offset += got;
        cutter.feed(std::string_view(buffer, got), addRow);
    }
    cutter.finish(addRow);
    // A line that ends with a separator still opens its empty last column.
    grid.setColCount(widest == 0 ? 1 : static_cast<int>(widest) + 2);
}

void readTable(TableGrid& grid, ByteSource& raw, TextEncoding encoding, LoadFeedback& feedback,
               const TextMeasure& measure) {
    DecodeReport decoding;
    const std::optional<std::string> decoded = DecodedText(raw, encoding, decoding);
    std::optional<MemoryByteSource> decodedSource;
    ByteSource* text = &raw;
    if (decoded) {
        text = &decodedSource.emplace(*decoded);
    }
    const size_t chunkBytes = chunkBytesFor(text->size());
    auto buffer = std::make_unique_for_overwrite<char[]>(chunkBytes);
    TextSurvey survey = surveyText(*text, buffer.get(), chunkBytes);
    survey.notes.replaced = decoding.replaced;
    survey.notes.firstReplacedLine = decoding.firstReplacedLine;
    if (decoding.endedEarly) {
        survey.notes.textAfterEnd = decoding.textAfterEnd;
        survey.notes.endLine = decoding.endLine;
    }

    if (survey.separator == 0) {
        feedback.showMessage(kNoSeparatorMessage);
    }
    feedback.progressShow();
    if (survey.shape.lines == 0) {
        throw JumelixError::noLine();
    }
    if (survey.shape.lines > static_cast<unsigned long long>(INT32_MAX - 1) ||
        EstimateTableBytes(survey.shape) > AvailableMemoryBytes()) {
        throw JumelixError::tooLarge();
    }
    if (const std::string told = DescribeLoadNotes(survey.notes); !told.empty()) {
        feedback.showMessage(told);
    }
    feedback.progressMaximum(static_cast<int>(survey.shape.lines) - 1);
    buildRows(grid, *text, buffer.get(), chunkBytes, survey, feedback);
    FitColumnWidths(grid, measure);
}

void readGuarded(TableGrid& grid, ByteSource& raw, TextEncoding encoding, LoadFeedback& feedback,
                 const TextMeasure& measure) {
    try {
        readTable(grid, raw, encoding, feedback, measure);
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

} // namespace

void LoadDelimitedBytes(TableGrid& grid, std::string_view fileBytes, LoadFeedback& feedback,
                        const TextMeasure& measure, TextEncoding encoding) {
    MemoryByteSource source(fileBytes);
    readGuarded(grid, source, encoding, feedback, measure);
}

void LoadDelimitedFile(TableGrid& grid, const std::string& path, LoadFeedback& feedback,
                       const TextMeasure& measure, TextEncoding encoding) {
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
        FileByteSource source(fd.get(), static_cast<unsigned long long>(info.st_size));
        readGuarded(grid, source, encoding, feedback, measure);
        return;
    }
    // A pipe or a device: what it gives is kept, as far as memory allows, then read from there.
    StreamByteSource source(fd.get());
    readGuarded(grid, source, encoding, feedback, measure);
}
