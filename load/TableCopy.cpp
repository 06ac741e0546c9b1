// SPDX-License-Identifier: GPL-3.0-or-later
#include "load/TableCopy.h"

#include "files/DelimitedReader.h"
#include "files/LineCutter.h"

#include <cstring>
#include <optional>
#include <stdexcept>
#include <utility>

namespace {

/// Writes each line as the export writes its row: the fields of columns 1.. joined by the export's
/// separator, as many as the widest line opened. A line's fields are its bytes between
/// separators, so a line is its own bytes with each separator turned into the export's.
class LineExporter {
public:
    LineExporter(ExportForm form, ByteSink& sink) : form_(form), sink_(sink) {}

    void start(const DelimitedLayout& layout) {
        separator_ = layout.separator;
        // No line holds a separator: a table of one column.
        widest_ = layout.separator == 0 ? 0 : layout.widestSeparators;
        writer_.emplace(sink_, form_, widest_ == 0 ? 0 : static_cast<size_t>(widest_) + 1);
    }

    void line(std::string_view text) {
        const char exportSeparator = writer_->separator();
        writer_->row(text.size(), [&](char* out) {
            unsigned long long separators = 0;
            if (text.empty()) {
                // Nothing to copy: an empty line may have no address at all.
            } else if (separator_ == exportSeparator) {
                std::memcpy(out, text.data(), text.size());
                separators = CountByte(text, separator_);
            } else {
                for (size_t i = 0; i < text.size(); ++i) {
                    const char byte = text[i];
                    const bool cut = byte == separator_;
                    separators += cut ? 1 : 0;
                    out[i] = cut ? exportSeparator : byte;
                }
            }
            if (separators > widest_) {
                // The survey and this pass read the same lines: a wider line is a fault of the
                // reader, and writing on would corrupt the copy.
                throw std::logic_error("ligne plus large que pr\xC3\xA9vu");
            }
            out += text.size();
            *out++ = exportSeparator; // the line's last field ends like the others
            return std::pair(out, separators + 1);
        });
    }

    void finish() {
        if (writer_) {
            writer_->finish();
        }
    }

private:
    ExportForm form_;
    ByteSink& sink_;
    char separator_ = 0;
    unsigned long long widest_ = 0;
    std::optional<ExportRowWriter> writer_;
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
    CopyTableFile(OpenTableFile(path), feedback, encoding, form, sink);
}

void CopyTableFile(OpenTableFile file, LoadFeedback& feedback, TextEncoding encoding,
                   ExportForm form, ByteSink& sink) {
    copyWith(form, sink, [&](const LinesStart& start, const LineVisit& visit) {
        ReadDelimitedLines(std::move(file), feedback, encoding, start, visit);
    });
}

void CopyTableBytes(std::string_view fileBytes, LoadFeedback& feedback, TextEncoding encoding,
                    ExportForm form, ByteSink& sink) {
    copyWith(form, sink, [&](const LinesStart& start, const LineVisit& visit) {
        ReadDelimitedLinesFromBytes(fileBytes, feedback, encoding, start, visit);
    });
}
