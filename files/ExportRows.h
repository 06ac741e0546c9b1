// SPDX-License-Identifier: GPL-3.0-or-later
// The one writer of a table's rows as they leave Jumelix: the semicolon file or the
// tab-separated clipboard text, for a grid, for rows given a cell at a time, and for the lines
// of a file copied straight through.
#pragma once

#include "files/SafeSave.h"

#include <cstring>
#include <memory>
#include <utility>

/// The export forms a table can take.
enum class ExportForm { Csv, ClipboardText };

/// Writes rows of `fields` fields (columns 1..; 0 for a table of one column): the fields joined
/// by the form's separator, the fields a row does not give empty, CR LF after every row. A table
/// of one column has no field to write: the semicolon file is then empty and the clipboard text
/// a bare line end per row. Rows are written straight into one buffer, handed to the sink
/// whenever the next row might not fit: a buffer that stays in the cache is written out faster
/// than a large one is first filled.
class ExportRowWriter {
public:
    /// Room past the end of a row's text, so that a short text may be copied with one wide move.
    static constexpr size_t kSlackBytes = 16;

    ExportRowWriter(ByteSink& sink, ExportForm form, size_t fields);

    [[nodiscard]] char separator() const { return separator_; }

    /// Writes one row whose text takes at most textBytes: fill(out) writes the row's first
    /// fields at out, each followed by the separator, and returns the pair (where it stopped,
    /// how many fields it wrote), at most the writer's fields.
    template <typename Fill> void row(size_t textBytes, Fill&& fill) {
        if (fields_ == 0) {
            if (form_ == ExportForm::ClipboardText) {
                makeRoom(2);
                std::memcpy(buffer_.get() + used_, "\r\n", 2);
                used_ += 2;
            }
            return;
        }
        makeRoom(textBytes + fields_ + 2);
        const auto [end, written] = fill(buffer_.get() + used_);
        // Fields the row does not give are empty: only their separators.
        const size_t missing = fields_ - static_cast<size_t>(written);
        std::memset(end, separator_, missing);
        char* const last = end + missing;
        // The last field takes the line end in place of its separator.
        std::memcpy(last - 1, "\r\n", 2);
        used_ = static_cast<size_t>(last + 1 - buffer_.get());
    }
    /// Hands what is written to the sink.
    void finish();

private:
    /// Room for need more bytes (and the slack) in the buffer.
    void makeRoom(size_t need) {
        if (used_ + need > capacity_) {
            handOnFor(need);
        }
    }
    /// Hands on what the buffer holds, and grows it for a row larger than the buffer.
    void handOnFor(size_t need);

    ByteSink& sink_;
    ExportForm form_;
    char separator_;
    size_t fields_;
    size_t capacity_;
    std::unique_ptr<char[]> buffer_;
    size_t used_ = 0;
};
