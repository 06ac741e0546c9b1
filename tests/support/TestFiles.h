// Helpers shared by the core tests: temporary folders, files on disk and grids written as rows.
#pragma once

#include "table/GridOperations.h"

#include <string>
#include <vector>

/// A fresh folder under /tmp, removed with everything in it at the end of the test.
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

void WriteBytes(const std::string& path, const std::string& bytes);
[[nodiscard]] std::string ReadBytes(const std::string& path);
[[nodiscard]] bool FileExists(const std::string& path);

using Rows = std::vector<std::vector<std::string>>;

/// A grid whose extent is exactly these rows (the widest row gives the column count).
[[nodiscard]] TableGrid GridOf(const Rows& rows);
/// The extent's cells, row by row.
[[nodiscard]] Rows RowsOf(const TableGrid& grid);

/// A measure for tests: every byte is 1 pixel wide.
[[nodiscard]] int OnePixelPerByte(std::string_view text);
