// SPDX-License-Identifier: GPL-3.0-or-later
// File errors caused by real faults of the system, not by a faked error number: each gives its
// French message, and a message built from an error number names that number.
#include "RobustnessSupport.h"
#include "files/DelimitedReader.h"
#include "files/TableExport.h"
#include "platform/JumelixError.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

const std::string kTable = "Nom;Pr\xE9nom\r\nDupont;Jean\r\n"; // Prénom
// The messages as the error box shows them (UTF-8, final full stop added).
const std::string kAccessRefused = "Acc\u00e8s au fichier refus\u00e9";

struct ReadCase {
    const char* name;
    friend void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }
    std::function<std::string(const TempDir&)> pathFor;
    std::string message;
};

class ReadFault : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadFault, GivesItsMessage) {
    TempDir scratch;
    WriteBytes(scratch.file("table.csv"), kTable);
    const std::string path = GetParam().pathFor(scratch);
    const bool endless = path == "/dev/zero" || path == "/dev/urandom";
    if (!endless) {
        EXPECT_EQ(LoadError(path), GetParam().message);
        return;
    }
    // A device is read while memory allows: in a child under an address-space limit, so that
    // the test does not fill the machine's memory before the limit is met.
    if (UnderAddressSanitizer()) {
        GTEST_SKIP() << "the sanitizer's shadow memory does not fit under an address limit";
    }
    const ChildOutcome outcome = RunInChild([&] {
        const rlimit address{rlim_t{1} << 30, rlim_t{1} << 30};
        ::setrlimit(RLIMIT_AS, &address);
        return LoadError(path);
    });
    ASSERT_TRUE(outcome.exited) << "killed by signal " << outcome.signal;
    EXPECT_EQ(outcome.text, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    RealFaults, ReadFault,
    testing::Values(
        ReadCase{"MissingFile", [](const TempDir& s) { return s.file("absent.csv"); },
                 "Fichier introuvable"},
        ReadCase{"MissingFolder", [](const TempDir& s) { return s.file("absent/table.csv"); },
                 "Nom de fichier incorrect"},
        ReadCase{"FileUsedAsFolder", [](const TempDir& s) { return s.file("table.csv/table.csv"); },
                 "Nom de fichier incorrect"},
        ReadCase{"FolderGivenAsTheFile", [](const TempDir& s) { return s.path(); },
                 "Erreur E/S 21 : c'est un dossier"},
        // The kernel answers EIO when a process reads its own memory at an unmapped address.
        ReadCase{"InputOutputError", [](const TempDir&) { return "/proc/self/mem"; },
                 "Erreur E/S 5 : erreur mat\u00e9rielle de lecture ou d'\u00e9criture"},
        ReadCase{"LinkToItself",
                 [](const TempDir& s) {
                     ::symlink("loop.csv", s.file("loop.csv").c_str());
                     return s.file("loop.csv");
                 },
                 "Erreur E/S 40 : trop de liens symboliques"},
        // A text ends at its first NUL byte: endless zeros hold no line and are not read on.
        ReadCase{"EndlessZeros", [](const TempDir&) { return "/dev/zero"; },
                 "Le fichier ne contient aucune ligne"}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// A named pipe is waited for until its writer comes, however late, and read to its end; the
// wait can be stopped (the window's "Annuler") without anything read.
TEST(NamedPipeInput, WaitsForAWriterThatComesLate) {
    TempDir scratch;
    const std::string fifo = scratch.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    std::thread writer([&] {
        ::usleep(300000);
        WriteBytes(fifo, "Nom;Classe\r\nDupont;6A\r\n");
    });
    TableGrid grid;
    LoadFeedback quiet;
    LoadDelimitedFile(grid, fifo, quiet, TextMeasure());
    writer.join();
    ASSERT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.cell(1, 1), "Dupont");
    EXPECT_EQ(grid.cell(2, 1), "6A");
}

class CancelAfter final : public LoadFeedback {
public:
    explicit CancelAfter(int calls) : left_(calls) {}
    void keepGoing() override {
        if (--left_ <= 0) {
            throw LoadCancelled();
        }
    }

private:
    int left_;
};

TEST(NamedPipeInput, WithoutWriterCanBeCancelled) {
    TempDir scratch;
    const std::string fifo = scratch.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    TableGrid grid;
    CancelAfter cancel(3);
    EXPECT_THROW(LoadDelimitedFile(grid, fifo, cancel, TextMeasure()), LoadCancelled);
}

// A stream whose text has ended (a NUL byte; a code unit 0 in sixteen-bit text) and whose
// first line and following text are seen is not read on: the load ends while the writer still
// holds the pipe open.
struct EndedStreamCase {
    const char* name;
    std::string bytes;
};

class EndedStream : public testing::TestWithParam<EndedStreamCase> {};

TEST_P(EndedStream, IsNotReadPastTheEndOfItsText) {
    TempDir scratch;
    const std::string fifo = scratch.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    std::atomic<bool> writerClosed = false;
    std::atomic<bool> loadEnded = false;
    std::thread writer([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, GetParam().bytes.data(), GetParam().bytes.size()),
                  static_cast<ssize_t>(GetParam().bytes.size()));
        // Held open as an endless device would be; let go after a long while at the latest.
        for (int waited = 0; waited < 200 && !loadEnded; ++waited) {
            ::usleep(50000);
        }
        writerClosed = true;
        ::close(fd);
    });
    TableGrid grid;
    LoadFeedback quiet;
    LoadDelimitedFile(grid, fifo, quiet, TextMeasure());
    loadEnded = true;
    const bool endedFirst = !writerClosed;
    writer.join();
    EXPECT_TRUE(endedFirst) << "the load waited for the end of the stream";
    ASSERT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.cell(1, 1), "x");
    EXPECT_EQ(grid.cell(2, 1), "1");
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EndedStream,
    testing::Values(EndedStreamCase{"EightBit", std::string("Nom;A\r\nx;1\0more", 15)},
                    EndedStreamCase{"Utf16LittleEndian",
                                    std::string("\xFF\xFEN\0o\0m\0;\0A\0\r\0\n\0x\0;\0"
                                                "1\0\0\0m\0",
                                                26)}),
    [](const testing::TestParamInfo<EndedStreamCase>& info) {
        return std::string(info.param.name);
    });

// Endless random bytes end their text at a NUL byte within a few hundred bytes (a table of
// garbage, or no line at all); read as sixteen-bit text (a first byte 0xFF or 0xFE) they stop at
// the memory budget. Whichever, the load ends.
TEST(EndlessRandomBytes, EndTheirLoadWithATableOrAMessage) {
    if (UnderAddressSanitizer()) {
        GTEST_SKIP() << "the sanitizer's shadow memory does not fit under an address limit";
    }
    for (int attempt = 0; attempt < 5; ++attempt) {
        const ChildOutcome outcome = RunInChild([] {
            const rlimit address{rlim_t{1} << 30, rlim_t{1} << 30};
            ::setrlimit(RLIMIT_AS, &address);
            return LoadError("/dev/urandom");
        });
        ASSERT_TRUE(outcome.exited) << "killed by signal " << outcome.signal;
        EXPECT_THAT(outcome.text,
                    testing::AnyOf("(no error)", "Le fichier ne contient aucune ligne",
                                   "Fichier trop volumineux pour la m\u00e9moire disponible"));
    }
}

struct SaveCase {
    const char* name;
    friend void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.name; }
    std::function<std::string(const TempDir&)> pathFor;
    std::string message;
};

class SaveFault : public testing::TestWithParam<SaveCase> {};

TEST_P(SaveFault, GivesItsMessageAndLeavesTheFolderAsItWas) {
    TempDir scratch;
    WriteBytes(scratch.file("table.csv"), kTable);
    const std::string path = GetParam().pathFor(scratch);
    const auto before = FolderEntries(scratch.path());
    EXPECT_EQ(SaveError(SampleGrid(3, 20), path), GetParam().message);
    EXPECT_EQ(FolderEntries(scratch.path()), before);
    EXPECT_EQ(ReadBytes(scratch.file("table.csv")), kTable);
}

INSTANTIATE_TEST_SUITE_P(
    RealFaults, SaveFault,
    testing::Values(SaveCase{"MissingFolder",
                             [](const TempDir& s) { return s.file("absent/t.csv"); },
                             "Nom de fichier incorrect"},
                    SaveCase{"FileUsedAsFolder",
                             [](const TempDir& s) { return s.file("table.csv/t.csv"); },
                             "Nom de fichier incorrect"},
                    SaveCase{"FolderGivenAsTheFile",
                             [](const TempDir& s) {
                                 ::mkdir(s.file("folder").c_str(), 0755);
                                 return s.file("folder");
                             },
                             "Erreur E/S 21 : c'est un dossier"},
                    SaveCase{"LinkToItself",
                             [](const TempDir& s) {
                                 ::symlink("loop.csv", s.file("loop.csv").c_str());
                                 return s.file("loop.csv");
                             },
                             "Erreur E/S 40 : trop de liens symboliques"},
                    // A pipe nobody reads must fail at once (ENXIO) rather than wait for a reader.
                    SaveCase{"PipeWithoutReader",
                             [](const TempDir& s) {
                                 ::mkfifo(s.file("pipe").c_str(), 0644);
                                 return s.file("pipe");
                             },
                             "Erreur E/S 6 : p\u00e9riph\u00e9rique absent ou tube sans lecteur"}),
    [](const testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

/// Lowers the open-file limit so that no further file can be opened.
void useUpFileDescriptors() {
    // The undefined-behaviour sanitizer checks the object of a virtual call (or of a member's
    // use) through a pipe the first time it meets its type: let it meet the error type and the
    // save's own types, in a whole save, while pipes can still be made.
    (void)ErrorOf([] { throw JumelixError("Trop de fichiers ouverts"); });
    {
        const TempDir warmUp;
        (void)SaveError(SampleGrid(2, 2), warmUp.file("t.csv"));
    }
    const int lowestFree = ::dup(0);
    ::close(lowestFree);
    const rlimit limit{static_cast<rlim_t>(lowestFree), static_cast<rlim_t>(lowestFree)};
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

TEST(TooManyOpenFiles, ReadAndSaveAreBothRefusedAndNothingIsLost) {
    TempDir scratch;
    WriteBytes(scratch.file("table.csv"), kTable);
    const ChildOutcome read = RunInChild([&] {
        useUpFileDescriptors();
        return LoadError(scratch.file("table.csv"));
    });
    ASSERT_TRUE(read.exited);
    EXPECT_EQ(read.text, "Trop de fichiers ouverts");

    const ChildOutcome save = RunInChild([&] {
        useUpFileDescriptors();
        return SaveError(SampleGrid(2, 20), scratch.file("table.csv"));
    });
    ASSERT_TRUE(save.exited);
    EXPECT_EQ(save.text, "Trop de fichiers ouverts");
    EXPECT_EQ(ReadBytes(scratch.file("table.csv")), kTable);
    EXPECT_EQ(FolderEntries(scratch.path()), std::vector<std::string>{"table.csv"});
}

/// What the command line prints when a file cannot be read or written: the file, then the cause.
std::string namingTheFile(const std::string& path) {
    return "jumelix-cli: " + path + " : " + kAccessRefused + ".\n";
}

// Root ignores mode bits, so these run the command line as the unprivileged user 65534.
class AccessRefused : public testing::Test {
protected:
    void SetUp() override {
        if (!CanRunAsNobody()) {
            GTEST_SKIP() << "needs root and setpriv to act as an unprivileged user";
        }
        source_ = scratch_.file("source.csv");
        WriteBytes(source_, kTable);
        ::chmod(source_.c_str(), 0644);
    }
    /// jumelix-cli show SOURCE -o TARGET as user 65534: the message it prints, or "".
    ProgramOutcome showAsNobody(const std::string& input, const std::string& output) {
        std::vector<std::string> command = {JUMELIX_CLI_PATH, "show", input};
        if (!output.empty()) {
            command.insert(command.end(), {"-o", output});
        }
        return RunProgram(AsNobody(command));
    }
    TempDir scratch_;
    std::string source_;
};

TEST_F(AccessRefused, ReadingAFileWithoutTheRight) {
    const std::string secret = scratch_.file("secret.csv");
    WriteBytes(secret, kTable);
    ::chmod(secret.c_str(), 0600);
    const ProgramOutcome outcome = showAsNobody(secret, "");
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.standardError, namingTheFile(secret));
}

TEST_F(AccessRefused, SavingANewFileInAFolderWithoutTheRight) {
    ::mkdir(scratch_.file("closed").c_str(), 0755);
    const ProgramOutcome outcome = showAsNobody(source_, scratch_.file("closed/new.csv"));
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.standardError, namingTheFile(scratch_.file("closed/new.csv")));
    EXPECT_TRUE(FolderEntries(scratch_.file("closed")).empty());
}

TEST_F(AccessRefused, SavingOverAReadOnlyFileKeepsItWhole) {
    ::mkdir(scratch_.file("open").c_str(), 0777);
    const std::string target = scratch_.file("open/kept.csv");
    WriteBytes(target, "ancien contenu\r\n");
    ::chmod(target.c_str(), 0644);
    const ProgramOutcome outcome = showAsNobody(source_, target);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.standardError, namingTheFile(target));
    EXPECT_EQ(ReadBytes(target), "ancien contenu\r\n");
    EXPECT_EQ(FolderEntries(scratch_.file("open")), std::vector<std::string>{"kept.csv"});
}

// A folder without the right to write takes no new file, so the table cannot be replaced
// safely there; writing it in place would lose it if the write failed half-way.
TEST_F(AccessRefused, SavingInAReadOnlyFolderKeepsEvenAWritableFileWhole) {
    ::mkdir(scratch_.file("read-only").c_str(), 0755);
    const std::string target = scratch_.file("read-only/kept.csv");
    WriteBytes(target, "ancien contenu\r\n");
    ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
    ::chmod(target.c_str(), 0644);
    for (const bool sizeLimited : {false, true}) {
        SCOPED_TRACE(sizeLimited ? "with a file-size limit" : "without a limit");
        const ProgramOutcome outcome =
            RunProgram(AsNobody({JUMELIX_CLI_PATH, "show", source_, "-o", target}), [&] {
                if (sizeLimited) {
                    ::signal(SIGXFSZ, SIG_IGN);
                    const rlimit limit{8, 8};
                    ::setrlimit(RLIMIT_FSIZE, &limit);
                }
            });
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.standardError, namingTheFile(target));
        EXPECT_EQ(ReadBytes(target), "ancien contenu\r\n");
        EXPECT_EQ(FolderEntries(scratch_.file("read-only")), std::vector<std::string>{"kept.csv"});
    }
}

// In a shared folder (sticky bit) the folder owner's world-writable file may be written but not
// replaced: it is written in place after a backup copy, and stays the owner's.
TEST_F(AccessRefused, AFileTheFolderRefusesToReplaceIsWrittenInPlace) {
    const std::string shared = scratch_.file("shared");
    ::mkdir(shared.c_str(), 0755);
    ::chmod(shared.c_str(), 01777);
    const std::string target = shared + "/kept.csv";
    WriteBytes(target, "ancien contenu\r\n");
    ::chmod(target.c_str(), 0666);
    const ProgramOutcome outcome = showAsNobody(source_, target);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.standardError;
    EXPECT_EQ(ReadBytes(target), ReadBytes(source_));
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(info.st_mode & 07777, 0666u);
    EXPECT_EQ(FolderEntries(shared), std::vector<std::string>{"kept.csv"});
}

} // namespace
