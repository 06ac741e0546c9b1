// SPDX-License-Identifier: GPL-3.0-or-later
// Reading table files on Windows: UTF-8 names reach the system whole, another program's handle
// does not keep a file from being read unless it locks it, the two missing-path messages and the
// folder's are the ones of the other systems, bytes are read without any text-mode translation,
// and a pipe is waited on without hanging a cancel.
#include "files/ByteSource.h"
#include "files/DelimitedReader.h"
#include "files/TextDecoding.h"
#include "load/TableCopy.h"
#include "load/TableLoad.h"
#include "platform/JumelixError.h"
#include "platform/WideText.h"
#include "support/RecordingFeedback.h"
#include "support/TestFiles.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

namespace fs = std::filesystem;

/// A fresh folder in the system's temporary folder, named and reached with backslashes as a
/// Windows program is given paths, removed with everything in it at the end of the test.
class WindowsFolder {
public:
    WindowsFolder() {
        wchar_t temporary[MAX_PATH + 1];
        const DWORD length = ::GetTempPathW(MAX_PATH + 1, temporary);
        if (length == 0 || length > MAX_PATH) {
            throw std::runtime_error("no temporary folder");
        }
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            const std::wstring candidate = std::wstring(temporary, length) + L"jumelix-win-" +
                                           std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                           std::to_wstring(::GetTickCount64() + attempt);
            if (::CreateDirectoryW(candidate.c_str(), nullptr)) {
                path_ = Utf8FromWide(candidate);
                return;
            }
        }
        throw std::runtime_error("cannot make a temporary folder");
    }
    ~WindowsFolder() {
        std::error_code ignored;
        fs::remove_all(fs::path(WideFromUtf8(path_)), ignored);
    }
    WindowsFolder(const WindowsFolder&) = delete;
    WindowsFolder& operator=(const WindowsFolder&) = delete;

    [[nodiscard]] const std::string& path() const { return path_; }
    /// The UTF-8 path of an entry of the folder.
    [[nodiscard]] std::string file(const std::string& name) const { return path_ + "\\" + name; }

private:
    std::string path_;
};

/// Writes a file named in UTF-8 through the wide call, byte for byte.
void writeFile(const std::string& path, const std::string& bytes) {
    const HANDLE handle = ::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("cannot create " + path);
    }
    DWORD written = 0;
    const bool whole =
        ::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size();
    ::CloseHandle(handle);
    if (!whole) {
        throw std::runtime_error("cannot write " + path);
    }
}

/// A handle another program would hold on the file, with the sharing it grants.
class HeldOpen {
public:
    HeldOpen(const std::string& path, DWORD access, DWORD sharing)
        : handle_(::CreateFileW(WideFromUtf8(path).c_str(), access, sharing, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr)) {
        if (handle_ == INVALID_HANDLE_VALUE) {
            throw std::runtime_error("cannot hold " + path);
        }
    }
    ~HeldOpen() { ::CloseHandle(handle_); }
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;
    [[nodiscard]] HANDLE handle() const { return handle_; }

private:
    HANDLE handle_;
};

/// How many entries a folder holds.
size_t entriesIn(const std::string& folder) {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         fs::directory_iterator(fs::path(WideFromUtf8(folder)))) {
        ++count;
    }
    return count;
}

Rows loadFile(const std::string& path) {
    TableGrid grid;
    RecordingFeedback feedback;
    LoadDelimitedFile(grid, path, feedback, OnePixelPerByte);
    return RowsOf(grid);
}

Rows loadBytes(const std::string& bytes) {
    TableGrid grid;
    RecordingFeedback feedback;
    LoadDelimitedBytes(grid, bytes, feedback, OnePixelPerByte);
    return RowsOf(grid);
}

const std::string kTable = "Nom;Pr\xE9nom\r\nDupont;Jean\r\n"; // Prénom
const Rows kTableRows = {{"0", "Nom", "Pr\xE9nom"}, {"1", "Dupont", "Jean"}};

// Lone CR, lone LF, CR LF, a 0x1A inside a field (the end of a file to a text-mode read), a CR
// LF that a text-mode read would shorten to LF: a binary read gives each byte as it stands.
const std::string kEveryBreak = "a;b\r\nc\x1A"
                                "d;e\rf;g\nh;\r\n\r\nlast";

TEST(ReaderWindows, AFileWithANonAsciiNameInANonAsciiFolderLoads) {
    const WindowsFolder folder;
    const std::string inner = folder.file("donn\xC3\xA9"
                                          "es"); // données, in UTF-8
    ASSERT_TRUE(::CreateDirectoryW(WideFromUtf8(inner).c_str(), nullptr));
    const std::string path =
        inner + "\\\xC3\xA9l\xC3\xA8ves \xC3\xA9t\xC3\xA9.csv"; // élèves été.csv
    writeFile(path, kTable);

    EXPECT_EQ(loadFile(path), kTableRows);
    // Through the window's load too, which judges the full path for its marks.
    TableGrid grid;
    RecordingFeedback feedback;
    const auto names = LoadTableFromFile(grid, path, feedback, {}, OnePixelPerByte);
    EXPECT_EQ(RowsOf(grid), kTableRows);
    EXPECT_EQ(names, (std::vector<std::string>{"Nom", "Pr\xE9nom"}));
}

const std::string kInUse = "Le fichier est ouvert dans un autre programme : fermez-le, puis "
                           "recommencez.";

std::string loadError(const std::string& path) {
    TableGrid grid;
    RecordingFeedback feedback;
    return ErrorOf([&] { LoadDelimitedFile(grid, path, feedback, OnePixelPerByte); });
}

// What another program's handle shares decides: sharing reading is enough to be read, even with
// that program writing; a handle that shares nothing is told as a file in use.
TEST(ReaderWindows, AnotherProgramsHandleStopsTheReadOnlyWhenItSharesNothing) {
    struct Case {
        const char* name;
        DWORD access;
        DWORD sharing;
        std::string message; // empty: the table loads
    };
    const std::vector<Case> cases = {
        {"writer sharing reading", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, ""},
        {"reader sharing reading", GENERIC_READ, FILE_SHARE_READ, ""},
        {"writer sharing nothing", GENERIC_READ | GENERIC_WRITE, 0, kInUse},
        {"reader sharing nothing", GENERIC_READ, 0, kInUse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowsFolder folder;
        const std::string path = folder.file("classe.csv");
        writeFile(path, kTable);
        const HeldOpen other(path, c.access, c.sharing);
        if (c.message.empty()) {
            EXPECT_EQ(loadFile(path), kTableRows);
        } else {
            EXPECT_EQ(loadError(path), c.message);
        }
    }
}

// A program that locks the bytes of a file it holds (as a spreadsheet does) makes every read of
// them fail: the user is told the file is in use, not an input-output error number.
TEST(ReaderWindows, ALockOnTheBytesIsToldAsAFileInUse) {
    const WindowsFolder folder;
    const std::string path = folder.file("classe.csv");
    writeFile(path, kTable);
    const HeldOpen other(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    OVERLAPPED whole{};
    ASSERT_TRUE(
        ::LockFileEx(other.handle(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole));
    EXPECT_EQ(loadError(path), kInUse);
}

TEST(ReaderWindows, MissingPathsAndFoldersAreToldAsOnTheOtherSystems) {
    const WindowsFolder folder;
    writeFile(folder.file("plain.csv"), kTable);
    const std::string forward = folder.path() + "/";
    struct Case {
        std::string path;
        std::string message;
    };
    const std::vector<Case> cases = {
        {folder.file("missing.csv"), "Fichier introuvable"},
        {forward + "missing.csv", "Fichier introuvable"},
        {folder.file("no-folder\\table.csv"), "Nom de fichier incorrect"},
        {forward + "no-folder/table.csv", "Nom de fichier incorrect"},
        {folder.file("plain.csv\\table.csv"), "Nom de fichier incorrect"},
        {folder.path(), "Erreur E/S 21 : c'est un dossier"},
        {folder.path() + "\\", "Erreur E/S 21 : c'est un dossier"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(loadError(c.path), c.message) << c.path;
        EXPECT_EQ(ErrorOf([&] { OpenTableFile opened(c.path); }), c.message) << c.path;
    }
}

TEST(ReaderWindows, EveryByteIsReadAsItStands) {
    const WindowsFolder folder;
    const std::string path = folder.file("sauts.csv");
    writeFile(path, kEveryBreak);
    const Rows expected = {{"0", "a", "b"},
                           {"1",
                            "c\x1A"
                            "d",
                            "e"},
                           {"2", "f", "g"},
                           {"3", "h", ""},
                           {"4", "", ""},
                           {"5", "last", ""}};
    EXPECT_EQ(loadBytes(kEveryBreak), expected);
    EXPECT_EQ(loadFile(path), expected);

    // The line-by-line copy reads the file through the same open.
    RecordingFeedback feedback;
    struct Sink final : ByteSink {
        void write(std::string_view piece) override { bytes.append(piece); }
        std::string bytes;
    } fromFile, fromBytes;
    CopyTableFile(path, feedback, TextEncoding::Auto, ExportForm::Csv, fromFile);
    CopyTableBytes(kEveryBreak, feedback, TextEncoding::Auto, ExportForm::Csv, fromBytes);
    EXPECT_EQ(fromFile.bytes, fromBytes.bytes);
    EXPECT_NE(fromFile.bytes.find("c\x1A"
                                  "d;e\r\n"),
              std::string::npos);
}

/// An anonymous pipe, as a program's standard input is when another program writes to it.
class Pipe {
public:
    Pipe() {
        if (!::CreatePipe(&read_, &write_, nullptr, 0)) {
            throw std::runtime_error("no pipe");
        }
    }
    ~Pipe() {
        closeWriter();
        closeReader();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    void write(const std::string& bytes) const {
        DWORD written = 0;
        ::WriteFile(write_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }
    void closeWriter() {
        if (write_ != nullptr) {
            ::CloseHandle(write_);
            write_ = nullptr;
        }
    }
    /// The reading end as a binary descriptor, given away.
    int takeReader() {
        const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(read_), _O_RDONLY | _O_BINARY);
        read_ = nullptr;
        return fd;
    }
    [[nodiscard]] HANDLE reader() const { return read_; }
    void closeReader() {
        if (read_ != nullptr) {
            ::CloseHandle(read_);
            read_ = nullptr;
        }
    }

private:
    HANDLE read_ = nullptr;
    HANDLE write_ = nullptr;
};

/// Sets the process's standard input for the time of a test.
class StandardInputSetTo {
public:
    explicit StandardInputSetTo(HANDLE input) : former_(::GetStdHandle(STD_INPUT_HANDLE)) {
        ::SetStdHandle(STD_INPUT_HANDLE, input);
    }
    ~StandardInputSetTo() { ::SetStdHandle(STD_INPUT_HANDLE, former_); }
    StandardInputSetTo(const StandardInputSetTo&) = delete;
    StandardInputSetTo& operator=(const StandardInputSetTo&) = delete;

private:
    HANDLE former_;
};

// Standard input given by a writer in pieces, with pauses and an empty write between them: read
// whole, in binary, to the writer's end, for a table and for a copy.
TEST(ReaderWindows, StandardInputIsReadWholeInBinary) {
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copy" : "load");
        Pipe pipe;
        const StandardInputSetTo input(pipe.reader());
        std::thread writer([&pipe] {
            const std::string text = kEveryBreak;
            pipe.write(text.substr(0, 6));
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            pipe.write("");
            pipe.write(text.substr(6));
            pipe.closeWriter();
        });
        RecordingFeedback feedback;
        if (copy) {
            struct Sink final : ByteSink {
                void write(std::string_view piece) override { bytes.append(piece); }
                std::string bytes;
            } fromInput, fromBytes;
            CopyTableFile("/dev/stdin", feedback, TextEncoding::Auto, ExportForm::Csv, fromInput);
            CopyTableBytes(kEveryBreak, feedback, TextEncoding::Auto, ExportForm::Csv, fromBytes);
            EXPECT_EQ(fromInput.bytes, fromBytes.bytes);
        } else {
            TableGrid grid;
            LoadDelimitedFile(grid, "/dev/stdin", feedback, OnePixelPerByte);
            EXPECT_EQ(RowsOf(grid), loadBytes(kEveryBreak));
        }
        writer.join();
        // The process's own standard input stays open: only the reader's copy was closed.
        DWORD available = 0;
        EXPECT_TRUE(::PeekNamedPipe(pipe.reader(), nullptr, 0, nullptr, &available, nullptr) ||
                    ::GetLastError() == ERROR_BROKEN_PIPE);
    }
}

// A pipe whose writer says nothing and never goes: the read asks whether to go on while it
// waits, and a cancel ends it.
TEST(ReaderWindows, ACancelEndsTheWaitOnASilentPipe) {
    for (const StreamKeeping keeping : {StreamKeeping::Memory, StreamKeeping::Disk}) {
        Pipe pipe;
        pipe.write("a;b\r\n");
        const UniqueFd reader(pipe.takeReader());
        int asked = 0;
        const auto keepGoing = [&asked] {
            if (++asked == 5) {
                throw JumelixError("annul\u00e9");
            }
        };
        EXPECT_EQ(ErrorOf([&] {
                      StreamByteSource source(reader.get(), keeping, TextEncoding::Auto, keepGoing);
                  }),
                  "annul\u00e9");
        EXPECT_EQ(asked, 5);
    }
}

// A stream kept on disk waits in the temporary folder under no lasting name: its file is there
// while the source lives and gone with it.
TEST(ReaderWindows, AStreamKeptOnDiskLeavesNoFileBehind) {
    const WindowsFolder folder;
    wchar_t former[MAX_PATH + 1] = L"";
    const DWORD formerLength = ::GetEnvironmentVariableW(L"TMP", former, MAX_PATH + 1);
    ASSERT_TRUE(::SetEnvironmentVariableW(L"TMP", WideFromUtf8(folder.path() + "\\").c_str()));
    std::string text;
    while (text.size() < 3 * StreamByteSource::kBlockBytes) {
        text += "Dupont;Jean;" + std::to_string(text.size()) + "\r\n";
    }
    Pipe pipe;
    std::thread writer([&pipe, &text] {
        pipe.write(text);
        pipe.closeWriter();
    });
    {
        const UniqueFd reader(pipe.takeReader());
        StreamByteSource source(reader.get(), StreamKeeping::Disk, TextEncoding::Auto, {});
        writer.join();
        EXPECT_EQ(entriesIn(folder.path()), 1u);
        ASSERT_EQ(source.size(), text.size());
        std::string back(text.size(), '\0');
        size_t got = 0;
        while (got < back.size()) {
            const size_t piece = source.readAt(got, back.data() + got, back.size() - got);
            ASSERT_GT(piece, 0u);
            got += piece;
        }
        EXPECT_EQ(back, text);
    }
    EXPECT_EQ(entriesIn(folder.path()), 0u);
    ::SetEnvironmentVariableW(L"TMP", formerLength > 0 ? former : nullptr);
}

} // namespace
