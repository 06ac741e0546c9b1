// SPDX-License-Identifier: GPL-3.0-or-later
// Saving a table where POSIX's own rules are at stake: the former file's mode, a symbolic link,
// a file-size limit that fails a write half-way.
#include "files/TableExport.h"
#include "platform/JumelixError.h"
#include "support/TestFiles.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The former file is longer than the new content, so reading back exactly "new\r\n" shows that no
// old tail survives. The mode is set to 0640 first and compared through st_mode & 07777
// afterwards, so it must have carried over to the replacement. A directory count of 1 shows that
// no temporary file is left beside it.
TEST(TableExport, SavingOverAnExistingFileReplacesItAndKeepsItsMode) {
    TempDir dir;
    const std::string path = dir.file("t.csv");
    WriteBytes(path, "old content that is longer than the new one\r\n");
    ::chmod(path.c_str(), 0640);
    SaveGridAsCsv(GridOf({{"0", "new"}}), path);
    EXPECT_EQ(ReadBytes(path), "new\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(TableExport, SavingThroughASymbolicLinkReplacesItsTargetAndKeepsTheLink) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("real"));
    WriteBytes(dir.file("real/t.csv"), "old\r\n");
    std::filesystem::create_symlink("real/t.csv", dir.file("link.csv"));
    SaveGridAsCsv(GridOf({{"0", "new"}}), dir.file("link.csv"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.csv")));
    EXPECT_EQ(ReadBytes(dir.file("real/t.csv")), "new\r\n");
}

// Returns the text ErrorOf gives for the save, so a test compares one string whether or not the
// save failed.
std::string saveError(const TableGrid& grid, const std::string& path) {
    return ErrorOf([&] { SaveGridAsCsv(grid, path); });
}

// A file-size limit makes the write fail for real, half-way: the table saved before must
// survive whole, and nothing may be left beside it.
TEST(TableExportErrors, AFailedSaveLeavesTheFormerFileWhole) {
    TempDir dir;
    const std::string path = dir.file("t.csv");
    const std::string former = "Nom;Pr\xE9nom\r\nDupont;Jean\r\n";
    WriteBytes(path, former);
    // Column zero plus one cell of 100 bytes for each of 4999 rows makes roughly half a megabyte,
    // far past the 4096-byte limit, so the write fails part-way through.
    Rows rows{{"0", "Nom"}};
    for (int r = 1; r < 5000; ++r) {
        rows.push_back({std::to_string(r), std::string(100, 'x')});
    }
    const TableGrid big = GridOf(rows);
    // The limit is set only in a forked child, so the test process keeps its own file-size limit.
    // The child reports through its exit status, 0 only when the message matched.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limits are both 4096 bytes. With SIGXFSZ ignored, going past the limit
        // makes the write fail with error 27 instead of killing the child.
        struct rlimit limit {
            4096, 4096
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const std::string message = saveError(big, path);
        ::_exit(message == "Erreur E/S 27 : fichier trop grand pour la limite du syst\u00e8me ou "
                           "de la session"
                    ? 0
                    : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // WIFEXITED makes a child that died from a signal count as a failure, not only one that exited
    // with 1.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // These checks run in the parent once the child has exited, on the folder the child failed to
    // save into.
    EXPECT_EQ(ReadBytes(path), former);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

} // namespace
