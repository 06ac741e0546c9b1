// SPDX-License-Identifier: GPL-3.0-or-later
// The one way bytes reach a path, on its ordinary paths: a new file and a replaced one get the
// whole content and nothing is left beside them; content that fails half-way, a folder that is
// missing and a set whose one output fails leave every former file as it was. The faults of a
// real disk, of rights and of signals are the robustness tests'.
#include "files/SafeSave.h"
#include "platform/JumelixError.h"
#include "support/TestFiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdexcept>
#include <unistd.h>

namespace {

const std::string kFormer = "ancien;contenu\r\nqui;compte\r\n";

/// Content written in pieces, as a table is saved row by row.
SaveContent pieces(std::vector<std::string> parts) {
    return [parts = std::move(parts)](ByteSink& sink) {
        for (const auto& part : parts) {
            sink.write(part);
        }
    };
}

/// Content that writes a first piece, then fails as a conversion or a source can.
SaveContent failingAfter(std::string first) {
    return [first = std::move(first)](ByteSink& sink) {
        sink.write(first);
        throw JumelixError("Erreur E/S 5");
    };
}

TEST(SafeSave, ANewFileOrAFormerOneGetsTheWholeContentAndNothingBesideIt) {
    const struct {
        const char* name;
        bool former;
        std::vector<std::string> parts;
    } cases[] = {
        {"new file", false, {"Nom;Pr\xE9nom\r\n", "Dupont;Jean\r\n"}},
        {"former file replaced", true, {"Nom\r\n", "Durand\r\n"}},
        {"former file emptied", true, {}},
        {"longer than the former", true, {std::string(100000, 'x'), "\r\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string target = dir.file("t.csv");
        if (c.former) {
            WriteBytes(target, kFormer);
        }
        SaveSafely(target, pieces(c.parts));
        std::string whole;
        for (const auto& part : c.parts) {
            whole += part;
        }
        EXPECT_EQ(ReadBytes(target), whole);
        EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"t.csv"});
    }
}

TEST(SafeSave, ContentThatFailsLeavesTheFormerFileAloneInItsFolder) {
    TempDir dir;
    const std::string target = dir.file("t.csv");
    WriteBytes(target, kFormer);
    EXPECT_EQ(ErrorOf([&] { SaveSafely(target, failingAfter("Nom\r\n")); }), "Erreur E/S 5");
    EXPECT_EQ(ReadBytes(target), kFormer);
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"t.csv"});

    // With no former file, a failed save leaves no file at all.
    const std::string fresh = dir.file("nouveau.csv");
    EXPECT_EQ(ErrorOf([&] { SaveSafely(fresh, failingAfter("Nom\r\n")); }), "Erreur E/S 5");
    EXPECT_FALSE(FileExists(fresh));
}

TEST(SafeSave, APathThatCannotBeMadeIsRefusedWithItsMessage) {
    TempDir dir;
    EXPECT_EQ(ErrorOf([&] { SaveSafely(dir.file("absent/t.csv"), pieces({"a"})); }),
              "Nom de fichier incorrect");
    EXPECT_FALSE(FileExists(dir.file("absent")));
}

TEST(SafeSave, ADescriptorIsWrittenAtItsOffsetOrAppendedAsItWasOpened) {
    TempDir dir;
    const std::string journal = dir.file("journal.csv");
    WriteBytes(journal, kFormer);
    const int appending = ::open(journal.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(appending, 0);
    WriteToDescriptor(appending, pieces({"suite\r\n"}));
    ::close(appending);
    EXPECT_EQ(ReadBytes(journal), kFormer + "suite\r\n");

    const int fresh = ::open(dir.file("sortie.csv").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fresh, 0);
    WriteToDescriptor(fresh, pieces({"a\r\n", "b\r\n"}));
    ::close(fresh);
    EXPECT_EQ(ReadBytes(dir.file("sortie.csv")), "a\r\nb\r\n");

    // A descriptor that is not open is an error, not a silent loss.
    const int closed = ::open(dir.file("x").c_str(), O_WRONLY | O_CREAT, 0644);
    ::close(closed);
    EXPECT_NE(ErrorOf([&] { WriteToDescriptor(closed, pieces({"a"})); }), "(no error)");
}

TEST(SafeSave, ASetIsSavedWholeAndReportsEveryOutputWritten) {
    TempDir dir;
    const std::string first = dir.file("fusion.csv");
    const std::string second = dir.file("reste1.csv");
    WriteBytes(first, kFormer);
    SaveSetReport report;
    SaveTogether({{first, -1, pieces({"m\r\n"})}, {second, -1, pieces({"u\r\n"})}}, report);
    EXPECT_EQ(report.failed, 2u);
    EXPECT_EQ(report.written, (std::vector<bool>{true, true}));
    EXPECT_EQ(ReadBytes(first), "m\r\n");
    EXPECT_EQ(ReadBytes(second), "u\r\n");
    EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"fusion.csv", "reste1.csv"}));
}

// A failure while the new contents are made changes no file of the set, whichever output fails:
// the earlier ones are not put in place before the later ones are whole.
TEST(SafeSave, ASetWhoseOneOutputFailsChangesNoFile) {
    const struct {
        const char* name;
        size_t failing;
        bool missingFolder;
    } cases[] = {
        {"first content fails", 0, false},
        {"last content fails", 2, false},
        {"middle folder missing", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::vector<SaveItem> items;
        for (size_t i = 0; i < 3; ++i) {
            std::string path = dir.file("out" + std::to_string(i) + ".csv");
            WriteBytes(path, kFormer);
            SaveContent content = pieces({"nouveau\r\n"});
            if (i == c.failing) {
                if (c.missingFolder) {
                    path = dir.file("absent/out.csv");
                } else {
                    content = failingAfter("nouv");
                }
            }
            items.push_back({path, -1, content});
        }
        SaveSetReport report;
        EXPECT_NE(ErrorOf([&] { SaveTogether(items, report); }), "(no error)");
        EXPECT_EQ(report.failed, c.failing);
        EXPECT_EQ(report.written, (std::vector<bool>{false, false, false}));
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(ReadBytes(dir.file("out" + std::to_string(i) + ".csv")), kFormer) << i;
        }
        EXPECT_EQ(FolderEntries(dir.path()),
                  (std::vector<std::string>{"out0.csv", "out1.csv", "out2.csv"}));
    }
}

} // namespace
