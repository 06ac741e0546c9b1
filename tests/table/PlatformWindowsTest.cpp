// SPDX-License-Identifier: GPL-3.0-or-later
// The platform floor on Windows, where the C runtime's inode number is always 0: one file is
// known under every spelling of its name and two files are never taken for one; the memory
// figures are the machine's; an aligned block is aligned, writable and given back whole.
#include "platform/FileIdentity.h"
#include "platform/LargePages.h"
#include "platform/MemoryRoom.h"
#include "platform/SystemError.h"
#include "platform/WideText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

namespace {

namespace fs = std::filesystem;

// Converts a path's native wide spelling to the UTF-8 strings the platform functions take, so
// every path a test hands out goes through the same wide-to-UTF-8 route.
std::string utf8Of(const fs::path& path) {
    return Utf8FromWide(path.native());
}

/// A fresh folder under the user's temporary folder, in Windows spelling ("C:\...\Temp\..."),
/// removed with its files at the end.
class PlatformWindows : public ::testing::Test {
protected:
    // Sets up the folder for one test, named from the test's name and this process's id so two
    // tests or two concurrent runs never share a folder.
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::temp_directory_path() / (std::string("jumelix-") + test->name() + "-" +
                                               std::to_string(::GetCurrentProcessId()));
        // Clears what a crashed earlier run with the same name and id left behind, so each test
        // starts from an empty folder.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    // Removes the folder without ever throwing, since every call takes an error_code.
    void TearDown() override {
        std::error_code ignored;
        // Attributes are reset to normal before removal because one test marks a file read-only,
        // which would otherwise block its deletion.
        for (const auto& entry : fs::recursive_directory_iterator(folder_, ignored)) {
            ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        fs::remove_all(folder_, ignored);
    }
    // The folder in UTF-8, in the same backslash spelling that make returns.
    [[nodiscard]] std::string folder() const { return utf8Of(folder_); }
    /// Makes a file holding `bytes`; returns its path in Windows spelling.
    [[nodiscard]] std::string make(const std::string& name, const std::string& bytes) const {
        // The UTF-8 name is widened first, so names such as the accented one in
        // APathAndADescriptorOfOneFile reach the disk with their real letters.
        const fs::path path = folder_ / fs::path(WideFromUtf8(name));
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return utf8Of(path);
    }

private:
    fs::path folder_;
};

// For example "C:\a\b.csv" becomes "C:/a/b.csv".
std::string withSlashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Folds ASCII letters only; bytes of multi-byte UTF-8 sequences fall outside 'a'..'z', so accented
// names stay valid UTF-8.
std::string upperCased(std::string path) {
    for (char& c : path) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return path;
}

TEST_F(PlatformWindows, OneFileUnderEverySpellingOfItsName) {
    const std::string table = make("Table.csv", "Nom;Classe\r\n");
    const std::string dir = folder();
    // Each spelling must name the table; "sub" never exists, so "sub\..\" resolves only if ".." is
    // folded before lookup.
    const struct {
        const char* name;
        std::string other;
    } spellings[] = {
        {"the same path", table},
        {"other letter case", upperCased(table)},
        {"a .\\ inside", dir + "\\.\\Table.csv"},
        {"a sub\\..\\ inside", dir + "\\sub\\..\\tABLE.csv"},
        {"forward slashes", withSlashes(table)},
        {"slashes of both kinds", withSlashes(dir) + "\\table.CSV"},
    };
    for (const auto& s : spellings) {
        EXPECT_TRUE(SameFile(table, s.other)) << s.name << ": " << s.other;
    }
}

// Every file has inode 0 in the C runtime's stat: compared so, any two files were one, and a
// command refused every output as "the table it reads".
TEST_F(PlatformWindows, TwoFilesAreNeverOne) {
    const std::string first = make("a.csv", "Nom\r\n");
    // Equal bytes and equal sizes, so only a real file identity can tell the two apart.
    const std::string second = make("b.csv", "Nom\r\n"); // the same bytes
    const std::string missing = folder() + "\\absent.csv";
    // Two pairs repeat the same text ("two missing files", "NUL" twice), so equal spellings alone
    // must not make SameFile true.
    const struct {
        const char* name;
        std::string one, other;
    } pairs[] = {
        {"two files of equal content", first, second}, {"a file and its folder", first, folder()},
        {"a file and a missing one", first, missing},  {"two missing files", missing, missing},
        {"the null device twice", "NUL", "NUL"},
    };
    for (const auto& p : pairs) {
        EXPECT_FALSE(SameFile(p.one, p.other)) << p.name;
    }
}

TEST_F(PlatformWindows, APathAndADescriptorOfOneFile) {
    // An accented name checks the UTF-8 to wide conversion on both the path side and the
    // descriptor side.
    const std::string first = make("\xc3\xa9l\xc3\xa8ves.csv", "Nom\r\n"); // élèves.csv
    const std::string second = make("b.csv", "Nom\r\n");
    const int fd = ::_wopen(WideFromUtf8(first).c_str(), _O_RDONLY | _O_BINARY);
    ASSERT_GE(fd, 0);
    // The path is upper-cased, so the descriptor must match whatever the letter case.
    EXPECT_TRUE(SameFile(upperCased(first), fd));
    EXPECT_FALSE(SameFile(second, fd));
    // One error slot serves both calls; it is only meaningful when a status is empty.
    int error = 0;
    const auto byPath = StatusOfPath(first, error);
    const auto byDescriptor = StatusOfDescriptor(fd, error);
    ::_close(fd);
    ASSERT_TRUE(byPath && byDescriptor);
    EXPECT_EQ(byPath->identity, byDescriptor->identity);
    // A nonzero file number shows the identity does not come from the C runtime's inode, which is
    // always 0 here.
    EXPECT_NE(byPath->identity.file, 0u);
}

TEST_F(PlatformWindows, WhatAPathLeadsTo) {
    const std::string file = make("a.csv", "Nom\r\n");
    const struct {
        const char* name;
        std::string path;
        std::optional<FileKind> kind;
        int error;
    } cases[] = {
        {"a file", file, FileKind::Regular, 0},
        {"a folder", folder(), FileKind::Folder, 0},
        {"the null device", "NUL", FileKind::CharacterDevice, 0},
        {"nothing there", folder() + "\\absent.csv", std::nullopt, ENOENT},
        {"in a missing folder", folder() + "\\absent\\a.csv", std::nullopt, ENOENT},
    };
    for (const auto& c : cases) {
        int error = 0;
        const auto status = StatusOfPath(c.path, error);
        ASSERT_EQ(status.has_value(), c.kind.has_value()) << c.name;
        if (status) {
            EXPECT_EQ(status->kind, *c.kind) << c.name;
        } else {
            // The error is checked only when no status came back; a missing parent folder must
            // still give ENOENT.
            EXPECT_EQ(error, c.error) << c.name;
        }
    }
}

// Roots keep their separator ("C:\", "\"), a drive-relative name gets "C:.", and a UNC share root
// "\\serveur\partage" stays whole.
TEST(PlatformWindowsPaths, FolderAndNameOfAPath) {
    const struct {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {
        {"C:\\a\\b.csv", "C:\\a", "b.csv"},
        {"C:/a/b.csv", "C:/a", "b.csv"},
        {"C:\\b.csv", "C:\\", "b.csv"},
        {"C:b.csv", "C:.", "b.csv"},
        {"b.csv", ".", "b.csv"},
        {"a\\b.csv", "a", "b.csv"},
        {"\\b.csv", "\\", "b.csv"},
        {"\\\\serveur\\partage\\b.csv", "\\\\serveur\\partage", "b.csv"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FolderOfPath(c.path), c.folder) << c.path;
        EXPECT_EQ(NameInFolder(c.path), c.name) << c.path;
    }
}

TEST(PlatformWindowsPaths, NamesComparedWhateverTheirLetterCase) {
    // "Élève.CSV" and "élève.csv"
    EXPECT_EQ(NameAsCompared("\xc3\x89l\xc3\xa8ve.CSV"), NameAsCompared("\xc3\xa9l\xc3\xa8ve.csv"));
    // Case is folded but accents are kept, so "élève" and "eleve" remain different names.
    EXPECT_NE(NameAsCompared("\xc3\xa9l\xc3\xa8ve.csv"), NameAsCompared("eleve.csv"));
    EXPECT_NE(NameAsCompared("a.csv"), NameAsCompared("b.csv"));
}

TEST_F(PlatformWindows, AFolderIsAskedWhetherItTakesAFile) {
    // The probe file must succeed and then be gone, leaving the folder empty.
    EXPECT_EQ(NewFileErrorIn(folder()), 0);
    EXPECT_TRUE(fs::is_empty(fs::path(WideFromUtf8(folder())))) << "the probe was left behind";
    EXPECT_EQ(NewFileErrorIn(folder() + "\\absent"), ENOENT);
}

TEST_F(PlatformWindows, WriteAccessOfAnExistingFile) {
    const std::string free = make("libre.csv", "Nom\r\n");
    const std::string readOnly = make("lecture.csv", "Nom\r\n");
    ASSERT_TRUE(::SetFileAttributesW(WideFromUtf8(readOnly).c_str(), FILE_ATTRIBUTE_READONLY));
    const std::string held = make("tenu.csv", "Nom\r\n");
    // Held open as a spreadsheet holds it: nobody else may write.
    const HANDLE holder = ::CreateFileW(WideFromUtf8(held).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_EQ(WriteAccessError(free), 0);
    EXPECT_EQ(WriteAccessError(readOnly), EACCES);
    EXPECT_EQ(WriteAccessError(held), kFileInUse);
    ::CloseHandle(holder);
    // Once the holder is closed, the same file is writable again.
    EXPECT_EQ(WriteAccessError(held), 0);
}

TEST(PlatformWindowsMemory, TheMachinesFiguresArePlausible) {
    MEMORYSTATUSEX machine{};
    machine.dwLength = sizeof machine;
    ASSERT_TRUE(::GlobalMemoryStatusEx(&machine));
    const MemoryRoom room = CurrentMemoryRoom();
    ASSERT_TRUE(room.machineAvailable.has_value());
    // 1ULL << 20 is 1 MiB, a floor any working machine exceeds.
    EXPECT_GT(*room.machineAvailable, 1ULL << 20);
    EXPECT_LE(*room.machineAvailable, machine.ullTotalPhys);
    ASSERT_TRUE(room.addressSpaceRoom.has_value());
    EXPECT_GT(*room.addressSpaceRoom, 1ULL << 20);
    // The address-space room cannot exceed ullTotalPageFile, the machine's commit limit.
    EXPECT_LE(*room.addressSpaceRoom, machine.ullTotalPageFile);
}

TEST(PlatformWindowsMemory, AlignedBlocksAreAlignedWritableAndGivenBackWhole) {
    // 2 << 20 is 2,097,152 bytes, used both as the block size and as its alignment.
    constexpr size_t kBytes = size_t{2} << 20;
    std::vector<char*> blocks;
    for (int i = 0; i < 4; ++i) {
        auto* block = static_cast<char*>(MapAlignedBlock(kBytes, kBytes));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % kBytes, 0u);
        // A fresh block reads zero at its first and last byte.
        EXPECT_EQ(block[0], 0);
        EXPECT_EQ(block[kBytes - 1], 0);
        std::memset(block, 'A' + i, kBytes);
        blocks.push_back(block);
    }
    // All four blocks are filled before any is checked, so an overlap would show another block's
    // letter at one end.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(blocks[i][0], 'A' + i);
        EXPECT_EQ(blocks[i][kBytes - 1], 'A' + i) << "blocks overlap";
    }
    for (char* block : blocks) {
        // Records the reservation's base, which can lie below the block when more was reserved to
        // reach the alignment.
        MEMORY_BASIC_INFORMATION before{};
        ASSERT_NE(::VirtualQuery(block, &before, sizeof before), 0u);
        UnmapBlock(block, kBytes);
        // The whole reservation is free again, not only the block's pages.
        MEMORY_BASIC_INFORMATION after{};
        // Queried at the reservation base, so any remnant left around the block would show as not
        // free.
        ASSERT_NE(::VirtualQuery(before.AllocationBase, &after, sizeof after), 0u);
        EXPECT_EQ(after.State, static_cast<DWORD>(MEM_FREE));
        ASSERT_NE(::VirtualQuery(block, &after, sizeof after), 0u);
        EXPECT_EQ(after.State, static_cast<DWORD>(MEM_FREE));
    }
}

} // namespace
