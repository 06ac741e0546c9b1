#include "load/TableCopy.h"

#include "files/DelimitedReader.h"
#include "files/LineCutter.h"

#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

/// Writes each line as the export writes its row: the fields of columns 1.. joined by the export's
/// separator, as many as the widest line opened, then CR LF. A line's fields are its bytes
/// between separators, so a line is its own bytes with each separator turned into the export's
/// and the missing separators added at its end.
class LineExporter {
public:
    LineExporter(ExportForm form, ByteSink& sink)
        : sink_(sink), exportSeparator_(form == ExportForm::Csv ? ';' : '\t'), form_(form) {}

    void start(const DelimitedLayout& layout) {
        separator_ = layout.separator;
        // A table of one column (no line holds a separator) has no field to write: the
        // semicolon file is then empty and the clipboard text a bare line end per row.
        oneColumn_ = layout.separator == 0 || layout.widestSeparators == 0;
        widest_ = layout.widestSeparators;
    }

    void line(std::string_view text) {
        if (oneColumn_) {
            if (form_ == ExportForm::ClipboardText) {
                put("\r\n", 2);
            }
            return;
        }
        // A line is cut at 4,096 bytes, so its separators, those it lacks and its end fit in a
        // few kilobytes: the room is made once for the whole of it.
        const size_t needed = text.size() + static_cast<size_t>(widest_) + 2;
        if (used_ + needed > kBufferBytes) {
            flush();
        }
        char* out = buffer_.get() + used_;
        unsigned long long separators = 0;
        if (text.empty()) {
            // Nothing to copy: an empty line may have no address at all.
        } else if (separator_ == exportSeparator_) {
            std::memcpy(out, text.data(), text.size());
            separators = CountByte(text, separator_);
        } else {
            for (size_t i = 0; i < text.size(); ++i) {
                const char byte = text[i];
                const bool cut = byte == separator_;
                separators += cut ? 1 : 0;
                out[i] = cut ? exportSeparator_ : byte;
            }
        }
        if (separators > widest_) {
            // The survey and this pass read the same lines: a wider line is a fault of the
            // reader, and writing on would corrupt the copy.
            throw std::logic_error("ligne plus large que pr\xC3\xA9vu");
        }
        out += text.size();
        const size_t missing = static_cast<size_t>(widest_ - separators);
        std::memset(out, exportSeparator_, missing);
        out += missing;
        *out++ = '\r';
        *out++ = '\n';
        used_ = static_cast<size_t>(out - buffer_.get());
    }

    void finish() { flush(); }

private:
    static constexpr size_t kBufferBytes = size_t{1} << 20;

    void put(const char* bytes, size_t size) {
        if (used_ + size > kBufferBytes) {
            flush();
        }
        std::memcpy(buffer_.get() + used_, bytes, size);
        used_ += size;
    }
    void flush() {
        if (used_ > 0) {
            sink_.write(std::string_view(buffer_.get(), used_));
            used_ = 0;
        }
    }

    ByteSink& sink_;
    char exportSeparator_;
    ExportForm form_;
    char separator_ = 0;
    bool oneColumn_ = true;
    unsigned long long widest_ = 0;
    std::unique_ptr<char[]> buffer_ = std::make_unique_for_overwrite<char[]>(kBufferBytes);
    size_t used_ = 0;
};

template <typename Read> void copyWith(ExportForm form, ByteSink& sink, Read&& read) {
    LineExporter exporter(form, sink);
    read([&](const DelimitedLayout& layout) { exporter.start(layout); },
         [&](std::string_view text) { exporter.line(text); });
    exporter.finish();
}

} // namespace

void CopyTableFile(const std::string& path, LoadFeedback& feedback, TextEncoding encoding,
                   ExportForm form, ByteSink& sink) {
    copyWith(form, sink, [&](const LinesStart& start, const LineVisit& visit) {
        ReadDelimitedLines(path, feedback, encoding, start, visit);
    });
}

void CopyTableBytes(std::string_view fileBytes, LoadFeedback& feedback, TextEncoding encoding,
                    ExportForm form, ByteSink& sink) {
    copyWith(form, sink, [&](const LinesStart& start, const LineVisit& visit) {
        ReadDelimitedLinesFromBytes(fileBytes, feedback, encoding, start, visit);
    });
}
