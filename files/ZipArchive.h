// SPDX-License-Identifier: GPL-3.0-or-later
// A zipped workbook opened through libzip over the reader's byte source: its entries listed and
// read as a stream of inflated pieces, with an entry that inflates far beyond what a sheet does
// (a zip bomb) stopped early.
#pragma once

#include "files/ByteSource.h"
#include "platform/JumelixError.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

/// How much an entry may inflate: beyond kBombFloorBytes, no more than kBombRatio times its
/// compressed size. Sheets of text compress tens of times; a bomb, about a thousand.
inline constexpr unsigned long long kBombFloorBytes = 64ULL << 20;
inline constexpr unsigned long long kBombRatio = 400;

/// The failure of a workbook protected by a password.
[[nodiscard]] JumelixError ProtectedWorkbook();

/// Whether the first bytes are a zip archive's signature (PK 03 04, or PK 05 06 when empty).
[[nodiscard]] bool HasZipSignature(std::string_view head);

class ZipArchive {
public:
    /// Opens the archive in source (which must outlive it). Throws JumelixError for a damaged
    /// archive.
    explicit ZipArchive(ByteSource& source);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    [[nodiscard]] bool has(const std::string& name) const;
    /// Hands the inflated bytes of an entry to onPiece in order, never all at once. Throws
    /// JumelixError for a missing, damaged, encrypted or bomb entry, and what onPiece throws.
    void read(const std::string& name, const std::function<void(std::string_view)>& onPiece) const;
    /// The first maxBytes inflated bytes of an entry (a small entry read whole).
    [[nodiscard]] std::string head(const std::string& name, size_t maxBytes) const;

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
};
