// SPDX-License-Identifier: GPL-3.0-or-later
// The safe save keeps a file what it was and never writes where it should not: rights, access
// lists and attributes kept; hard links kept one file; a new file made as a plain creation makes
// it; shared sticky folders guarded as the kernel guards them; the process's own descriptors
// written as opened; signals and files changed meanwhile leave the old bytes or the new ones.
#include "RobustnessSupport.h"
#include "files/SafeSave.h"
#include "files/TableExport.h"
#include "platform/JumelixError.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

namespace {

const std::string kFormer = "Nom;Pr\xE9nom;Classe\r\nDupont;Jean;6A\r\n"; // Prénom
const std::string kAccessRefused = "Acc\u00e8s au fichier refus\u00e9";
const std::string kChangedMeanwhile =
    "Le fichier a \u00e9t\u00e9 remplac\u00e9 par un autre programme pendant l'enregistrement";
constexpr uid_t kFolderOwner = 12345; // a third user, owner of the shared folders below
constexpr uid_t kNobody = 65534;

const TableGrid& smallGrid() {
    static const TableGrid grid = SampleGrid(3, 20);
    return grid;
}

/// About a megabyte once saved.
const TableGrid& megabyteGrid() {
    static const TableGrid grid = SampleGrid(16384, 64);
    return grid;
}

struct FileState {
    ino_t inode;
    mode_t mode;
    uid_t owner;
    gid_t group;
    nlink_t links;
};

FileState stateOf(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        throw std::runtime_error("cannot stat " + path);
    }
    return {info.st_ino, static_cast<mode_t>(info.st_mode & 07777), info.st_uid, info.st_gid,
            info.st_nlink};
}

/// Every extended attribute of a file, access lists included, by name.
std::map<std::string, std::string> attributesOf(const std::string& path) {
    std::map<std::string, std::string> attributes;
    char names[4096];
    const ssize_t size = ::llistxattr(path.c_str(), names, sizeof names);
    for (ssize_t at = 0; at < size;) {
        const std::string name(names + at);
        char value[4096];
        const ssize_t length = ::lgetxattr(path.c_str(), name.c_str(), value, sizeof value);
        attributes[name] = std::string(value, length > 0 ? static_cast<size_t>(length) : 0);
        at += static_cast<ssize_t>(name.size()) + 1;
    }
    return attributes;
}

/// An access list in the kernel's extended-attribute form: {tag, permissions, id} in order.
struct AclEntry {
    uint16_t tag;
    uint16_t permissions;
    uint32_t id;
};
constexpr uint16_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20;
constexpr uint32_t kNoId = 0xFFFFFFFF;

std::string aclBytes(const std::vector<AclEntry>& entries) {
    std::string bytes;
    const auto put = [&](const void* data, size_t size) {
        bytes.append(static_cast<const char*>(data), size);
    };
    const uint32_t version = 2;
    put(&version, 4);
    for (const auto& entry : entries) {
        put(&entry.tag, 2);
        put(&entry.permissions, 2);
        put(&entry.id, 4);
    }
    return bytes;
}

const std::string kReadForNobody = aclBytes({{kUserObj, 6, kNoId},
                                             {kUser, 4, kNobody},
                                             {kGroupObj, 4, kNoId},
                                             {kMask, 4, kNoId},
                                             {kOther, 0, kNoId}});
const std::string kDefaultForNobody = aclBytes({{kUserObj, 7, kNoId},
                                                {kUser, 6, kNobody},
                                                {kGroupObj, 5, kNoId},
                                                {kMask, 7, kNoId},
                                                {kOther, 0, kNoId}});

bool setAttribute(const std::string& path, const std::string& name, const std::string& value) {
    return ::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) == 0;
}

// ---- Rights, access lists, attributes --------------------------------------------------------

struct RightsCase {
    const char* name;
    friend void PrintTo(const RightsCase& c, std::ostream* out) { *out << c.name; }
    mode_t mode;
    bool accessList;        // the file has its own access list
    bool attribute;         // the file has a user attribute
    bool folderDefaultList; // its folder hands a default access list to new files
};

class ReplacedFileRights : public testing::TestWithParam<RightsCase> {};

TEST_P(ReplacedFileRights, AreTheFormerFilesExactly) {
    TempDir scratch;
    const std::string folder = scratch.file("folder");
    ::mkdir(folder.c_str(), 0755);
    const std::string target = folder + "/t.csv";
    WriteBytes(target, kFormer);
    ASSERT_EQ(::chmod(target.c_str(), GetParam().mode), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(target.c_str(), kNobody, kNobody), 0);
    }
    if (GetParam().accessList && !setAttribute(target, "system.posix_acl_access", kReadForNobody)) {
        GTEST_SKIP() << "this file system keeps no access lists";
    }
    if (GetParam().attribute && !setAttribute(target, "user.origine", "export ENT")) {
        GTEST_SKIP() << "this file system keeps no user attributes";
    }
    if (GetParam().folderDefaultList &&
        !setAttribute(folder, "system.posix_acl_default", kDefaultForNobody)) {
        GTEST_SKIP() << "this file system keeps no access lists";
    }
    const FileState before = stateOf(target);
    const auto attributesBefore = attributesOf(target);

    ASSERT_EQ(SaveError(smallGrid(), target), "(no error)");
    const FileState after = stateOf(target);
    EXPECT_EQ(ReadBytes(target), FormatGridAsCsv(smallGrid()));
    EXPECT_EQ(after.mode, before.mode);
    EXPECT_EQ(after.owner, before.owner);
    EXPECT_EQ(after.group, before.group);
    EXPECT_EQ(attributesOf(target), attributesBefore);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"t.csv"});
}

INSTANTIATE_TEST_SUITE_P(
    Rights, ReplacedFileRights,
    testing::Values(RightsCase{"AccessListAndAttribute", 0640, true, true, false},
                    RightsCase{"SetGroupIdBitAndAttribute", 02750, false, true, false},
                    RightsCase{"NoListInAFolderWithADefaultList", 0600, false, false, true},
                    RightsCase{"OwnListInAFolderWithADefaultList", 0640, true, false, true}),
    [](const testing::TestParamInfo<RightsCase>& info) { return std::string(info.param.name); });

struct NewFileCase {
    const char* name;
    friend void PrintTo(const NewFileCase& c, std::ostream* out) { *out << c.name; }
    mode_t umask;
    bool folderDefaultList;
};

class NewFileRights : public testing::TestWithParam<NewFileCase> {};

// Whatever decides (the umask or the folder's default list), a saved new file gets what a
// plain creation with mode 0666 gets in the same folder.
TEST_P(NewFileRights, AreThoseOfAPlainCreation) {
    TempDir scratch;
    const std::string folder = scratch.file("folder");
    ::mkdir(folder.c_str(), 0755);
    if (GetParam().folderDefaultList &&
        !setAttribute(folder, "system.posix_acl_default", kDefaultForNobody)) {
        GTEST_SKIP() << "this file system keeps no access lists";
    }
    const mode_t former = ::umask(GetParam().umask);
    const int plain = ::open((folder + "/plain.csv").c_str(), O_WRONLY | O_CREAT, 0666);
    const std::string error = SaveError(smallGrid(), folder + "/saved.csv");
    ::umask(former);
    ASSERT_GE(plain, 0);
    ::close(plain);
    ASSERT_EQ(error, "(no error)");
    EXPECT_EQ(stateOf(folder + "/saved.csv").mode, stateOf(folder + "/plain.csv").mode);
    EXPECT_EQ(attributesOf(folder + "/saved.csv"), attributesOf(folder + "/plain.csv"));
    EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{"plain.csv", "saved.csv"}));
}

INSTANTIATE_TEST_SUITE_P(Creation, NewFileRights,
                         testing::Values(NewFileCase{"UsualUmask", 022, false},
                                         NewFileCase{"PrivateUmask", 077, false},
                                         NewFileCase{"FolderDefaultList", 077, true}),
                         [](const testing::TestParamInfo<NewFileCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- Hard links: written in place after a backup copy -----------------------------------------

TEST(HardLinkedFile, StaysOneFileWithTheNewBytes) {
    TempDir scratch;
    const std::string target = scratch.file("t.csv");
    WriteBytes(target, kFormer);
    ASSERT_EQ(::link(target.c_str(), scratch.file("twin.csv").c_str()), 0);
    const FileState before = stateOf(target);
    ASSERT_EQ(SaveError(smallGrid(), target), "(no error)");
    EXPECT_EQ(stateOf(target).inode, before.inode);
    EXPECT_EQ(stateOf(target).links, 2u);
    EXPECT_EQ(ReadBytes(scratch.file("twin.csv")), FormatGridAsCsv(smallGrid()));
    EXPECT_EQ(FolderEntries(scratch.path()), (std::vector<std::string>{"t.csv", "twin.csv"}));
}

TEST(HardLinkedFile, OnAFullDiskGetsItsFormerBytesBack) {
    TempDir scratch;
    SmallFileSystem disk(scratch.file("disk"), 4u << 20);
    if (!disk.mounted()) {
        GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    }
    const std::string target = scratch.file("disk/t.csv");
    std::string former;
    while (former.size() < 64 * 1024) {
        former += kFormer;
    }
    WriteBytes(target, former);
    ASSERT_EQ(::link(target.c_str(), scratch.file("disk/twin.csv").c_str()), 0);
    // Room for the backup copy and as much again: far from the megabyte of the new table.
    disk.leaveFree(3 * 64 * 1024);
    EXPECT_EQ(SaveError(megabyteGrid(), target), "Erreur E/S 28 : plus de place sur le disque");
    EXPECT_EQ(ReadBytes(scratch.file("disk/twin.csv")), former);
    EXPECT_EQ(FolderEntries(scratch.file("disk")),
              (std::vector<std::string>{"filler", "t.csv", "twin.csv"}));
}

// A file written in place whose new bytes cannot all be written (here the file-size limit,
// set once the new content is made, falls in the middle of the copy into the file) gets its
// former bytes back from the backup copy, which then goes.
TEST(HardLinkedFile, WhoseNewBytesCannotAllBeWrittenGetsItsFormerBytesBack) {
    TempDir scratch;
    const std::string target = scratch.file("t.csv");
    WriteBytes(target, kFormer);
    ASSERT_EQ(::link(target.c_str(), scratch.file("twin.csv").c_str()), 0);
    const ChildOutcome outcome = RunInChild([&] {
        return ErrorOf([&] {
            SaveSafely(target, [](ByteSink& sink) {
                WriteGridAsCsv(megabyteGrid(), sink);
                // Room for the former bytes (and their backup), not for the new ones.
                const rlimit limit{kFormer.size() + 1, kFormer.size() + 1};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            });
        });
    });
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.text,
              "Erreur E/S 27 : fichier trop grand pour la limite du syst\u00e8me ou de la session");
    EXPECT_EQ(ReadBytes(target), kFormer);
    EXPECT_EQ(ReadBytes(scratch.file("twin.csv")), kFormer);
    EXPECT_EQ(FolderEntries(scratch.path()), (std::vector<std::string>{"t.csv", "twin.csv"}));
}

// ---- Shared sticky folders ----------------------------------------------------------------------

struct SharedCase {
    const char* name;
    friend void PrintTo(const SharedCase& c, std::ostream* out) { *out << c.name; }
    enum class Planted { Link, File, Pipe } planted;
    uid_t owner; // of what is planted at the name
    bool refused;
};

class SharedStickyFolder : public testing::TestWithParam<SharedCase> {};

// Root is bound by the rules too: a link or a file another user left in /tmp is not written.
TEST_P(SharedStickyFolder, RefusesWhatTheKernelRulesRefuse) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "planting another user's files needs root";
    }
    TempDir scratch;
    const std::string shared = scratch.file("shared");
    ::mkdir(shared.c_str(), 0755);
    ASSERT_EQ(::chown(shared.c_str(), kFolderOwner, kFolderOwner), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::string victim = scratch.file("victim.csv");
    WriteBytes(victim, kFormer);
    const std::string name = shared + "/out.csv";
    switch (GetParam().planted) {
    case SharedCase::Planted::Link:
        ASSERT_EQ(::symlink(victim.c_str(), name.c_str()), 0);
        break;
    case SharedCase::Planted::File:
        WriteBytes(name, kFormer);
        ::chmod(name.c_str(), 0666);
        break;
    case SharedCase::Planted::Pipe:
        ASSERT_EQ(::mkfifo(name.c_str(), 0666), 0);
        break;
    }
    ASSERT_EQ(::lchown(name.c_str(), GetParam().owner, GetParam().owner), 0);

    const std::string error = SaveError(smallGrid(), name);
    const std::string written = GetParam().planted == SharedCase::Planted::Link ? victim : name;
    if (GetParam().refused) {
        EXPECT_EQ(error, kAccessRefused);
        EXPECT_EQ(ReadBytes(victim), kFormer);
    } else {
        EXPECT_EQ(error, "(no error)");
        EXPECT_EQ(ReadBytes(written), FormatGridAsCsv(smallGrid()));
        EXPECT_EQ(stateOf(written).owner,
                  GetParam().planted == SharedCase::Planted::Link ? 0u : GetParam().owner);
    }
    EXPECT_EQ(FolderEntries(shared), std::vector<std::string>{"out.csv"});
    EXPECT_EQ(FolderEntries(scratch.path()), (std::vector<std::string>{"shared", "victim.csv"}));
}

INSTANTIATE_TEST_SUITE_P(
    Planted, SharedStickyFolder,
    testing::Values(
        SharedCase{"LinkOfAnotherUser", SharedCase::Planted::Link, kNobody, true},
        SharedCase{"LinkOfTheFolderOwner", SharedCase::Planted::Link, kFolderOwner, false},
        SharedCase{"OwnLink", SharedCase::Planted::Link, 0, false},
        SharedCase{"FileOfAnotherUser", SharedCase::Planted::File, kNobody, true},
        SharedCase{"FileOfTheFolderOwner", SharedCase::Planted::File, kFolderOwner, false},
        SharedCase{"PipeOfAnotherUser", SharedCase::Planted::Pipe, kNobody, true}),
    [](const testing::TestParamInfo<SharedCase>& info) { return std::string(info.param.name); });

// The same rules for an ordinary user, and the owner that user cannot give back.
class AsOrdinaryUser : public testing::Test {
protected:
    void SetUp() override {
        if (!CanRunAsNobody()) {
            GTEST_SKIP() << "needs root and setpriv to act as an unprivileged user";
        }
        source_ = scratch_.file("source.csv");
        WriteBytes(source_, kFormer + "Martin;Luc;5B\r\n");
    }
    ProgramOutcome saveAsNobody(const std::string& target) {
        return RunProgram(AsNobody({JUMELIX_CLI_PATH, "show", source_, "-o", target}));
    }
    TempDir scratch_;
    std::string source_;
};

TEST_F(AsOrdinaryUser, ALinkPlantedByAnotherUserIsRefused) {
    const std::string shared = scratch_.file("shared");
    ::mkdir(shared.c_str(), 0755);
    ASSERT_EQ(::chown(shared.c_str(), kFolderOwner, kFolderOwner), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    // The user's own file in the user's own folder: writable in every other respect.
    const std::string home = scratch_.file("home");
    ::mkdir(home.c_str(), 0755);
    ASSERT_EQ(::chown(home.c_str(), kNobody, kNobody), 0);
    const std::string own = home + "/own.csv";
    WriteBytes(own, kFormer);
    ASSERT_EQ(::chown(own.c_str(), kNobody, kNobody), 0);
    const std::string link = shared + "/out.csv";
    ASSERT_EQ(::symlink(own.c_str(), link.c_str()), 0); // planted by root
    const ProgramOutcome outcome = saveAsNobody(link);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.standardError, "jumelix-cli: " + link + " : " + kAccessRefused + ".\n");
    EXPECT_EQ(ReadBytes(own), kFormer);
    EXPECT_EQ(FolderEntries(shared), std::vector<std::string>{"out.csv"});
}

// A file of root's, writable by all, in the user's own folder: replacing it would hand it to
// the user, so it is written in place and stays root's.
TEST_F(AsOrdinaryUser, AFileOfAnotherOwnerKeepsItsOwner) {
    const std::string folder = scratch_.file("mine");
    ::mkdir(folder.c_str(), 0755);
    ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
    const std::string target = folder + "/t.csv";
    WriteBytes(target, kFormer);
    ::chmod(target.c_str(), 0666);
    const FileState before = stateOf(target);
    const ProgramOutcome outcome = saveAsNobody(target);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.standardError;
    EXPECT_EQ(ReadBytes(target), ReadBytes(source_));
    EXPECT_EQ(stateOf(target).owner, 0u);
    EXPECT_EQ(stateOf(target).inode, before.inode);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"t.csv"});
}

// ---- Files changed by another program during the save ---------------------------------------

struct MeanwhileCase {
    const char* name;
    friend void PrintTo(const MeanwhileCase& c, std::ostream* out) { *out << c.name; }
    bool targetExists;
};

class TargetChangedMeanwhile : public testing::TestWithParam<MeanwhileCase> {};

TEST_P(TargetChangedMeanwhile, IsLeftToTheOtherProgram) {
    TempDir scratch;
    const std::string target = scratch.file("t.csv");
    if (GetParam().targetExists) {
        WriteBytes(target, kFormer);
    }
    const std::string theirs = "autre programme\r\n";
    const std::string error = ErrorOf([&] {
        SaveSafely(target, [&](ByteSink& sink) {
            sink.write("Nom;Classe\r\n");
            // Another program puts its own file at the name while the table is written.
            WriteBytes(scratch.file("theirs.tmp"), theirs);
            ::rename(scratch.file("theirs.tmp").c_str(), target.c_str());
            sink.write("Dupont;6A\r\n");
        });
    });
    EXPECT_EQ(error, kChangedMeanwhile);
    EXPECT_EQ(ReadBytes(target), theirs);
    EXPECT_EQ(FolderEntries(scratch.path()), std::vector<std::string>{"t.csv"});
}

INSTANTIATE_TEST_SUITE_P(Targets, TargetChangedMeanwhile,
                         testing::Values(MeanwhileCase{"Existing", true},
                                         MeanwhileCase{"New", false}),
                         [](const testing::TestParamInfo<MeanwhileCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- Targets that are no regular file -------------------------------------------------------

struct DescriptorCase {
    const char* name;
    friend void PrintTo(const DescriptorCase& c, std::ostream* out) { *out << c.name; }
    const char* path; // names standard output
    bool append;      // how standard output was opened
};

class OwnDescriptor : public testing::TestWithParam<DescriptorCase> {};

// "-o /dev/stdout >> journal": the journal keeps its lines and gets the table after them;
// "> journal": the table is written where the descriptor stands. Never replaced.
TEST_P(OwnDescriptor, IsWrittenAsItWasOpened) {
    TempDir scratch;
    const std::string journal = scratch.file("journal.log");
    WriteBytes(journal, "ligne 1\n");
    const FileState before = stateOf(journal);
    const ChildOutcome outcome = RunInChild([&] {
        const int fd = ::open(journal.c_str(), O_WRONLY | (GetParam().append ? O_APPEND : O_TRUNC));
        ::dup2(fd, STDOUT_FILENO);
        ::close(fd);
        return SaveError(smallGrid(), GetParam().path);
    });
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.text, "(no error)");
    EXPECT_EQ(ReadBytes(journal),
              (GetParam().append ? "ligne 1\n" : "") + FormatGridAsCsv(smallGrid()));
    EXPECT_EQ(stateOf(journal).inode, before.inode);
    EXPECT_EQ(FolderEntries(scratch.path()), std::vector<std::string>{"journal.log"});
}

INSTANTIATE_TEST_SUITE_P(
    Paths, OwnDescriptor,
    testing::Values(DescriptorCase{"DevStdoutAppending", "/dev/stdout", true},
                    DescriptorCase{"ProcSelfFdAppending", "/proc/self/fd/1", true},
                    DescriptorCase{"DevFdAppending", "/dev/fd/1", true},
                    DescriptorCase{"DevStdoutTruncated", "/dev/stdout", false}),
    [](const testing::TestParamInfo<DescriptorCase>& info) {
        return std::string(info.param.name);
    });

TEST(NamedPipe, WithAReaderGetsTheWholeTableAndStaysAPipe) {
    TempDir scratch;
    const std::string pipe = scratch.file("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    std::string received;
    std::thread reader([&] { received = ReadBytes(pipe); });
    // The save fails at once while nobody reads: try until the reader has opened its end.
    std::string error;
    for (int attempt = 0; attempt < 500; ++attempt) {
        error = SaveError(megabyteGrid(), pipe);
        if (error != "Erreur E/S 6 : p\u00e9riph\u00e9rique absent ou tube sans lecteur") {
            break;
        }
        ::usleep(10000);
    }
    reader.join();
    EXPECT_EQ(error, "(no error)");
    EXPECT_EQ(received, FormatGridAsCsv(megabyteGrid()));
    struct stat info {};
    ASSERT_EQ(::lstat(pipe.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// ---- Signals ------------------------------------------------------------------------------------

struct SignalCase {
    const char* name;
    friend void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }
    int signal;
    bool secondLink; // written in place after its new content is made beside it
};

class SignalDuringSave : public testing::TestWithParam<SignalCase> {};

TEST_P(SignalDuringSave, LeavesTheOldBytesOrTheNewOnesAndNoOtherFile) {
    TempDir scratch;
    const std::string target = scratch.file("t.csv");
    WriteBytes(target, kFormer);
    std::vector<std::string> entries = {"t.csv"};
    if (GetParam().secondLink) {
        ASSERT_EQ(::link(target.c_str(), scratch.file("twin.csv").c_str()), 0);
        entries.push_back("twin.csv");
    }
    const ChildOutcome outcome = RunInChild([&] {
        SaveSafely(target, [&](ByteSink& sink) {
            WriteGridAsCsv(megabyteGrid(), sink);
            ::kill(::getpid(), GetParam().signal);
            WriteGridAsCsv(smallGrid(), sink);
        });
        return std::string("survived the signal");
    });
    EXPECT_FALSE(outcome.exited) << outcome.text;
    EXPECT_EQ(outcome.signal, GetParam().signal);
    // Even a file written in place is not touched before its whole new content is made.
    EXPECT_EQ(ReadBytes(target), kFormer);
    EXPECT_EQ(FolderEntries(scratch.path()), entries);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalDuringSave,
    testing::Values(SignalCase{"Interrupt", SIGINT, false}, SignalCase{"Terminate", SIGTERM, false},
                    SignalCase{"HangUp", SIGHUP, false},
                    SignalCase{"TerminateBeforeWritingInPlace", SIGTERM, true}),
    [](const testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

// ---- Long paths -----------------------------------------------------------------------------

// A target whose path is just under the system's limit: the temporary name must not push it
// over, whether the file is new or replaced.
TEST(LongestPath, IsSavedNewAndReplaced) {
    TempDir scratch;
    // Folders of 250 bytes, the last one cut so that the names below are 40 to 47 bytes long.
    const size_t folderLength = PATH_MAX - 8 - 1 - 40;
    std::string folder = scratch.path();
    while (folder.size() < folderLength) {
        const size_t remaining = folderLength - folder.size();
        size_t step = std::min<size_t>(250, remaining - 1);
        if (remaining - 1 - step == 1) {
            --step; // leave room for one more "/x"
        }
        folder += "/" + std::string(step, 'd');
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0) << folder.size();
    }
    std::vector<std::string> names;
    for (size_t length = PATH_MAX - 8; length < PATH_MAX; ++length) {
        names.push_back(std::string(length - folder.size() - 1, 'n'));
        const std::string path = folder + "/" + names.back();
        ASSERT_EQ(path.size(), length);
        SCOPED_TRACE(length);
        EXPECT_EQ(SaveError(smallGrid(), path), "(no error)");
        EXPECT_EQ(SaveError(SampleGrid(5, 30), path), "(no error)");
        EXPECT_EQ(ReadBytes(path), FormatGridAsCsv(SampleGrid(5, 30)));
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(FolderEntries(folder), names);
}

} // namespace
