// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the core and robustness tests: temporary folders, files on disk, grids
// written as rows and a fixed text measure.
#pragma once

#include "table/GridOperations.h"

#include <functional>
#include <string>
#include <vector>

/// A fresh folder under /tmp that other users may enter, removed with everything in it at the
/// end of the test (also what a test made read-only). Throws std::runtime_error when it cannot
/// be made.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    [[nodiscard]] const std::string& path() const { return path_; }
    /// Path of a file inside the folder.
    [[nodiscard]] std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

/// Replaces a file's content; throws std::runtime_error when the bytes did not all reach it.
void WriteBytes(const std::string& path, const std::string& bytes);
/// A file's bytes; empty when it cannot be read.
[[nodiscard]] std::string ReadBytes(const std::string& path);
/// Whether anything (a dangling link included) stands at the path.
[[nodiscard]] bool FileExists(const std::string& path);
/// Names of the entries of a folder, hidden ones included, sorted.
[[nodiscard]] std::vector<std::string> FolderEntries(const std::string& folder);

/// The message of the JumelixError a call throws, or "(no error)".
[[nodiscard]] std::string ErrorOf(const std::function<void()>& call);

using Rows = std::vector<std::vector<std::string>>;

/// A grid whose extent is exactly these rows (the widest row gives the column count).
[[nodiscard]] TableGrid GridOf(const Rows& rows);
/// The extent's cells, row by row.
[[nodiscard]] Rows RowsOf(const TableGrid& grid);

/// A measure for tests: every byte is 1 pixel wide.
[[nodiscard]] int OnePixelPerByte(std::string_view text);
