// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestFiles.h"

#include "platform/JumelixError.h"
#include "platform/RandomBytes.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

/// Lets everybody walk into a folder and list it: another user may have to (the access tests
/// run a program as nobody), and folders a test made unreadable must let their entries go.
void openToAll(const fs::path& folder) {
    // Errors are ignored: a folder whose mode cannot be changed is left as it is.
    std::error_code ignored;
    // Replace sets the mode to exactly 0755 (owner all, group and others read and enter), dropping
    // every other bit.
    fs::permissions(folder,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace, ignored);
}

} // namespace

TempDir::TempDir() {
    // In the system's temporary folder (/tmp, or the user's Temp folder on Windows), under a name
    // nobody else holds.
    const fs::path base = fs::temp_directory_path();
    // create_directory returns false when the name is taken, so a collision just draws another
    // name; after 100 failed tries the constructor throws.
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned long long random = 0;
        (void)FillRandomBytes(&random, sizeof random);
        const fs::path candidate =
            base / ("jumelix-test-" + std::to_string(random % 1000000007ULL));
        std::error_code error;
        if (fs::create_directory(candidate, error)) {
            // generic_string uses forward slashes, which file() relies on when it appends "/" and
            // a name.
            path_ = candidate.generic_string();
            openToAll(candidate);
            return;
        }
    }
    throw std::runtime_error("no temporary folder could be made");
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The top folder is opened first: otherwise it could not be listed to reach what lies inside.
    openToAll(path_);
    for (auto it = fs::recursive_directory_iterator(path_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        // A link to a folder is skipped, so the permissions of whatever it points to are left
        // alone.
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            openToAll(it->path());
        }
    }
    // Removal comes last, once every folder found can be listed and written.
    fs::remove_all(path_, ignored);
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes, so a failure during the flush also sets the state checked next.
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    // A file that cannot be opened inserts nothing, leaving the result empty.
    content << in.rdbuf();
    return content.str();
}

bool FileExists(const std::string& path) {
    // symlink_status looks at the link itself, so a dangling link still counts as present.
    return fs::exists(fs::symlink_status(path));
}

TableGrid GridOf(const Rows& rows) {
    TableGrid grid;
    // Starting at 1 gives an empty Rows a grid of one column and no rows.
    size_t columns = 1;
    for (const auto& row : rows) {
        columns = std::max(columns, row.size());
    }
    grid.setColCount(static_cast<int>(columns));
    grid.setRowCount(static_cast<int>(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
        // A row shorter than the widest leaves its last cells as the grid started them.
        for (size_t c = 0; c < rows[r].size(); ++c) {
            grid.setCell(static_cast<int>(c), static_cast<int>(r), rows[r][c]);
        }
    }
    return grid;
}

Rows RowsOf(const TableGrid& grid) {
    Rows rows;
    for (int r = 0; r < grid.rowCount(); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < grid.colCount(); ++c) {
            row.emplace_back(grid.cell(c, r));
        }
        rows.push_back(row);
    }
    return rows;
}

int OnePixelPerByte(std::string_view text) {
    return static_cast<int>(text.size());
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    // directory_iterator throws when the folder cannot be opened.
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Sorted by byte value so the result does not depend on the file system's listing order.
    std::sort(names.begin(), names.end());
    return names;
}

std::string ErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const JumelixError& error) {
        return error.what();
    }
    return "(no error)";
}
