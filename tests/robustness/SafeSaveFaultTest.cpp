// SPDX-License-Identifier: GPL-3.0-or-later
// The safe save under real faults: whatever fails (a size limit or a full disk at any offset, a
// read-only folder, the final rename), the former file stays byte for byte and nothing is left
// beside it; a replaced file keeps its mode and owner; a symbolic link stays a link.
#include "RobustnessSupport.h"
#include "files/TableExport.h"
#include "platform/JumelixError.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string kFormer = "Nom;Pr\xE9nom;Classe\r\nDupont;Jean;6A\r\n"; // Prénom

/// About a megabyte once saved.
const TableGrid& megabyteGrid() {
    static const TableGrid grid = SampleGrid(16384, 64);
    return grid;
}

size_t megabyteGridBytes() {
    static const size_t bytes = FormatGridAsCsv(megabyteGrid()).size();
    return bytes;
}

// The file-size limit stops a write at an exact byte: the temporary file fails at that offset.
class FileSizeLimitAt : public testing::TestWithParam<long> {};

TEST_P(FileSizeLimitAt, KeepsTheFormerFileWhole) {
    const size_t offset =
        GetParam() >= 0 ? static_cast<size_t>(GetParam()) : megabyteGridBytes() + GetParam();
    TempDir scratch;
    const std::string target = scratch.file("t.csv");
    WriteBytes(target, kFormer);
    // No SIGXFSZ handling here: the save itself must keep the limit from killing the process.
    const ChildOutcome outcome = RunInChild([&] {
        const rlimit limit{offset, offset};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return SaveError(megabyteGrid(), target);
    });
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.text,
              "Erreur E/S 27 : fichier trop grand pour la limite du syst\u00e8me ou de la session");
    EXPECT_EQ(ReadBytes(target), kFormer);
    EXPECT_EQ(FolderEntries(scratch.path()), std::vector<std::string>{"t.csv"});
}

// -1 is the last byte of the save.
INSTANTIATE_TEST_SUITE_P(Offsets, FileSizeLimitAt, testing::Values(0L, 1L, 4095L, 4096L, -1L));

// A real full disk: a small tmpfs with only this much room left (its blocks are pages).
class FullDiskWithRoom : public testing::TestWithParam<long> {};

TEST_P(FullDiskWithRoom, KeepsTheFormerFileWhole) {
    const size_t room =
        GetParam() >= 0 ? static_cast<size_t>(GetParam()) : (megabyteGridBytes() / 4096) * 4096;
    TempDir scratch;
    SmallFileSystem disk(scratch.file("disk"), 4u << 20);
    if (!disk.mounted()) {
        GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    }
    const std::string target = scratch.file("disk/t.csv");
    WriteBytes(target, kFormer);
    disk.leaveFree(room);
    EXPECT_EQ(SaveError(megabyteGrid(), target), "Erreur E/S 28 : plus de place sur le disque");
    EXPECT_EQ(ReadBytes(target), kFormer);
    EXPECT_EQ(FolderEntries(scratch.file("disk")), (std::vector<std::string>{"filler", "t.csv"}));
}

// No room at all, one page, and room for all but the last page of the save.
INSTANTIATE_TEST_SUITE_P(Room, FullDiskWithRoom, testing::Values(0L, 4096L, -1L));

TEST(ReadOnlyFolder, RefusesTheSaveAndKeepsTheFormerFile) {
    TempDir scratch;
    SmallFileSystem disk(scratch.file("disk"), 1u << 20);
    if (!disk.mounted()) {
        GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    }
    const std::string target = scratch.file("disk/t.csv");
    WriteBytes(target, kFormer);
    ASSERT_TRUE(disk.makeReadOnly());
    EXPECT_EQ(SaveError(megabyteGrid(), target), "Acc\u00e8s au fichier refus\u00e9");
    EXPECT_EQ(SaveError(megabyteGrid(), scratch.file("disk/new.csv")),
              "Acc\u00e8s au fichier refus\u00e9");
    EXPECT_EQ(ReadBytes(target), kFormer);
    EXPECT_EQ(FolderEntries(scratch.file("disk")), std::vector<std::string>{"t.csv"});
}

// Without root the mode bits of the folder are enough (root is tested as another user).
TEST(ReadOnlyFolder, RefusesAnOrdinaryUserAndKeepsEvenAWritableFileWhole) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root ignores the mode bits of a folder";
    }
    TempDir scratch;
    const std::string folder = scratch.file("read-only");
    ::mkdir(folder.c_str(), 0755);
    const std::string target = folder + "/t.csv";
    WriteBytes(target, kFormer);
    ::chmod(target.c_str(), 0644);
    ::chmod(folder.c_str(), 0555);
    EXPECT_EQ(SaveError(megabyteGrid(), target), "Acc\u00e8s au fichier refus\u00e9");
    EXPECT_EQ(ReadBytes(target), kFormer);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"t.csv"});
}

TEST(FailedRename, KeepsTheFormerFileAndRemovesTheTemporaryOne) {
    TempDir scratch;
    const std::string target = scratch.file("t.csv");
    WriteBytes(target, kFormer);
    // A file mounted over the target cannot be replaced: rename answers EBUSY.
    const std::string cover = scratch.file("cover.csv");
    WriteBytes(cover, kFormer);
    if (::mount(cover.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        GTEST_SKIP() << "bind mounts are not allowed here";
    }
    const std::string error = SaveError(megabyteGrid(), target);
    ::umount2(target.c_str(), MNT_DETACH);
    EXPECT_EQ(error, "Erreur E/S 16 : fichier ou p\u00e9riph\u00e9rique occup\u00e9");
    EXPECT_EQ(ReadBytes(target), kFormer);
    EXPECT_EQ(ReadBytes(cover), kFormer);
    EXPECT_EQ(FolderEntries(scratch.path()), (std::vector<std::string>{"cover.csv", "t.csv"}));
}

class ReplacedFileMode : public testing::TestWithParam<mode_t> {};

TEST_P(ReplacedFileMode, IsKeptWithItsOwner) {
    TempDir scratch;
    const std::string target = scratch.file("t.csv");
    WriteBytes(target, kFormer);
    ASSERT_EQ(::chmod(target.c_str(), GetParam()), 0);
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(SaveError(SampleGrid(3, 20), target), "(no error)");
    EXPECT_EQ(ReadBytes(target), FormatGridAsCsv(SampleGrid(3, 20)));
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, GetParam());
    if (asRoot) {
        EXPECT_EQ(info.st_uid, 65534u);
        EXPECT_EQ(info.st_gid, 65534u);
    }
    EXPECT_EQ(FolderEntries(scratch.path()), std::vector<std::string>{"t.csv"});
}

INSTANTIATE_TEST_SUITE_P(Modes, ReplacedFileMode,
                         testing::Values(mode_t{0600}, mode_t{0640}, mode_t{0604}, mode_t{0755}));

struct LinkCase {
    const char* name;
    friend void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.name; }
    std::string linkText; // what the link holds, relative to the scratch folder when not absolute
    bool targetExists;
};

class SaveThroughLink : public testing::TestWithParam<LinkCase> {};

TEST_P(SaveThroughLink, ReplacesTheTargetAndKeepsTheLink) {
    TempDir scratch;
    ::mkdir(scratch.file("real").c_str(), 0755);
    const std::string realFile = scratch.file("real/t.csv");
    if (GetParam().targetExists) {
        WriteBytes(realFile, kFormer);
    }
    const std::string linkText =
        GetParam().linkText == "(absolute)" ? realFile : GetParam().linkText;
    // The chain case goes through a second link inside the folder of the target.
    ::symlink("t.csv", scratch.file("real/hop.csv").c_str());
    ASSERT_EQ(::symlink(linkText.c_str(), scratch.file("link.csv").c_str()), 0);

    ASSERT_EQ(SaveError(SampleGrid(2, 20), scratch.file("link.csv")), "(no error)");
    struct stat info {};
    ASSERT_EQ(::lstat(scratch.file("link.csv").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(ReadBytes(realFile), FormatGridAsCsv(SampleGrid(2, 20)));
    EXPECT_EQ(FolderEntries(scratch.path()), (std::vector<std::string>{"link.csv", "real"}));
    EXPECT_EQ(FolderEntries(scratch.file("real")), (std::vector<std::string>{"hop.csv", "t.csv"}));
}

INSTANTIATE_TEST_SUITE_P(
    Links, SaveThroughLink,
    testing::Values(LinkCase{"Relative", "real/t.csv", true},
                    LinkCase{"Absolute", "(absolute)", true},
                    LinkCase{"ChainOfTwoLinks", "real/hop.csv", true},
                    LinkCase{"DanglingLinkCreatesItsTarget", "real/t.csv", false}),
    [](const testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

TEST(SaveThroughLink, ToAFullDiskKeepsTheTargetWhole) {
    TempDir scratch;
    SmallFileSystem disk(scratch.file("disk"), 2u << 20);
    if (!disk.mounted()) {
        GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    }
    WriteBytes(scratch.file("disk/t.csv"), kFormer);
    ASSERT_EQ(::symlink("disk/t.csv", scratch.file("link.csv").c_str()), 0);
    disk.leaveFree(4096);
    EXPECT_EQ(SaveError(megabyteGrid(), scratch.file("link.csv")),
              "Erreur E/S 28 : plus de place sur le disque");
    EXPECT_EQ(ReadBytes(scratch.file("disk/t.csv")), kFormer);
    EXPECT_EQ(FolderEntries(scratch.file("disk")), (std::vector<std::string>{"filler", "t.csv"}));
    EXPECT_EQ(FolderEntries(scratch.path()), (std::vector<std::string>{"disk", "link.csv"}));
}

} // namespace
