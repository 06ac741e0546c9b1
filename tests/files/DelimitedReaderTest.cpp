// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/DelimitedReader.h"
#include "platform/JumelixError.h"
#include "support/RecordingFeedback.h"
#include "support/TestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <random>

namespace {

// One table-driven read: the raw bytes given to LoadDelimitedBytes, the grid RowsOf must return
// afterwards, and the exact feedback messages. In each expected row the first string is the row's
// index, counted from "0", and the fields follow it.
struct ReadCase {
    // The instantiation lambdas turn this into the generated test name, so it must be a valid
    // identifier and unique within each suite.
    const char* name;
    std::string bytes;
    Rows rows;                         // the extent after the read
    std::vector<std::string> messages; // what the user was told, in order
};

// Expected message whenever the first line holds none of the recognised separators; the grid then
// shows only column 0, the row numbers.
const std::string kNoSeparator = "table csv  ?  , il faut :  ou ;";

// Identity helper that turns a u"" literal into a std::u16string before it reaches sixteenBit.
std::u16string utf16(std::u16string text) {
    return text;
}

std::string sixteenBit(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

/// UTF-16 code units without a signature, in either byte order.
std::string utf16Units(const std::u16string& text, bool bigEndian) {
    std::string bytes;
    for (const char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        // With bigEndian, é (0x00E9) is written 00 E9; otherwise it is written E9 00.
        bytes.push_back(bigEndian ? high : low);
        bytes.push_back(bigEndian ? low : high);
    }
    return bytes;
}

// Expected summary for replaced characters. count is the already worded and pluralised count, and
// line is the 1-based line of the first replacement: (kOneReplaced, 2) describes one change on the
// second line.
std::string replacedMessage(const std::string& count, int line) {
    return "Fichier lu avec des modifications : " + count + " (premier : ligne " +
           std::to_string(line) + ").";
}
// Singular wording, used by the cases that change exactly one character.
const std::string kOneReplaced = "1 caract\u00e8re remplac\u00e9";

// Fixture shared by both instantiations below. In the Encodings suite, a character outside
// Windows-1252 becomes a plain Latin letter (Ł to L, a Cyrillic name to Ivan) or '?', and every
// such change is counted in one message that names the first line. A letter followed by a
// combining accent becomes the accented byte without being counted. UTF-8 that breaks after the
// first line, or uses an overlong form, makes the whole file read as 8-bit.
class ReadCases : public testing::TestWithParam<ReadCase> {};

// Reads with the encoding found from the bytes and with OnePixelPerByte measuring. Comparing the
// whole message list also proves that a clean read tells the user nothing.
TEST_P(ReadCases, GivesTheTableOfItsLines) {
    const ReadCase& c = GetParam();
    TableGrid grid;
    RecordingFeedback feedback;
    LoadDelimitedBytes(grid, c.bytes, feedback, OnePixelPerByte);
    EXPECT_EQ(RowsOf(grid), c.rows);
    EXPECT_EQ(feedback.messages, c.messages);
}

// The separator comes from the first line only, and semicolon is chosen ahead of comma, colon and
// tab. The first line ends at CR, LF or byte 1A, and a final line break adds no row. A NUL ends
// the text and is reported, except when only NULs follow it. In UTF-16, U+201A keeps its 82 byte
// even though its low byte is 1A.
INSTANTIATE_TEST_SUITE_P(
    DelimitedReader, ReadCases,
    testing::Values(
        ReadCase{"HeaderAndOneRow",
                 "Nom;Pr\xE9nom;Classe\r\nDupont;Jean;6A",
                 {{"0", "Nom", "Pr\xE9nom", "Classe"}, {"1", "Dupont", "Jean", "6A"}},
                 {}},
        ReadCase{"EmptyMiddleField", "a;;c", {{"0", "a", "", "c"}}, {}},
        ReadCase{"TrailingSeparatorOpensAnEmptyColumn", "a;b;", {{"0", "a", "b", ""}}, {}},
        ReadCase{"ShortLineLeavesCellsEmpty",
                 "a;b;c\r\nx",
                 {{"0", "a", "b", "c"}, {"1", "x", "", ""}},
                 {}},
        ReadCase{"CommaChosenFromTheFirstLine",
                 "Nom,Pr\xE9nom\r\nMartin;Luc,4B",
                 {{"0", "Nom", "Pr\xE9nom"}, {"1", "Martin;Luc", "4B"}},
                 {}},
        ReadCase{
            "SemicolonWinsOverComma", "Nom;Adresse, ville", {{"0", "Nom", "Adresse, ville"}}, {}},
        ReadCase{"ColonThenTab", "a:b\tc\r\nd:e", {{"0", "a", "b\tc"}, {"1", "d", "e"}}, {}},
        ReadCase{"TabLast", "a\tb", {{"0", "a", "b"}}, {}},
        ReadCase{"NoSeparatorShowsOnlyColumnZero", "Nom\r\nDupont", {{"0"}, {"1"}}, {kNoSeparator}},
        ReadCase{"LfEndsTheFirstLineForTheSeparator",
                 "Nom,Prenom\nA;B,C",
                 {{"0", "Nom", "Prenom"}, {"1", "A;B", "C"}},
                 {}},
        ReadCase{"FinalLineBreakAddsNoRow", "a;b\r\n", {{"0", "a", "b"}}, {}},
        ReadCase{"TwoFinalLineBreaksAddOneEmptyRow",
                 "a;b\r\n\r\n",
                 {{"0", "a", "b"}, {"1", "", ""}},
                 {}},
        ReadCase{"LoneCrAndLoneLfEndLines",
                 "a;b\rc;d\ne;f\r\ng;h",
                 {{"0", "a", "b"}, {"1", "c", "d"}, {"2", "e", "f"}, {"3", "g", "h"}},
                 {}},
        ReadCase{"NulEndsTheTextAndTheUserIsTold",
                 std::string("a;b\r\nc;d\0e\r\nf;g", 15),
                 {{"0", "a", "b"}, {"1", "c", "d"}},
                 {"Fichier lu avec des modifications : texte ignor\u00e9 apr\u00e8s un "
                  "caract\u00e8re nul (ligne 2)."}},
        ReadCase{"NulAtTheVeryEndIsNoLostText",
                 std::string("a;b\r\nc;d\0\0", 11),
                 {{"0", "a", "b"}, {"1", "c", "d"}},
                 {}},
        ReadCase{"Utf8SignatureIsDroppedAndTheTextDecoded",
                 "\xEF\xBB\xBFNom;Pr\xC3\xA9nom",
                 {{"0", "Nom", "Pr\xE9nom"}},
                 {}},
        ReadCase{"Utf16EuroTakesItsWindows1252Byte",
                 sixteenBit(utf16(u"Nom;Pr\u00e9nom\r\n\u20ac;x")),
                 {{"0", "Nom", "Pr\xE9nom"}, {"1", "\x80", "x"}},
                 {}},
        ReadCase{"Utf16CharacterHolding1AByteIsKept",
                 sixteenBit(utf16(u"a;b\r\nc\u201Ad;e")),
                 {{"0", "a", "b"},
                  {"1",
                   "c\x82"
                   "d",
                   "e"}},
                 {}},
        ReadCase{"EightBitFileStartingWithFFKeepsItsBytes",
                 "\xFFXa;b\r\nc;d",
                 {{"0", "\xFFXa", "b"}, {"1", "c", "d"}},
                 {}},
        ReadCase{"FirstLineEndsAt1A", "a\x1A;b\r\nc;d", {{"0"}, {"1"}}, {kNoSeparator}},
        ReadCase{"SeparatorAfterTheFirstLfIsNotTheFileSeparator",
                 "a\nb;c\r\nd",
                 {{"0"}, {"1"}, {"2"}},
                 {kNoSeparator}}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// Foreign encodings, told apart by their first bytes; a Windows-1252 file never matches them.
INSTANTIATE_TEST_SUITE_P(
    Encodings, ReadCases,
    testing::Values(
        ReadCase{"Utf8WithoutSignature",
                 "Nom;Pr\xC3\xA9nom\r\nC\xC5\x93ur;H\xC3\xA9l\xC3\xA8ne",
                 {{"0", "Nom", "Pr\xE9nom"},
                  {"1",
                   "C\x9C"
                   "ur",
                   "H\xE9l\xE8ne"}},
                 {}},
        ReadCase{"Utf8OutsideWindows1252TakesTheLatinBestFit",
                 "Nom;Pr\xC3\xA9nom\r\n\xC5\x81ukasz;\xC8\x99tefan\r\nDo\xC4\x9F"
                 "an;x",
                 {{"0", "Nom", "Pr\xE9nom"}, {"1", "Lukasz", "stefan"}, {"2", "Dogan", "x"}},
                 {replacedMessage("3 caract\u00e8res remplac\u00e9s", 2)}},
        ReadCase{"ANameMadeOnlyOfForeignLetters",
                 "Nom;Pr\xC3\xA9nom\r\n\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD;\xE2\x82\xAC",
                 {{"0", "Nom", "Pr\xE9nom"}, {"1", "Ivan", "\x80"}},
                 {replacedMessage("4 caract\u00e8res remplac\u00e9s", 2)}},
        ReadCase{"BestFitNeverMakesASeparator",
                 "a;b\r\nx\xEF\xBC\x9By;z",
                 {{"0", "a", "b"}, {"1", "x?y", "z"}},
                 {replacedMessage(kOneReplaced, 2)}},
        ReadCase{"AnAccentWrittenApartJoinsItsLetter",
                 "a;b\r\nHe\xCC\x81le\xCC\x80ne;x",
                 {{"0", "a", "b"}, {"1", "H\xE9l\xE8ne", "x"}},
                 {}},
        ReadCase{"Utf8ValidOnlyAtTheStartIsEightBit",
                 "Nom;Pr\xC3\xA9nom\r\nH\xE9l\xE8ne;x",
                 {{"0", "Nom", "Pr\xC3\xA9nom"}, {"1", "H\xE9l\xE8ne", "x"}},
                 {}},
        ReadCase{"OverlongSequenceIsEightBit",
                 "a;b\r\n\xC0\x80;\xC3\xA9",
                 {{"0", "a", "b"}, {"1", "\xC0\x80", "\xC3\xA9"}},
                 {}},
        ReadCase{"Utf8SignatureThenBrokenBytes",
                 "\xEF\xBB\xBF"
                 "a;b\r\nc\xE9;d",
                 {{"0", "a", "b"}, {"1", "c?", "d"}},
                 {replacedMessage(kOneReplaced, 2)}},
        ReadCase{"SignatureInsideTheTextIsReplacedAndTold",
                 "\xEF\xBB\xBF"
                 "a;b\r\nc\xEF\xBB\xBF;d",
                 {{"0", "a", "b"}, {"1", "c?", "d"}},
                 {replacedMessage(kOneReplaced, 2)}},
        ReadCase{"Utf16BigEndianEntExport",
                 "\xFE\xFF" + utf16Units(u"Classe;Identifiant;Nom\r\n6A;jdupont;C\u0153ur", true),
                 {{"0", "Classe", "Identifiant", "Nom"},
                  {"1", "6A", "jdupont",
                   "C\x9C"
                   "ur"}},
                 {}},
        ReadCase{"Utf16LittleEndianWithoutSignature",
                 utf16Units(u"Nom;Pr\u00e9nom\r\nZo\u00e9;x", false),
                 {{"0", "Nom", "Pr\xE9nom"}, {"1", "Zo\xE9", "x"}},
                 {}},
        ReadCase{"Utf16BigEndianWithoutSignature",
                 utf16Units(u"Nom;Pr\u00e9nom\r\nZo\u00e9;x", true),
                 {{"0", "Nom", "Pr\xE9nom"}, {"1", "Zo\xE9", "x"}},
                 {}},
        ReadCase{"Utf16SurrogatePairIsOneCharacter",
                 sixteenBit(u"a;b\r\n\U0001D400;x"),
                 {{"0", "a", "b"}, {"1", "A", "x"}},
                 {replacedMessage(kOneReplaced, 2)}},
        ReadCase{"Utf16LoneSurrogate",
                 sixteenBit(u"a;b\r\n\xD800z;x"),
                 {{"0", "a", "b"}, {"1", "?z", "x"}},
                 {replacedMessage(kOneReplaced, 2)}},
        ReadCase{"Utf16OddLastByteIsDroppedAndTold",
                 sixteenBit(u"a;b\r\nc;d") + "e",
                 {{"0", "a", "b"}, {"1", "c", "d"}},
                 {replacedMessage(kOneReplaced, 2)}},
        ReadCase{"Utf16EndsAtU001AWithTextAfter",
                 sixteenBit(u"a;b\r\nc;d\u001Ae;f"),
                 {{"0", "a", "b"}, {"1", "c", "d"}},
                 {"Fichier lu avec des modifications : texte ignor\u00e9 apr\u00e8s un "
                  "caract\u00e8re nul (ligne 2)."}}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(DelimitedReader, EveryChangeIsToldInOneMessage) {
    std::string text =
        "a;b\r\n" + std::string(5000, 'x') + "\r\n\xC5\x81;\xC5\x81\r\n" + std::string(4097, 'y');
    text += std::string("\0z", 2);
    TableGrid grid;
    RecordingFeedback feedback;
    // UTF-8 is forced, so the Ł bytes are decoded even though the text is mostly ASCII.
    LoadDelimitedBytes(grid, text, feedback, OnePixelPerByte, TextEncoding::Utf8);
    EXPECT_EQ(feedback.messages,
              std::vector<std::string>{
                  "Fichier lu avec des modifications : 2 caract\u00e8res remplac\u00e9s (premier : "
                  "ligne 3) ; 2 lignes coup\u00e9es \u00e0 4096 octets (premi\u00e8re : ligne 2) ; "
                  "texte ignor\u00e9 apr\u00e8s un caract\u00e8re nul (ligne 4)."});
    EXPECT_EQ(RowsOf(grid)[2], (std::vector<std::string>{"2", "L", "L"}));
}

TEST(DelimitedReader, ARequestedEncodingOverridesWhatTheBytesShow) {
    struct Case {
        TextEncoding encoding;
        std::string bytes;
        std::string cell;
    };
    // cell(2, 0) is column 2 of row 0, the second field of the first line, because column 0 holds
    // the row number. Windows-1252 keeps C3 A9 as two bytes and reads FF FE as ordinary text of
    // the first field. UTF-8 still drops its signature, and both UTF-16 orders turn œ into 9C with
    // or without a signature.
    const std::vector<Case> cases = {
        {TextEncoding::Windows1252, "a;\xC3\xA9", "\xC3\xA9"},
        {TextEncoding::Windows1252,
         "\xFF\xFE"
         "a;b",
         "b"},
        {TextEncoding::Utf8,
         "\xEF\xBB\xBF"
         "a;\xC3\xA9",
         "\xE9"},
        {TextEncoding::Utf16Le, utf16Units(u"a;\u0153", false), "\x9C"},
        {TextEncoding::Utf16Be, "\xFE\xFF" + utf16Units(u"a;\u0153", true), "\x9C"},
    };
    for (const Case& c : cases) {
        TableGrid grid;
        RecordingFeedback feedback;
        LoadDelimitedBytes(grid, c.bytes, feedback, OnePixelPerByte, c.encoding);
        EXPECT_EQ(grid.cell(2, 0), c.cell) << c.bytes;
    }
}

// A one-column file reports colCount 1, yet its field is stored at cell(1, 1), and widening the
// grid to 2 columns shows it. The trailing CR LF adds no row.
TEST(DelimitedReader, FieldsOfAOneColumnFileAreStoredBeyondTheLastColumn) {
    TableGrid grid;
    RecordingFeedback feedback;
    LoadDelimitedBytes(grid, "Nom\r\nDupont\r\n", feedback, OnePixelPerByte);
    EXPECT_EQ(grid.colCount(), 1);
    EXPECT_EQ(grid.cell(1, 1), "Dupont");
    grid.setColCount(2);
    EXPECT_EQ(RowsOf(grid), (Rows{{"0", "Nom"}, {"1", "Dupont"}}));
}

// Field 1 is the 10 bytes before the separator at index 10, so the second field keeps 4096 - 11 =
// 4085 bytes. The 4096-byte line is already at the limit and loses nothing. Each cut line still
// ends at its own CR LF, so "end" starts row 1.
TEST(DelimitedReader, LongLinesKeepTheirFirst4096Bytes) {
    for (const size_t length : {size_t{4096}, size_t{5000}, size_t{100000}}) {
        std::string line(length, 'x');
        line[10] = ';';
        TableGrid grid;
        RecordingFeedback feedback;
        LoadDelimitedBytes(grid, line + "\r\nend;1", feedback, OnePixelPerByte);
        EXPECT_EQ(grid.cell(2, 0).size(), 4096u - 11u) << length;
        EXPECT_EQ(grid.cell(1, 1), "end");
        EXPECT_EQ(grid.rowCount(), 2);
    }
}

// Each of the first three lines, cut to 4096 bytes, is "h" plus 2047 ";f" pairs plus one ";",
// which gives 2049 fields. The last line is "w" plus 4095 separators, which gives 4096 fields;
// adding the row-number column makes 4097 columns.
TEST(DelimitedReader, TheWidestLineSetsTheColumnCount) {
    std::string line = "h";
    for (int k = 0; k < 9999; ++k) {
        line += ";f";
    }
    std::string text;
    for (int r = 0; r < 3; ++r) {
        text += line.substr(0, 4096) + "\r\n";
    }
    std::string wide = "w";
    for (int k = 0; k < 10000; ++k) {
        wide += ";";
    }
    // A line is cut at 4,096 bytes, so 10,000 separators need short fields: ";" alone.
    text += wide.substr(0, 4096);
    TableGrid grid;
    RecordingFeedback feedback;
    LoadDelimitedBytes(grid, text, feedback, OnePixelPerByte);
    EXPECT_EQ(grid.colCount(), 4095 + 2);
    EXPECT_EQ(grid.rowCount(), 4);
}

// Three lines give "max 2" and positions 0, 1 and 2. The maximum is the last row index, and the
// third CR LF adds no fourth row.
TEST(DelimitedReader, ProgressRunsFromZeroToTheLastLine) {
    TableGrid grid;
    RecordingFeedback feedback;
    LoadDelimitedBytes(grid, "a;b\r\nc;d\r\ne;f\r\n", feedback, OnePixelPerByte);
    EXPECT_EQ(feedback.events, (std::vector<std::string>{"show", "max 2"}));
    EXPECT_EQ(feedback.positions, (std::vector<int>{0, 1, 2}));
}

// Widths are set once all rows are read and are measured with OnePixelPerByte. Column 0 holds "0"
// and "1", and column 1 holds the longer of "Nom" and "Dupont".
TEST(DelimitedReader, WidthsAreFittedAtTheEnd) {
    TableGrid grid;
    RecordingFeedback feedback;
    LoadDelimitedBytes(grid, "Nom;P\r\nDupont;J", feedback, OnePixelPerByte);
    EXPECT_EQ(grid.colWidth(0), 8);
    EXPECT_EQ(grid.colWidth(1), 13);
    EXPECT_EQ(grid.colWidth(2), 8);
}

// Runs one load, from a path or from bytes, and returns the JumelixError text. It returns "(no
// error)" instead, so a load that does not throw still fails the comparison.
std::string readError(const std::string& bytesOrPath, bool isPath, RecordingFeedback& feedback,
                      TableGrid& grid) {
    try {
        if (isPath) {
            LoadDelimitedFile(grid, bytesOrPath, feedback, OnePixelPerByte);
        } else {
            LoadDelimitedBytes(grid, bytesOrPath, feedback, OnePixelPerByte);
        }
    } catch (const JumelixError& error) {
        return error.what();
    }
    return "(no error)";
}

// No case leaves a line to read, so the loader throws noLine and leaves the grid as a single empty
// cell. Only the case with a NUL first and text after it sends no message.
TEST(DelimitedReaderErrors, TextsWithoutAnyLineFailAndLeaveTheGridEmptied) {
    const std::string noLine = JumelixError::noLine().what();
    struct Case {
        const char* name;
        std::string bytes;
        bool warned;
    };
    for (const Case& c : {Case{"empty", "", true}, Case{"only NULs", std::string(50, '\0'), true},
                          Case{"FF with nothing after", "\xFF\xFE", true},
                          Case{"FF then zeros", std::string("\xFF\xFE\0\0", 4), true},
                          Case{"NUL first with separator after", std::string("\0;a", 3), false}}) {
        TableGrid grid;
        RecordingFeedback feedback;
        EXPECT_EQ(readError(c.bytes, false, feedback, grid), noLine) << c.name;
        EXPECT_EQ(RowsOf(grid), (Rows{{""}})) << c.name;
        EXPECT_EQ(feedback.messages.size(), c.warned ? 1u : 0u) << c.name;
    }
}

// Each path fails for a different cause: a missing file, a missing folder, a regular file used as
// a folder, and a directory. The thrown message names that cause, and the grid, emptied
// beforehand, stays a single empty cell.
TEST(DelimitedReaderErrors, FileErrorsNameTheirCause) {
    TempDir dir;
    WriteBytes(dir.file("plain.csv"), "a;b");
    struct Case {
        std::string path;
        std::string message;
    };
    const std::vector<Case> cases = {
        {dir.file("missing.csv"), "Fichier introuvable"},
        {dir.file("no-folder/table.csv"), "Nom de fichier incorrect"},
        {dir.file("plain.csv/table.csv"), "Nom de fichier incorrect"},
        {dir.path(), "Erreur E/S 21 : c'est un dossier"},
    };
    for (const auto& c : cases) {
        TableGrid grid = GridOf({{"stale"}});
        EmptyGrid(grid);
        RecordingFeedback feedback;
        EXPECT_EQ(readError(c.path, true, feedback, grid), c.message) << c.path;
        EXPECT_EQ(RowsOf(grid), (Rows{{""}}));
    }
}

// Reading a UTF-16 file must not write beside it. The neighbouring liste.csv2 keeps its bytes, and
// the folder still holds exactly the two files written here.
TEST(DelimitedReader, SixteenBitFileCreatesNoFileBesideIt) {
    TempDir dir;
    const std::string path = dir.file("liste.csv");
    WriteBytes(path, sixteenBit(u"a;b\r\nc;d"));
    WriteBytes(path + "2", "precious");
    TableGrid grid;
    RecordingFeedback feedback;
    LoadDelimitedFile(grid, path, feedback, OnePixelPerByte);
    EXPECT_EQ(RowsOf(grid), (Rows{{"0", "a", "b"}, {"1", "c", "d"}}));
    EXPECT_EQ(ReadBytes(path + "2"), "precious");
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 2u);
}

// Files are read a megabyte at a time: lines cut by a chunk boundary, and a CR LF split across
// two chunks, must read as they would in one piece.
TEST(DelimitedReader, LargeFileReadsAsItsBytesInMemory) {
    // The fixed seed makes the 3 MiB text the same on every run. Its bytes come from a, b, ';', E9
    // and space, and each line ends with CR, LF or CR LF.
    std::mt19937 random(7);
    std::string text;
    while (text.size() < (size_t{3} << 20)) {
        const int length = static_cast<int>(random() % 200);
        for (int i = 0; i < length; ++i) {
            text.push_back("ab;\xE9 "[random() % 5]);
        }
        text += (random() % 3 == 0) ? "\r" : (random() % 2 == 0) ? "\n" : "\r\n";
    }
    const size_t boundary = size_t{1} << 20;
    // A CR LF straddles the first megabyte boundary.
    text[boundary - 1] = '\r';
    text[boundary] = '\n';
    // The second megabyte ends with a lone CR followed by q as its last two bytes.
    text[2 * boundary - 2] = '\r';
    text[2 * boundary - 1] = 'q';
    TempDir dir;
    WriteBytes(dir.file("big.csv"), text);
    TableGrid fromFile;
    TableGrid fromMemory;
    RecordingFeedback feedback;
    LoadDelimitedFile(fromFile, dir.file("big.csv"), feedback, OnePixelPerByte);
    LoadDelimitedBytes(fromMemory, text, feedback, OnePixelPerByte);
    ASSERT_EQ(fromFile.rowCount(), fromMemory.rowCount());
    ASSERT_EQ(fromFile.colCount(), fromMemory.colCount());
    EXPECT_TRUE(RowsOf(fromFile) == RowsOf(fromMemory));
    // One line per line break, the last line unterminated.
    size_t breaks = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // An LF right after a CR adds nothing, so "a\r\nb\r" counts 2. The generated text ends
        // with a break, which adds no row, so the row count equals this count.
        breaks += text[i] == '\n' ? (i > 0 && text[i - 1] == '\r' ? 0 : 1) : text[i] == '\r';
    }
    EXPECT_EQ(static_cast<size_t>(fromFile.rowCount()), breaks);
}

// Over 200 random inputs of up to 2999 bytes, each load either throws JumelixError with the grid
// emptied, or numbers column 0 as 0, 1, 2 and so on with no gap.
TEST(DelimitedReader, BinaryGarbageNeverBreaksTheRowNumbering) {
    std::mt19937 random(3);
    for (int round = 0; round < 200; ++round) {
        std::string bytes(random() % 3000, '\0');
        for (char& b : bytes) {
            b = static_cast<char>(random() % 256);
        }
        TableGrid grid;
        RecordingFeedback feedback;
        try {
            LoadDelimitedBytes(grid, bytes, feedback, OnePixelPerByte);
        } catch (const JumelixError&) {
            EXPECT_EQ(RowsOf(grid), (Rows{{""}}));
            continue;
        }
        for (int r = 0; r < grid.rowCount(); ++r) {
            ASSERT_EQ(grid.cell(0, r), std::to_string(r));
        }
    }
}

} // namespace
