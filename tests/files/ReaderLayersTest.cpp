// SPDX-License-Identifier: GPL-3.0-or-later
// The reader's layers one by one: the separator choice, the line cutter fed in chunks, the
// encoding detection and the Windows-1252 form of a character, the memory budget.
#include "files/ByteSource.h"
#include "files/LineCutter.h"
#include "files/SeparatorChoice.h"
#include "files/TextDecoding.h"
#include "support/ReferenceDecoding.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Each case pairs a text with the separator expected from it, where 0 means that no separator is
// chosen.
struct SeparatorCase {
    const char* text;
    char separator;
};

// The candidate that stands first on the first line wins, whatever its kind: "Nom;Adresse, ville"
// gives ';' because the ';' comes before the ','.
TEST(SeparatorChoice, TheFirstCandidateOfTheFirstLineWins) {
    // A CR, an LF or a 0x1A ends the first line, so a candidate that only follows one of them
    // gives 0, as in "a\nb;c".
    const std::vector<SeparatorCase> cases = {
        {"Nom;Adresse, ville", ';'},
        {"a,b:c\td", ','},
        {"a:b\tc", ':'},
        {"a\tb", '\t'},
        {"Nom", 0},
        {"", 0},
        {"a,b\r\nc;d", ','},
        {"a,b\nc;d", ','},
        {"a\nb;c", 0},
        {"a\x1A;b", 0},
        {"a\rb;c", 0},
    };
    for (const auto& c : cases) {
        // Building a string_view from c.text stops at the first NUL, so the NUL case below is
        // built with an explicit length of 4.
        EXPECT_EQ(ChooseSeparator(std::string_view(c.text)), c.separator) << c.text;
    }
    // A NUL ends the text but not the first line.
    EXPECT_EQ(ChooseSeparator(std::string_view("a\0;b", 4)), ';');
}

// complete() stays false until a line end arrives, which here is the "\n" of the third piece. The
// ';' after that end is not taken, so the choice is ','.
TEST(SeparatorChoice, AFirstLineSplitAcrossPiecesIsScannedToItsEnd) {
    FirstLineScan scan;
    scan.feed("Nom");
    EXPECT_FALSE(scan.complete());
    scan.feed(",Pr");
    scan.feed("enom\n;");
    EXPECT_TRUE(scan.complete());
    EXPECT_EQ(ChooseSeparator(scan.holds()), ',');
}

// The defaulted == lets a whole expected cut be compared at once. firstCutLine counts from zero,
// so "h" followed by a long line gives 1.
struct Cut {
    std::vector<std::string> lines;
    unsigned long long cutLines = 0;
    unsigned long long firstCutLine = 0;
    bool operator==(const Cut&) const = default;
};

// The text is fed in slices of chunkBytes, and finish() hands over a last line that has no break.
// The check on lines() ties the cutter's count to the lines actually passed to keep.
Cut cutInChunks(std::string_view text, size_t chunkBytes) {
    Cut cut;
    LineCutter cutter;
    auto keep = [&](std::string_view line) { cut.lines.emplace_back(line); };
    // substr clamps the last slice, so 5 bytes fed in chunks of 2 go in as slices of 2, 2 and 1.
    for (size_t at = 0; at < text.size(); at += chunkBytes) {
        cutter.feed(text.substr(at, chunkBytes), keep);
    }
    cutter.finish(keep);
    cut.cutLines = cutter.cutLines();
    cut.firstCutLine = cutter.firstCutLine();
    EXPECT_EQ(cutter.lines(), cut.lines.size());
    return cut;
}

// A trailing break adds no empty line: "a\r\n" gives one line, while "a\r\n\r\n" gives "a" and "".
// A line over 4096 bytes keeps its first 4096 bytes and is counted in cutLines.
TEST(LineCutter, EveryChunkSizeCutsTheSameLines) {
    const std::string longLine(5000, 'x');
    const std::vector<std::pair<std::string, Cut>> cases = {
        {"", {}},
        {"a", {{"a"}}},
        {"a\r\n", {{"a"}}},
        {"a\r\n\r\n", {{"a", ""}}},
        {"a\rb\nc\r\nd", {{"a", "b", "c", "d"}}},
        {"\n\r\r\n", {{"", "", ""}}},
        {"a\n\rb", {{"a", "", "b"}}},
        {"h\r\n" + longLine + "\r\nend", {{"h", longLine.substr(0, 4096), "end"}, 1, 1}},
        {longLine + "\n" + longLine, {{longLine.substr(0, 4096), longLine.substr(0, 4096)}, 2, 0}},
    };
    for (const auto& [text, expected] : cases) {
        // A chunk size of 1 splits every CR LF, and the 4096 and 1 << 20 sizes put the 4096-byte
        // cap inside a chunk.
        for (const size_t chunk :
             {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{4096}, size_t{1} << 20}) {
            EXPECT_EQ(cutInChunks(text, chunk), expected) << text.substr(0, 20) << " / " << chunk;
        }
    }
}

// Line ends are looked for sixteen bytes at a time: a break at every place of such a block, and
// each kind of break, is found where it stands.
TEST(LineCutter, BreaksAtEveryPlaceOfAWideBlock) {
    const char* const ends[] = {"\r\n", "\r", "\n"};
    std::string text;
    Cut expected;
    // Lengths 0 to 39, with the three kinds of end taken in turn, put each kind of break at each
    // place of a 16-byte block. The ';' that ends each line puts an ordinary byte right before the
    // break.
    for (size_t length = 0; length < 40; ++length) {
        std::string line(length, 'a');
        if (length > 0) {
            line[length - 1] = ';';
        }
        text += line + ends[length % 3];
        expected.lines.push_back(line);
    }
    // Twenty bytes with no break check that finish() hands over the tail.
    text += std::string(20, 'z');
    expected.lines.push_back(std::string(20, 'z'));
    // A chunk of 17 bytes shifts each slice by one byte against the 16-byte blocks.
    for (const size_t chunk : {size_t{1}, size_t{17}, size_t{4096}}) {
        EXPECT_EQ(cutInChunks(text, chunk), expected) << chunk;
    }
}

// The memory estimate counts the separators of every line, however long and wherever they stand.
TEST(LineCutter, ByteCountsMatchACountByteByByte) {
    // The lengths sit on either side of 16 and of 4096, and the spacings of 1, 3 and 17 place the
    // separators both on and off block edges.
    for (const size_t length : {size_t{0}, size_t{15}, size_t{16}, size_t{17}, size_t{4080},
                                size_t{4096}, size_t{70000}}) {
        for (const size_t every : {size_t{1}, size_t{3}, size_t{17}}) {
            std::string text(length, 'x');
            for (size_t i = 0; i < length; i += every) {
                text[i] = ';';
            }
            EXPECT_EQ(CountByte(text, ';'),
                      static_cast<unsigned long long>(std::count(text.begin(), text.end(), ';')))
                << length << " / " << every;
        }
    }
}

// The reader takes 4,096-byte chunks from a small file: a CR LF whose CR ends one chunk and whose
// LF starts the next is one line break, not two.
TEST(LineCutter, ACrLfAcrossA4096ByteChunkBoundaryIsOneBreak) {
    // At 4094 both bytes of the CR LF fall in the first chunk; at 4095 the CR ends the first chunk
    // and the LF starts the next; at 4096 the CR starts the second chunk.
    for (const size_t crAt : {size_t{4094}, size_t{4095}, size_t{4096}}) {
        std::string text(crAt, 'a');
        text[0] = 'h';
        text += "\r\nnext\r\nlast";
        const Cut cut = cutInChunks(text, 4096);
        ASSERT_EQ(cut.lines.size(), 3u) << crAt;
        EXPECT_EQ(cut.lines[0].size(), std::min<size_t>(crAt, 4096)) << crAt;
        EXPECT_EQ(cut.lines[1], "next");
        EXPECT_EQ(cut.lines[2], "last");
    }
}

struct ZeroByteCase {
    const char* name;
    std::string head;
    std::optional<TextEncoding> expected;
};

// Zeros at the odd offsets give little endian and zeros at the even offsets give big endian. A
// single character, a zero out of step, a non-zero high byte or nothing but zeros gives no guess.
TEST(EncodingDetection, EverySecondByteZeroInTheFirstLineIsUtf16) {
    using namespace std::string_literals;
    const std::vector<ZeroByteCase> cases = {
        {"little endian", "N\0o\0m\0;\0\r\0\n\0"s, TextEncoding::Utf16Le},
        {"big endian", "\0N\0o\0m\0;\0\r\0\n"s, TextEncoding::Utf16Be},
        {"one character only", "A\0\r\0"s, std::nullopt},
        {"8-bit text", "Nom;Pr\xE9nom\r\n"s, std::nullopt},
        {"a zero byte out of step", "N\0o\0\0m;\0"s, std::nullopt},
        {"a character above U+00FF", "C\0S\x01u\0r\0"s, std::nullopt},
        {"nothing but zeros", "\0\0\0\0"s, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf16FromZeroBytes(c.head), c.expected) << c.name;
    }
}

// A signature sets the encoding, and start skips its bytes: 3 for UTF-8, 2 for UTF-16. Without a
// signature, valid UTF-8 that holds a multi-byte sequence is Utf8, and anything else, including
// plain ASCII and a lone 0xFF, is Windows1252.
TEST(EncodingDetection, SignaturesAndValidUtf8) {
    struct Case {
        std::string bytes;
        TextEncoding encoding;
        unsigned long long start;
    };
    const std::vector<Case> cases = {
        {"\xEF\xBB\xBF"
         "a",
         TextEncoding::Utf8, 3},
        {"\xFF\xFE"
         "a\0",
         TextEncoding::Utf16Le, 2},
        {"\xFE\xFF\0a", TextEncoding::Utf16Be, 2},
        {"\xFF"
         "a;b",
         TextEncoding::Windows1252, 0},
        {"Pr\xC3\xA9nom", TextEncoding::Utf8, 0},
        {"plain ASCII", TextEncoding::Windows1252, 0},
        {"Pr\xE9nom", TextEncoding::Windows1252, 0},
        {"\xC3\xA9\xE9", TextEncoding::Windows1252, 0},
        {"\xED\xA0\x80", TextEncoding::Windows1252, 0}, // a surrogate written in UTF-8
        {std::string("a\0\xE9", 3) + "\xC3\xA9", TextEncoding::Windows1252, 0},
        {std::string("\xC3\xA9\0\xE9", 4), TextEncoding::Utf8, 0}, // only the text counts
    };
    for (const auto& c : cases) {
        MemoryByteSource source(c.bytes);
        // Auto asks for detection rather than forcing an encoding.
        const TextLayout layout = DetectTextLayout(source, TextEncoding::Auto);
        EXPECT_EQ(layout.encoding, c.encoding) << c.bytes;
        EXPECT_EQ(layout.start, c.start) << c.bytes;
    }
}

// The result is true when the code point has its own byte. Otherwise a best fit, which may be two
// letters such as "fi", or else '?', is appended, and the result is false.
TEST(Cp1252Form, OwnBytesThenBestFitsThenQuestionMark) {
    struct Case {
        char32_t codePoint;
        std::string bytes;
        bool own;
    };
    const std::vector<Case> cases = {
        {U'A', "A", true},      {0xE9, "\xE9", true},   {0x81, "\x81", true},
        {0x20AC, "\x80", true}, {0x201A, "\x82", true}, {0x0153, "\x9C", true},
        {0x0152, "\x8C", true}, {0x2019, "\x92", true}, {0x0160, "\x8A", true},
        {0x017D, "\x8E", true}, {0x0178, "\x9F", true}, {0x2026, "\x85", true},
        {0x0141, "L", false},   {0x0219, "s", false},   {0x011F, "g", false},
        {0x041A, "K", false},   {0x021A, "T", false},   {0x011A, "E", false},
        {0xFF1B, "?", false},   {0x2236, "?", false},   {0x1F600, "?", false},
        {0xFB01, "fi", false},
    };
    for (const auto& c : cases) {
        // out starts empty for each case, so the comparison sees only the bytes of that code
        // point.
        std::string out;
        EXPECT_EQ(AppendCp1252(c.codePoint, out), c.own)
            << std::hex << static_cast<unsigned>(c.codePoint);
        EXPECT_EQ(out, c.bytes) << std::hex << static_cast<unsigned>(c.codePoint);
    }
}

} // namespace
