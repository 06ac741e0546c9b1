// SPDX-License-Identifier: GPL-3.0-or-later
// A UTF-8 table broken in a few places past its header is still read as UTF-8, each broken
// sequence a "?" told in the load's message; one broken too often or in its header is read as
// Windows-1252, and the user is told when most of it was UTF-8. A Windows-1252 table reads as it
// always did. Each file is loaded from disk as the window loads it, and copied straight as the
// command line copies it: the cells, the messages and the copy's bytes are checked.
#include "files/TableExport.h"
#include "load/TableCopy.h"
#include "load/TableLoad.h"
#include "support/RecordingFeedback.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

/// A table written twice: as UTF-8, and as the Windows-1252 CSV that loading it and saving it
/// gives.
struct Twin {
    std::string utf8;
    std::string csv;
    unsigned long long lines = 0;

    void line(const std::string& utf8Line, const std::string& csvLine) {
        utf8 += utf8Line + "\r\n";
        csv += csvLine + "\r\n";
        ++lines;
    }
};

// The header, then rows of three accented letters each: "Zoë;Hélène".
const std::string kHeader = "Nom;Pr\xC3\xA9nom";
const std::string kHeaderCsv = "Nom;Pr\xE9nom"; // Prénom
const std::string kRow = "Zo\xC3\xAB;H\xC3\xA9l\xC3\xA8ne";
const std::string kRowCsv = "Zo\xEB;H\xE9l\xE8ne"; // Zoë;Hélène

/// The header and rows holding at least `letters` accented letters (header included).
Twin accentedRows(unsigned long long letters) {
    Twin twin;
    twin.line(kHeader, kHeaderCsv);
    for (unsigned long long held = 1; held < letters; held += 3) {
        twin.line(kRow, kRowCsv);
    }
    return twin;
}

struct BrokenForm {
    const char* name;
    std::string bytes;
    std::string read; // what reading it as UTF-8 gives: one "?" per byte that starts no letter
};

const std::vector<BrokenForm>& brokenForms() {
    static const std::vector<BrokenForm> forms = {
        {"LeadAlone", "\xC3", "?"},
        {"Overlong", "\xC0\xAF", "??"},
        {"Surrogate", "\xED\xA0\x80", "???"},
        {"BeyondU10FFFF", "\xF4\x90\x80\x80", "????"},
    };
    return forms;
}

std::string cutLastBreak(const std::string& text) {
    return text.substr(0, text.size() - 2);
}

std::string replacedMessage(size_t count, unsigned long long line) {
    return "Fichier lu avec des modifications : " + std::to_string(count) +
           (count == 1 ? " caract\u00e8re remplac\u00e9" : " caract\u00e8res remplac\u00e9s") +
           " (premier : ligne " + std::to_string(line) + ").";
}

std::string mostlyUtf8Message(unsigned long long line) {
    return "Fichier lu en Windows-1252 : il est en grande partie en UTF-8 mais contient des "
           "s\u00e9quences UTF-8 invalides (premi\u00e8re : ligne " +
           std::to_string(line) + ").";
}

struct LoadCase {
    std::string name;
    std::string file;
    std::string csv; // the load saved as CSV
    std::vector<std::string> told;
};

class StringSink final : public ByteSink {
public:
    void write(std::string_view piece) override { bytes.append(piece); }
    std::string bytes;
};

void expectLoadAndCopy(const LoadCase& c) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    const std::string path = folder.file("table.csv");
    WriteBytes(path, c.file);
    TableGrid grid;
    RecordingFeedback loaded;
    LoadTableFromFile(grid, path, loaded, {}, OnePixelPerByte);
    const std::string csv = FormatGridAsCsv(grid);
    EXPECT_TRUE(csv == c.csv)
        << "the cells differ from byte "
        << std::mismatch(csv.begin(), csv.end(), c.csv.begin(), c.csv.end()).first - csv.begin();
    EXPECT_EQ(loaded.messages, c.told);
    RecordingFeedback copied;
    StringSink sink;
    CopyTableFile(path, copied, TextEncoding::Auto, ExportForm::Csv, sink);
    EXPECT_TRUE(sink.bytes == csv) << "the straight copy differs from the load and its save";
    EXPECT_EQ(copied.messages, loaded.messages);
}

/// Texts read as UTF-8, broken sequences and all, or read as Windows-1252 without a word.
std::vector<LoadCase> readCases() {
    std::vector<LoadCase> cases;
    for (const BrokenForm& form : brokenForms()) {
        // Enough letters for this form's "?"s to stay within one in a thousand.
        const unsigned long long letters = 1000 * form.read.size();
        {
            // At the very end of the file, its last line cut short.
            const Twin twin = accentedRows(letters);
            cases.push_back({std::string("AtTheVeryEnd") + form.name,
                             cutLastBreak(twin.utf8) + form.bytes,
                             cutLastBreak(twin.csv) + form.read + "\r\n",
                             {replacedMessage(form.read.size(), twin.lines)}});
        }
        {
            // In the middle, at the end of a field, then in a field of its own.
            Twin twin = accentedRows(letters);
            twin.line("Martin;Luc" + form.bytes, "Martin;Luc" + form.read);
            const unsigned long long brokenLine = twin.lines;
            const Twin rest = accentedRows(letters + 3);
            twin.line(form.bytes + ";x", form.read + ";x");
            cases.push_back({std::string("InTheMiddle") + form.name,
                             twin.utf8 + rest.utf8.substr(kHeader.size() + 2),
                             twin.csv + rest.csv.substr(kHeaderCsv.size() + 2),
                             {replacedMessage(2 * form.read.size(), brokenLine)}});
        }
    }
    {
        // Exactly one in a thousand passes.
        Twin twin = accentedRows(1000);
        twin.line("Martin;\xC3", "Martin;?");
        cases.push_back(
            {"OneInAThousandIsUtf8", twin.utf8, twin.csv, {replacedMessage(1, twin.lines)}});
    }
    {
        // The letters counted before the first broken byte lie in pieces read earlier: the same
        // bar, with plain text between the letters over three pieces of the reader.
        Twin twin;
        twin.line("Nom;Prenom", "Nom;Prenom");
        const std::string plain(700, 'x');
        for (int letter = 0; letter < 1000; ++letter) {
            twin.line(plain + ";\xC3\xA9", plain + ";\xE9");
        }
        twin.line("Martin;\xC3", "Martin;?");
        cases.push_back({"OneInAThousandOverSeveralPieces",
                         twin.utf8,
                         twin.csv,
                         {replacedMessage(1, twin.lines)}});
    }
    {
        // A Windows-1252 table with accents: as it always read, nothing told.
        std::string file = "Nom;Pr\xE9nom;Ville\r\n";
        for (int row = 0; row < 3000; ++row) {
            file += "L\xE9on;H\xE9l\xE8ne;Saint-\xC9tienne\r\nC\x9Cur;\x80;\x92\x85\r\n";
        }
        cases.push_back({"Windows1252WithAccents", file, file, {}});
    }
    {
        // Plain ASCII but one byte: no letter of UTF-8 at all, read as it stands and nothing told.
        std::string file = "Nom;Prenom\r\n";
        for (int row = 0; row < 100; ++row) {
            file += row == 50 ? "Dupont;Ren\xE9\r\n" : "Dupont;Jean\r\n";
        }
        cases.push_back({"AsciiButOneByte", file, file, {}});
    }
    return cases;
}

TEST(BrokenUtf8Load, EachCaseLoadsAndCopiesAsItsTable) {
    for (const LoadCase& c : readCases()) {
        expectLoadAndCopy(c);
    }
}

/// Texts that a few broken sequences too many, or one in the header, make Windows-1252 although
/// most of each is UTF-8: read byte for byte, and the user told where the first one stands.
std::vector<LoadCase> turnedDownCases() {
    std::vector<LoadCase> cases;
    for (const BrokenForm& form : brokenForms()) {
        std::string file = kHeader + form.bytes + "\r\n";
        for (int row = 0; row < 1500; ++row) {
            file += kRow + "\r\n";
        }
        cases.push_back(
            {std::string("InTheFirstLine") + form.name, file, file, {mostlyUtf8Message(1)}});
    }
    {
        // One broken byte every hundred letters: too many, Windows-1252 and told.
        std::string file = kHeader + "\r\n";
        for (int row = 0; row < 2000; ++row) {
            file += kRow + (row % 33 == 20 ? "\xE9" : "") + "\r\n";
        }
        cases.push_back({"OneInAHundredIsTooMany", file, file, {mostlyUtf8Message(22)}});
    }
    {
        // One letter fewer than a thousand for one broken byte.
        Twin twin = accentedRows(1000);
        twin.line("Martin;\xC3", "Martin;?");
        std::string file = "Nom;Prenom\r\n" + twin.utf8.substr(kHeader.size() + 2);
        cases.push_back(
            {"OneInNineHundredNinetyNineIsNot", file, file, {mostlyUtf8Message(twin.lines)}});
    }
    {
        // Two broken bytes for a thousand letters spread over three pieces of the reader.
        std::string file = "Nom;Prenom\r\n";
        const std::string plain(700, 'x');
        for (int letter = 0; letter < 1000; ++letter) {
            file += plain + ";\xC3\xA9\r\n";
        }
        file += "Martin;\xC3\xE9\r\n";
        cases.push_back({"TwoInAThousandOverSeveralPieces", file, file, {mostlyUtf8Message(1002)}});
    }
    {
        // Mostly UTF-8, broken in its header, with text behind a NUL: both told, in one message.
        std::string file = kHeader + "\xC3\r\n";
        for (int row = 0; row < 1500; ++row) {
            file += kRow + "\r\n";
        }
        const std::string kept = file;
        file += std::string("\0reste", 6);
        cases.push_back({"TurnedDownAndCutAtANul",
                         file,
                         kept,
                         {mostlyUtf8Message(1) +
                          " Fichier lu avec des modifications : texte ignor\u00e9 apr\u00e8s un "
                          "caract\u00e8re nul (ligne 1502)."}});
    }
    return cases;
}

TEST(BrokenUtf8Load, TurnedDownTextsAreReadByteForByteAndTold) {
    for (const LoadCase& c : turnedDownCases()) {
        expectLoadAndCopy(c);
    }
}

// A file of several MiB, so read over many pieces, valid UTF-8 but for one byte at its very end.
TEST(BrokenUtf8Load, ALargeFileBrokenAtItsVeryEndStaysUtf8) {
    Twin twin;
    twin.line(kHeader, kHeaderCsv);
    while (twin.utf8.size() < (size_t{6} << 20)) {
        twin.line(kRow, kRowCsv);
    }
    expectLoadAndCopy({"LargeFile",
                       cutLastBreak(twin.utf8) + "\xC3",
                       cutLastBreak(twin.csv) + "?\r\n",
                       {replacedMessage(1, twin.lines)}});
}

} // namespace
