// SPDX-License-Identifier: GPL-3.0-or-later
// The safe save against what Windows does to a file: a read-only attribute, a program holding
// the file without sharing it, attributes a replacement must keep, a second hard link, a file
// changed meanwhile, a device name and a full disk.
#include "files/SafeSave.h"
#include "platform/JumelixError.h"
#include "platform/WideText.h"
#include "support/TestFiles.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <windows.h>

namespace {

const std::string kFormer = "ancien;contenu\r\nqui;compte\r\n";
const std::string kNew = "Nom;Pr\xE9nom\r\nDupont;Jean\r\n"; // Prénom
const std::string kInUse =
    "Le fichier est ouvert dans un autre programme : fermez-le, puis recommencez.";

SaveContent bytesOf(const std::string& text) {
    return [text](ByteSink& sink) { sink.write(text); };
}

DWORD attributesOf(const std::string& path) {
    return ::GetFileAttributesW(WideFromUtf8(path).c_str());
}

bool setAttributes(const std::string& path, DWORD attributes) {
    return ::SetFileAttributesW(WideFromUtf8(path).c_str(), attributes) != 0;
}

/// A file opened as a spreadsheet opens its workbook: others may read it, nobody may write,
/// rename or delete it while it is open.
class HeldBySpreadsheet {
public:
    explicit HeldBySpreadsheet(const std::string& path)
        : handle_(::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)) {}
    ~HeldBySpreadsheet() { release(); }
    HeldBySpreadsheet(const HeldBySpreadsheet&) = delete;
    HeldBySpreadsheet& operator=(const HeldBySpreadsheet&) = delete;
    [[nodiscard]] bool holds() const { return handle_ != INVALID_HANDLE_VALUE; }
    void release() {
        if (holds()) {
            ::CloseHandle(handle_);
        }
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_;
};

TEST(SafeSaveWindows, AReadOnlyFileIsRefusedAndKeepsItsBytes) {
    TempDir dir;
    const std::string target = dir.file("t.csv");
    WriteBytes(target, kFormer);
    ASSERT_TRUE(setAttributes(target, FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(ErrorOf([&] { SaveSafely(target, bytesOf(kNew)); }),
              "Acc\u00e8s au fichier refus\u00e9");
    EXPECT_EQ(ReadBytes(target), kFormer);
    EXPECT_TRUE(attributesOf(target) & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"t.csv"});
    setAttributes(target, FILE_ATTRIBUTE_NORMAL); // so the folder can go
}

// Held alone, or as the second output of a set whose first output is new: either way no output
// changes, the first one is not created, and no file is left beside them.
TEST(SafeSaveWindows, AFileHeldUnsharedByAnotherProgramKeepsItsBytesAndGetsTheInUseMessage) {
    for (const bool inASet : {false, true}) {
        SCOPED_TRACE(inASet ? "second output of a set" : "alone");
        TempDir dir;
        const std::string target = dir.file("t.csv");
        WriteBytes(target, kFormer);
        HeldBySpreadsheet spreadsheet(target);
        ASSERT_TRUE(spreadsheet.holds());
        std::vector<SaveItem> items;
        if (inASet) {
            items.push_back({dir.file("nouveau.csv"), -1, bytesOf(kNew)});
        }
        items.push_back({target, -1, bytesOf(kNew)});
        SaveSetReport report;
        EXPECT_EQ(ErrorOf([&] { SaveTogether(items, report); }), kInUse);
        EXPECT_EQ(report.failed, items.size() - 1);
        spreadsheet.release();
        EXPECT_EQ(ReadBytes(target), kFormer);
        EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"t.csv"});

        // Once the program lets it go, the same save goes through.
        SaveTogether(items, report);
        EXPECT_EQ(ReadBytes(target), kNew);
    }
}

TEST(SafeSaveWindows, AReplacedFileKeepsItsAttributesAndIsMarkedForBackup) {
    const struct {
        const char* name;
        DWORD before;
    } cases[] = {
        {"hidden", FILE_ATTRIBUTE_HIDDEN},
        {"archive", FILE_ATTRIBUTE_ARCHIVE},
        {"hidden, system, not indexed",
         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED},
        {"none", FILE_ATTRIBUTE_NORMAL},
    };
    constexpr DWORD kKept =
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string target = dir.file("t.csv");
        WriteBytes(target, kFormer);
        ASSERT_TRUE(setAttributes(target, c.before));
        // What the file system kept of them (not every one keeps every bit).
        const DWORD before = attributesOf(target);
        SaveSafely(target, bytesOf(kNew));
        EXPECT_EQ(ReadBytes(target), kNew);
        const DWORD after = attributesOf(target);
        EXPECT_EQ(after & kKept, before & kKept);
        // New bytes are bytes a backup has not seen yet.
        EXPECT_TRUE(after & FILE_ATTRIBUTE_ARCHIVE);
        EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"t.csv"});
    }
}

TEST(SafeSaveWindows, ANewFileGetsTheContentAndIsNotHidden) {
    TempDir dir;
    const std::string target = dir.file("nouveau.csv");
    SaveSafely(target, bytesOf(kNew));
    EXPECT_EQ(ReadBytes(target), kNew);
    EXPECT_FALSE(attributesOf(target) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"nouveau.csv"});
}

TEST(SafeSaveWindows, AFileWithASecondHardLinkStaysOneFileWithTheNewBytes) {
    TempDir dir;
    const std::string target = dir.file("t.csv");
    const std::string link = dir.file("lien.csv");
    WriteBytes(target, kFormer);
    ASSERT_TRUE(
        ::CreateHardLinkW(WideFromUtf8(link).c_str(), WideFromUtf8(target).c_str(), nullptr));
    SaveSafely(target, bytesOf(kNew));
    EXPECT_EQ(ReadBytes(target), kNew);
    EXPECT_EQ(ReadBytes(link), kNew);
    EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"lien.csv", "t.csv"}));
}

// Another program creates the target, or puts another file in its place, while the new content
// is being made: its file is left as it made it, and nothing of the save stays beside it.
TEST(SafeSaveWindows, ATargetChangedMeanwhileIsLeftToTheOtherProgram) {
    for (const bool former : {false, true}) {
        SCOPED_TRACE(former ? "former file replaced" : "new file appeared");
        TempDir dir;
        const std::string target = dir.file("t.csv");
        const std::string other = dir.file("autre.csv");
        if (former) {
            WriteBytes(target, kFormer);
        }
        WriteBytes(other, "autre\r\n");
        const SaveContent meanwhile = [&](ByteSink& sink) {
            sink.write(kNew);
            ASSERT_TRUE(::MoveFileExW(WideFromUtf8(other).c_str(), WideFromUtf8(target).c_str(),
                                      MOVEFILE_REPLACE_EXISTING));
        };
        EXPECT_EQ(ErrorOf([&] { SaveSafely(target, meanwhile); }),
                  "Le fichier a \u00e9t\u00e9 remplac\u00e9 par un autre programme pendant "
                  "l'enregistrement");
        EXPECT_EQ(ReadBytes(target), "autre\r\n");
        EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"t.csv"});
    }
}

// A device name is no file to create beside: the bytes go to the device and the current folder
// stays empty.
TEST(SafeSaveWindows, ADeviceIsWrittenDirectly) {
    TempDir dir;
    const auto formerFolder = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    for (const char* device : {"NUL", "nul", "\\\\.\\NUL"}) {
        SCOPED_TRACE(device);
        EXPECT_EQ(ErrorOf([&] { SaveSafely(device, bytesOf(kNew)); }), "(no error)");
        EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{});
    }
    std::filesystem::current_path(formerFolder);
}

TEST(SafeSaveWindows, AFullDiskGivesItsMessageAndKeepsTheFormerBytes) {
    const char* folder = std::getenv("JUMELIX_SMALL_DISK");
    if (folder == nullptr || *folder == '\0') {
        GTEST_SKIP() << "JUMELIX_SMALL_DISK names no folder on a filesystem smaller than 256 MB";
    }
    const std::string target = std::string(folder) + "/plein.csv";
    WriteBytes(target, kFormer);
    const auto entries = FolderEntries(folder);
    // More than a small filesystem holds. The room is not asked of the system: Wine tells the
    // room of the drive the folder is on, not of the filesystem mounted there.
    const SaveContent moreThanTheRoom = [](ByteSink& sink) {
        const std::string piece(1 << 20, 'x');
        for (int megabytes = 0; megabytes < 256; ++megabytes) {
            sink.write(piece);
        }
    };
    EXPECT_EQ(ErrorOf([&] { SaveSafely(target, moreThanTheRoom); }),
              "Erreur E/S 28 : plus de place sur le disque");
    EXPECT_EQ(ReadBytes(target), kFormer);
    EXPECT_EQ(FolderEntries(folder), entries);
    std::filesystem::remove(target);
}

} // namespace
