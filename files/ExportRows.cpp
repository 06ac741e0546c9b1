// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/ExportRows.h"

namespace {

// One mebibyte of rows is gathered before each write to the sink.
constexpr size_t kBufferBytes = size_t{1} << 20;

} // namespace

// Semicolon for Csv, tab for any other form; kSlackBytes are allocated beyond capacity.
ExportRowWriter::ExportRowWriter(ByteSink& sink, ExportForm form, size_t fields)
    : sink_(sink), form_(form), separator_(form == ExportForm::Csv ? ';' : '\t'), fields_(fields),
      capacity_(kBufferBytes),
      buffer_(std::make_unique_for_overwrite<char[]>(kBufferBytes + kSlackBytes)) {}

// Writes out first, so a larger buffer never loses rows; a need of 3 MiB raises capacity to 3 MiB.
void ExportRowWriter::handOnFor(size_t need) {
    finish();
    if (need > capacity_) {
        capacity_ = need;
        buffer_ = std::make_unique_for_overwrite<char[]>(capacity_ + kSlackBytes);
    }
}

// An empty buffer writes nothing.
void ExportRowWriter::finish() {
    if (used_ > 0) {
        sink_.write(std::string_view(buffer_.get(), used_));
        used_ = 0;
    }
}
