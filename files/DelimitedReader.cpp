// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/DelimitedReader.h"

#include "files/EmptiedOnFailure.h"
#include "files/LineCutter.h"
#include "files/LoadNotes.h"
#include "files/MemoryBudget.h"
#include "files/SeparatorChoice.h"
#include "platform/JumelixError.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <new>
#include <optional>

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
    unsigned long long textBytes = 0;        // up to the first NUL
    unsigned long long widestSeparators = 0; // most separators in one line
    LoadNotes notes;
};

/// Gathers the survey from the text handed to it piece by piece.
class Surveyor {
public:
    /// Takes the next piece of the text proper (before its end).
    void take(std::string_view piece) {
        firstLine_.feed(piece);
        survey_.textBytes += piece.size();
        cutter_.feed(piece, [this](std::string_view line) { countLine(line); });
    }
    /// Bytes after the end of the text: only the first line may still run into them.
    void takeAfterEnd(std::string_view bytes) { firstLine_.feed(bytes); }
    [[nodiscard]] bool firstLineComplete() const { return firstLine_.complete(); }
    [[nodiscard]] unsigned long long lines() const { return cutter_.lines(); }
    LoadNotes& notes() { return survey_.notes; }

    TextSurvey finish() {
        cutter_.finish([this](std::string_view line) { countLine(line); });
        survey_.separator = ChooseSeparator(firstLine_.holds());
        survey_.shape.lines = cutter_.lines();
        survey_.notes.cutLines = cutter_.cutLines();
        survey_.notes.firstCutLine = cutter_.firstCutLine();
        return survey_;
    }

private:
    void countLine(std::string_view line) {
        // The first line has been scanned up to its end by the time the cutter hands it over.
        if (cutter_.lines() == 1) {
            survey_.separator = ChooseSeparator(firstLine_.holds());
        }
        survey_.shape.keptBytes += line.size();
        if (survey_.separator != 0) {
            const unsigned long long separators = CountByte(line, survey_.separator);
            survey_.shape.separatorBytes += separators;
            survey_.widestSeparators = std::max(survey_.widestSeparators, separators);
        }
    }

    TextSurvey survey_;
    FirstLineScan firstLine_;
    LineCutter cutter_;
};

/// Surveys an 8-bit text as it stands in the source.
TextSurvey surveyRaw(ByteSource& text, char* buffer, size_t chunkBytes, LoadFeedback& feedback) {
    Surveyor surveyor;
    bool textOpen = true;
    unsigned long long offset = 0;
    while (textOpen || !surveyor.firstLineComplete()) {
        feedback.keepGoing();
        if (!textOpen) {
            // Past the end of the text, only a CR, LF or 0x1A matters: holes hold none.
            offset = text.dataFrom(offset);
        }
        const size_t got = text.readAt(offset, buffer, chunkBytes);
        if (got == 0) {
            break;
        }
        offset += got;
        std::string_view chunk(buffer, got);
        if (!textOpen) {
            // A NUL ends the text but not the first line, which is scanned on to its end.
            surveyor.takeAfterEnd(chunk);
            continue;
        }
        const size_t nul = chunk.find('\0');
        if (nul == std::string_view::npos) {
            surveyor.take(chunk);
            continue;
        }
        const std::string_view after = chunk.substr(nul + 1);
        surveyor.notes().textAfterEnd =
            std::any_of(after.begin(), after.end(), [](char b) { return b != '\0'; }) ||
            AnyTextFrom(text, offset);
        surveyor.take(chunk.substr(0, nul));
        surveyor.notes().endLine = surveyor.lines(); // the line the NUL stands in
        surveyor.takeAfterEnd(chunk.substr(nul));
        textOpen = false;
    }
    return surveyor.finish();
}

/// Lays the rows out in the grid from the text, line by line, as the survey counted them.
class RowLayer {
public:
    RowLayer(TableGrid& grid, const TextSurvey& survey, LoadFeedback& feedback)
        : grid_(grid), feedback_(feedback), separator_(survey.separator),
          lineCount_(static_cast<int>(survey.shape.lines)) {
        grid.reserveRows(static_cast<size_t>(lineCount_));
    }
    void take(std::string_view piece) {
        cutter_.feed(piece, [this](std::string_view line) { addRow(line); });
    }
    void finish() {
        cutter_.finish([this](std::string_view line) { addRow(line); });
        // A line that ends with a separator still opens its empty last column.
        grid_.setColCount(widest_ == 0 ? 1 : static_cast<int>(widest_) + 2);
    }

private:
    void addRow(std::string_view line) {
        if (index_ >= lineCount_) {
            return;
        }
        feedback_.progressPosition(index_);
        char number[16];
        const auto end = std::to_chars(number, number + sizeof number, index_).ptr;
        const std::string_view numberText(number, static_cast<size_t>(end - number));
        size_t separators = 0;
        // Laid straight into the grid's blocks: no row of its own in between.
        if (index_ == 0) {
            grid_.setLine(0, numberText, line, separator_, separators);
        } else {
            grid_.appendLine(numberText, line, separator_, separators);
        }
        widest_ = std::max(widest_, separators);
        ++index_;
    }

    TableGrid& grid_;
    LoadFeedback& feedback_;
    char separator_;
    int lineCount_;
    int index_ = 0;
    size_t widest_ = 0; // most separators in one line
    LineCutter cutter_;
};

/// Hands each line the survey counted to a visitor, in order, without laying out rows.
template <typename OnLine> class LinePass {
public:
    LinePass(const TextSurvey& survey, OnLine& onLine)
        : lineCount_(survey.shape.lines), onLine_(onLine) {}
    void take(std::string_view piece) {
        cutter_.feed(piece, [this](std::string_view line) { hand(line); });
    }
    void finish() {
        cutter_.finish([this](std::string_view line) { hand(line); });
    }

private:
    void hand(std::string_view line) {
        if (handed_ < lineCount_) {
            ++handed_;
            onLine_(line);
        }
    }

    unsigned long long lineCount_;
    unsigned long long handed_ = 0;
    OnLine& onLine_;
    LineCutter cutter_;
};

template <typename Pass>
void passRawText(Pass& pass, ByteSource& text, char* buffer, size_t chunkBytes,
                 unsigned long long textBytes) {
    unsigned long long offset = 0;
    while (offset < textBytes) {
        const size_t wanted =
            static_cast<size_t>(std::min<unsigned long long>(chunkBytes, textBytes - offset));
        const size_t got = text.readAt(offset, buffer, wanted);
        if (got == 0) {
            break;
        }
        offset += got;
        pass.take(std::string_view(buffer, got));
    }
}

/// Whether the text's lines end up held whole (a table) or only passed through.
enum class Holding { Table, Lines };

/// Surveys a UTF-8 or UTF-16 text as the plan reads it, with what decoding changed in its notes.
/// A guessed UTF-8 found to be 8-bit text turns the plan to 8-bit (what the guess found goes to
/// turnedDown) and leaves the survey to the raw bytes.
TextSurvey surveyDecoded(ByteSource& raw, TextPlan& plan, DecodeReport& turnedDown) {
    TextSurvey survey;
    DecodeReport decoding;
    if (plan.layout.encoding == TextEncoding::Utf8) {
        // UTF-8 keeps CR and LF as they are: its lines are outlined from the bytes as they
        // stand, and the text is decoded once, for the rows.
        TextOutline outline;
        if (!OutlineUtf8(raw, plan, LineCutter::kTableLineBytes, outline, decoding)) {
            // Not UTF-8 after all (broken too often, or in its first line): 8-bit text.
            plan = TextPlan{};
            turnedDown = decoding;
            return {};
        }
        survey.separator = outline.separator;
        survey.shape = {outline.lines, outline.keptBytes, outline.separatorBytes};
        survey.widestSeparators = outline.widestSeparators;
        survey.notes.cutLines = outline.cutLines;
        survey.notes.firstCutLine = outline.firstCutLine;
    } else {
        // A decoded text is never held whole: it is decoded again, piece by piece, for the rows.
        Surveyor surveyor;
        if (!DecodeInPieces(raw, plan, &decoding,
                            [&](std::string_view piece) { surveyor.take(piece); })) {
            // Not UTF-8 after all, however late the broken sequence: 8-bit text.
            plan = TextPlan{};
            return {};
        }
        survey = surveyor.finish();
    }
    survey.notes.replaced = decoding.replaced;
    survey.notes.firstReplacedLine = decoding.firstReplacedLine;
    if (decoding.endedEarly) {
        survey.notes.textAfterEnd = decoding.textAfterEnd;
        survey.notes.endLine = decoding.endLine;
    }
    return survey;
}

/// Surveys the text, tells what the survey found, then sweeps it again through the pass that
/// makePass(survey) returns.
template <typename MakePass>
void readText(ByteSource& raw, TextEncoding encoding, LoadFeedback& feedback, Holding holding,
              MakePass&& makePass) {
    TextPlan plan = PlanText(raw, encoding);
    TextSurvey survey;
    DecodeReport turnedDown; // a guessed UTF-8 found to be 8-bit text
    if (plan.layout.encoding != TextEncoding::Windows1252) {
        survey = surveyDecoded(raw, plan, turnedDown);
    }
    std::unique_ptr<char[]> buffer;
    size_t chunkBytes = 0;
    if (plan.layout.encoding == TextEncoding::Windows1252) {
        chunkBytes = chunkBytesFor(raw.size());
        buffer = std::make_unique_for_overwrite<char[]>(chunkBytes);
        survey = surveyRaw(raw, buffer.get(), chunkBytes, feedback);
    }
    survey.notes.mostlyUtf8ReadAsCp1252 = turnedDown.mostlyUtf8TurnedDown;
    survey.notes.firstBrokenUtf8Line = turnedDown.firstBrokenLine;

    if (survey.separator == 0) {
        feedback.showMessage(kNoSeparatorMessage);
    }
    feedback.progressShow();
    if (survey.shape.lines == 0) {
        throw JumelixError::noLine();
    }
    if (holding == Holding::Table &&
        (survey.shape.lines > static_cast<unsigned long long>(INT32_MAX - 1) ||
         EstimateTableBytes(survey.shape) > AvailableMemoryBytes())) {
        throw JumelixError::tooLarge();
    }
    feedback.textSurveyed();
    if (const std::string told = DescribeLoadNotes(survey.notes); !told.empty()) {
        feedback.showMessage(told);
    }
    auto pass = makePass(survey);
    if (plan.layout.encoding == TextEncoding::Windows1252) {
        passRawText(pass, raw, buffer.get(), chunkBytes, survey.textBytes);
    } else {
        plan.utf8Guessed = false; // the survey found it whole
        DecodeInPieces(raw, plan, nullptr, [&](std::string_view piece) { pass.take(piece); });
    }
    pass.finish();
}

void readTable(TableGrid& grid, ByteSource& raw, TextEncoding encoding, LoadFeedback& feedback,
               const TextMeasure& measure) {
    readText(raw, encoding, feedback, Holding::Table, [&](const TextSurvey& survey) {
        feedback.progressMaximum(static_cast<int>(survey.shape.lines) - 1);
        return RowLayer(grid, survey, feedback);
    });
    FitColumnWidths(grid, measure);
}

void readGuarded(TableGrid& grid, ByteSource& raw, TextEncoding encoding, LoadFeedback& feedback,
                 const TextMeasure& measure) {
    EmptiedOnFailure(grid, feedback, [&] { readTable(grid, raw, encoding, feedback, measure); });
}

/// Makes the open file a source of bytes and hands it to use. A pipe or a device is read to
/// its end first, kept as `keeping` says; a named pipe waits for its writer.
template <typename Use>
void withFileSource(const OpenTableFile& file, StreamKeeping keeping, TextEncoding encoding,
                    LoadFeedback& feedback, Use&& use) {
    if (file.kind() == InputKind::Regular) {
        FileByteSource source(file.fd(), file.size());
        use(source);
        return;
    }
    StreamByteSource source(file.fd(), keeping, encoding, [&] { feedback.keepGoing(); });
    use(source);
}

void readLines(ByteSource& raw, TextEncoding encoding, LoadFeedback& feedback,
               const LinesStart& start, const LineVisit& visit) {
    try {
        readText(raw, encoding, feedback, Holding::Lines, [&](const TextSurvey& survey) {
            start(DelimitedLayout{survey.separator, survey.widestSeparators});
            return LinePass<const LineVisit>(survey, visit);
        });
    } catch (const std::bad_alloc&) {
        feedback.progressHide();
        throw JumelixError::tooLarge();
    } catch (...) {
        feedback.progressHide();
        throw;
    }
    feedback.progressHide();
}

} // namespace

void LoadDelimitedBytes(TableGrid& grid, std::string_view fileBytes, LoadFeedback& feedback,
                        const TextMeasure& measure, TextEncoding encoding) {
    MemoryByteSource source(fileBytes);
    readGuarded(grid, source, encoding, feedback, measure);
}

void LoadDelimitedFile(TableGrid& grid, const std::string& path, LoadFeedback& feedback,
                       const TextMeasure& measure, TextEncoding encoding) {
    LoadDelimitedFile(grid, OpenTableFile(path), feedback, measure, encoding);
}

void LoadDelimitedFile(TableGrid& grid, OpenTableFile file, LoadFeedback& feedback,
                       const TextMeasure& measure, TextEncoding encoding) {
    withFileSource(file, StreamKeeping::Memory, encoding, feedback, [&](ByteSource& source) {
        readGuarded(grid, source, encoding, feedback, measure);
    });
}

void ReadDelimitedLines(const std::string& path, LoadFeedback& feedback, TextEncoding encoding,
                        const LinesStart& start, const LineVisit& visit) {
    ReadDelimitedLines(OpenTableFile(path), feedback, encoding, start, visit);
}

void ReadDelimitedLines(OpenTableFile file, LoadFeedback& feedback, TextEncoding encoding,
                        const LinesStart& start, const LineVisit& visit) {
    // Lines passed through are never held: a stream waits on disk for its second reading.
    withFileSource(file, StreamKeeping::Disk, encoding, feedback, [&](ByteSource& source) {
        readLines(source, encoding, feedback, start, visit);
    });
}

void ReadDelimitedLinesFromBytes(std::string_view fileBytes, LoadFeedback& feedback,
                                 TextEncoding encoding, const LinesStart& start,
                                 const LineVisit& visit) {
    MemoryByteSource source(fileBytes);
    readLines(source, encoding, feedback, start, visit);
}
