// SPDX-License-Identifier: GPL-3.0-or-later
// A table file copied straight to an export gives the bytes, the messages and the failures of a
// load followed by a save of the grid, whatever the text: separators, ragged lines, every kind of
// line end, over-long lines, NULs, UTF-8 and UTF-16.
#include "load/TableCopy.h"
#include "files/DelimitedReader.h"
#include "files/TableExport.h"
#include "load/TableLoad.h"
#include "platform/JumelixError.h"
#include "support/RecordingFeedback.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

class StringSink final : public ByteSink {
public:
    void write(std::string_view piece) override { bytes.append(piece); }
    std::string bytes;
};

/// Takes `allowed` pieces, then fails as a full disk does.
class FailingSink final : public ByteSink {
public:
    explicit FailingSink(int allowed) : allowed_(allowed) {}
    void write(std::string_view piece) override {
        if (allowed_-- <= 0) {
            throw JumelixError("Erreur E/S 28");
        }
        bytes.append(piece);
    }
    std::string bytes;

private:
    int allowed_;
};

struct Outcome {
    std::string error;
    std::vector<std::string> told;
    std::string csv;
    std::string clipboard;
};

Outcome loadThenExport(std::string_view bytes, TextEncoding encoding) {
    Outcome outcome;
    RecordingFeedback messages;
    TableGrid grid;
    try {
        LoadDelimitedBytes(grid, bytes, messages, OnePixelPerByte, encoding);
        outcome.csv = FormatGridAsCsv(grid);
        outcome.clipboard = FormatGridForClipboard(grid);
    } catch (const JumelixError& error) {
        outcome.error = error.what();
    }
    outcome.told = messages.messages;
    return outcome;
}

Outcome copyStraight(std::string_view bytes, TextEncoding encoding) {
    Outcome outcome;
    for (const ExportForm form : {ExportForm::Csv, ExportForm::ClipboardText}) {
        RecordingFeedback messages;
        StringSink sink;
        try {
            CopyTableBytes(bytes, messages, encoding, form, sink);
        } catch (const JumelixError& error) {
            outcome.error = error.what();
        }
        EXPECT_FALSE(messages.barShown()) << "the progress bar stays up";
        (form == ExportForm::Csv ? outcome.csv : outcome.clipboard) = sink.bytes;
        outcome.told = messages.messages;
    }
    if (!outcome.error.empty()) {
        outcome.csv.clear();
        outcome.clipboard.clear();
    }
    return outcome;
}

/// A text built from the pieces that make the reader's choices: the four separators, every line
/// end, empty and ragged lines, accents, NULs and lines past the 4,096-byte cut.
std::string randomText(std::mt19937& random) {
    static const std::vector<std::string> pieces = {
        "a",  "Dupont", "\xE9", "\x92", " ",        ";",  ",",     ":",       "\t",
        ";;", "\r\n",   "\n",   "\r",   "\r\n\r\n", "\0", "x;y;z", "\x80\x9C"};
    std::string text;
    const int count = std::uniform_int_distribution<int>(0, 60)(random);
    for (int i = 0; i < count; ++i) {
        const auto pick = std::uniform_int_distribution<size_t>(0, pieces.size() + 1)(random);
        if (pick == pieces.size()) {
            text.append("\0", 1);
        } else if (pick == pieces.size() + 1) {
            // Now and then a line longer than the cut, with separators inside.
            if (std::uniform_int_distribution<int>(0, 6)(random) == 0) {
                for (int k = 0; k < 900; ++k) {
                    text += "abcd;";
                }
            }
        } else {
            text += pieces[pick];
        }
    }
    return text;
}

/// The same text as UTF-8 (each byte taken as Latin-1), with or without its signature.
std::string asUtf8(std::string_view latin1, bool signature) {
    std::string out = signature ? "\xEF\xBB\xBF" : "";
    for (const char c : latin1) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    out += "\xE2\x80\x99"; // a curly apostrophe, outside Latin-1
    return out;
}

/// The same text as UTF-16 of either byte order, with its signature.
std::string asUtf16(std::string_view latin1, bool littleEndian) {
    std::string out = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (const char c : latin1) {
        const char units[2] = {c, '\0'};
        out += littleEndian ? units[0] : units[1];
        out += littleEndian ? units[1] : units[0];
    }
    return out;
}

void expectSameOutcome(std::string_view bytes, TextEncoding encoding) {
    const Outcome loaded = loadThenExport(bytes, encoding);
    const Outcome copied = copyStraight(bytes, encoding);
    EXPECT_EQ(copied.error, loaded.error);
    EXPECT_EQ(copied.told, loaded.told);
    EXPECT_EQ(copied.csv, loaded.csv);
    EXPECT_EQ(copied.clipboard, loaded.clipboard);
}

} // namespace

TEST(TableCopy, GivesWhatALoadThenASaveGiveForRandomTexts) {
    std::mt19937 random(20261217);
    for (int round = 0; round < 4500; ++round) {
        const std::string text = randomText(random);
        SCOPED_TRACE(testing::Message() << "round " << round);
        switch (round % 9) {
        case 0:
        case 1:
            expectSameOutcome(text, TextEncoding::Auto);
            break;
        case 2:
            expectSameOutcome(asUtf8(text, round % 12 == 2), TextEncoding::Auto);
            break;
        case 3:
            expectSameOutcome(asUtf16(text, true), TextEncoding::Auto);
            break;
        case 4:
            expectSameOutcome(asUtf16(text, false), TextEncoding::Auto);
            break;
        case 5:
            expectSameOutcome(asUtf8(text, false), TextEncoding::Windows1252);
            break;
        case 6:
            // Forced readings of bytes that are not what they are said to be: broken UTF-8,
            // UTF-16 of odd length.
            expectSameOutcome(text, TextEncoding::Utf8);
            break;
        case 7:
            expectSameOutcome(text, TextEncoding::Utf16Le);
            break;
        default:
            expectSameOutcome(text, TextEncoding::Utf16Be);
            break;
        }
        if (HasFailure()) {
            break;
        }
    }
}

TEST(TableCopy, RaggedUtf8TablesOfManyLinesKeepTheirWidestLine) {
    // Lines of a few to a few hundred bytes, with their separators spread over many sixteen-byte
    // blocks, the widest line anywhere: mostly plain text with an accent at each line's start,
    // or accents and typographic signs all along.
    std::mt19937 random(17122026);
    const std::vector<std::string> plainWords = {"a", "Dupont", "6A", "", "Jean-Pierre", "x"};
    const std::vector<std::string> mixedWords = {
        "a",  "Dupont", "\xC3\xA9l\xC3\xA8ve", "C\xC5\x93ur", "\xE2\x80\x99",
        "6A", "",       "Jean-Pierre"};
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const auto& words = round % 2 == 0 ? plainWords : mixedWords;
        std::string text = "Nom;Pr\xC3\xA9nom;Classe\r\n";
        const int lines = std::uniform_int_distribution<int>(1, 400)(random);
        for (int line = 0; line < lines; ++line) {
            text += "\xC3\x89";
            const int fields = std::uniform_int_distribution<int>(1, 60)(random);
            for (int field = 0; field < fields; ++field) {
                if (field > 0) {
                    text += ';';
                }
                text += words[std::uniform_int_distribution<size_t>(0, words.size() - 1)(random)];
            }
            text += round % 4 < 2 ? "\r\n" : "\n";
        }
        expectSameOutcome(text, TextEncoding::Auto);
        if (HasFailure()) {
            break;
        }
    }
}

TEST(TableCopy, GivesWhatALoadThenASaveGiveForTheEdgeShapes) {
    const std::vector<std::string> texts = {
        "",                                     // no line at all: the load's own failure
        "Nom Prenom\r\nDupont Jean\r\n",        // no separator: one column
        "Nom;Prenom\r\n\r\n",                   // a header and an empty line
        "a,b\nc;d,e,f\n",                       // a ";" inside a field of a comma table
        "a;b\r\nonly\r\nx;y;z;\r\n",            // ragged lines, a trailing separator
        "Nom;Pr\xE9nom\r\nA;B\0\0\0",           // a NUL after the text
        "Nom;Pr\xE9nom\r\nA;B\0garbage\r\nC;D", // a NUL with text after it
        "\xEF\xBB\xBF"
        "Nom;Pr\xC3\xA9nom\r\nC\xC5\x93ur;\xC5\x81ukasz\r\n",         // UTF-8 replaced
        "a;b\r\n" + std::string(5000, 'x') + ";y\r\nc;d\r\n",         // a line cut
        std::string(300000, ';') + "\r\n" + std::string(300000, 'a'), // past a chunk
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text.substr(0, 40));
        expectSameOutcome(text, TextEncoding::Auto);
    }
}

TEST(TableCopy, AFileOnDiskGivesTheBytesOfItsLoadAndSave) {
    TempDir folder;
    const std::string path = folder.file("t.csv");
    WriteBytes(path, "Nom;Pr\xE9nom;Classe\r\nDupont;;6A\nb;a\rc\r\n");
    TableGrid grid;
    RecordingFeedback loadMessages;
    LoadTableFromFile(grid, path, loadMessages, {}, OnePixelPerByte);
    for (const ExportForm form : {ExportForm::Csv, ExportForm::ClipboardText}) {
        RecordingFeedback messages;
        StringSink sink;
        CopyTableFile(path, messages, TextEncoding::Auto, form, sink);
        EXPECT_EQ(sink.bytes,
                  form == ExportForm::Csv ? FormatGridAsCsv(grid) : FormatGridForClipboard(grid));
    }
    EXPECT_EQ(ReadBytes(path), "Nom;Pr\xE9nom;Classe\r\nDupont;;6A\nb;a\rc\r\n");
}

TEST(TableCopy, AMissingFileFailsAsALoadDoes) {
    TempDir folder;
    const std::string path = folder.file("absent.csv");
    TableGrid grid;
    LoadFeedback quiet;
    std::string loadError;
    try {
        LoadDelimitedFile(grid, path, quiet, OnePixelPerByte);
    } catch (const JumelixError& error) {
        loadError = error.what();
    }
    StringSink sink;
    try {
        CopyTableFile(path, quiet, TextEncoding::Auto, ExportForm::Csv, sink);
        ADD_FAILURE() << "a missing file was copied";
    } catch (const JumelixError& error) {
        EXPECT_EQ(error.what(), loadError);
    }
    EXPECT_FALSE(loadError.empty());
    EXPECT_EQ(sink.bytes, "");
}

// The file a caller opened is the one read, even once its name is gone: the load and the copy
// read the open descriptor instead of opening the path again.
TEST(TableCopy, AnOpenFileIsReadEvenAfterItsNameIsGone) {
    TempDir folder;
    const std::string path = folder.file("t.csv");
    const std::string text = "Nom;Pr\xE9nom\r\nDupont;Jean\r\n";
    WriteBytes(path, text);
    OpenTableFile forCopy(path);
    OpenTableFile forLoad(path);
    ASSERT_EQ(::unlink(path.c_str()), 0);
    LoadFeedback quiet;
    StringSink sink;
    CopyTableFile(std::move(forCopy), quiet, TextEncoding::Auto, ExportForm::Csv, sink);
    EXPECT_EQ(sink.bytes, text);
    TableGrid grid;
    LoadDelimitedFile(grid, std::move(forLoad), quiet, OnePixelPerByte);
    EXPECT_EQ(RowsOf(grid), (Rows{{"0", "Nom", "Pr\xE9nom"}, {"1", "Dupont", "Jean"}}));
}

TEST(TableCopy, ASinkThatFailsEndsTheCopyWithItsOwnFailure) {
    // Three megabytes of rows: the copy hands them over a megabyte at a time.
    std::string text = "Nom;Prenom\r\n";
    while (text.size() < (size_t{3} << 20)) {
        text += "Dupont;Jean-Pierre\r\n";
    }
    FailingSink sink(1);
    RecordingFeedback messages;
    try {
        CopyTableBytes(text, messages, TextEncoding::Auto, ExportForm::Csv, sink);
        ADD_FAILURE() << "the failure of the sink was lost";
    } catch (const JumelixError& error) {
        EXPECT_STREQ(error.what(), "Erreur E/S 28");
    }
    // Only the piece taken before the failure, and whole lines of it.
    EXPECT_GT(sink.bytes.size(), size_t{1} << 19);
    EXPECT_LE(sink.bytes.size(), size_t{1} << 20);
    EXPECT_EQ(text.substr(0, sink.bytes.size()), sink.bytes);
    EXPECT_TRUE(sink.bytes.ends_with("\r\n"));
    EXPECT_FALSE(messages.barShown());
}
