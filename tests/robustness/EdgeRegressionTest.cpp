// SPDX-License-Identifier: GPL-3.0-or-later
// Faults found while hardening the core, each pinned where it showed: lines and CR LF pairs cut
// by the reader's block edge, decoded text handed on in pieces, and a save to a file whose name
// is as long as the system allows.
#include "RobustnessSupport.h"
#include "files/DelimitedReader.h"
#include "files/LoadNotes.h"
#include "files/TableExport.h"
#include "support/ReaderModel.h"
#include "support/RecordingFeedback.h"
#include "support/ReferenceDecoding.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace {

/// Writes the bytes to a file of their own and loads it as the window's reader does.
void loadWritten(const std::string& bytes, TableGrid& grid, RecordingFeedback& feedback) {
    TempDir scratch;
    const std::string path = scratch.file("table.csv");
    WriteBytes(path, bytes);
    LoadDelimitedFile(grid, path, feedback, OnePixelPerByte);
}

std::string sixteenBit(const std::string& text) {
    std::string wide = "\xFF\xFE";
    for (const char byte : text) {
        wide.push_back(byte);
        wide.push_back('\0');
    }
    return wide;
}

// A large file is read in blocks of 256 KiB of its bytes; a 16-bit file's block, its two-byte
// mark left out, narrows to 128 Ki characters. Put a CR LF, a lone CR and a lone LF across each
// position around the first two block edges, in 8-bit and in 16-bit form.
TEST(ReaderBufferEdge, LinesAcrossTheEdgeReadAsTheFormatDefines) {
    constexpr size_t kBlockBytes = size_t{256} << 10;
    TempDir scratch;
    const std::string path = scratch.file("edge.csv");
    for (const bool wide : {false, true}) {
        const size_t block = wide ? kBlockBytes / 2 : kBlockBytes;
        for (const size_t edge : {block, 2 * block}) {
            for (size_t at = edge - 3; at <= edge + 2; ++at) {
                for (const std::string lineEnd : {"\r\n", "\r", "\n"}) {
                    std::string text = "Nom;Classe\r\n";
                    // Short rows up to the edge, then one that ends around it.
                    const std::string row = "Martin;5B\r\n";
                    while (text.size() + row.size() + 16 < at) {
                        text += row;
                    }
                    text += std::string(at - text.size() - 1, 'x') + ";" + lineEnd;
                    text += "Dupont;6A" + lineEnd + std::string(5000, 'y') + ";z\r\nfin";
                    const std::string file = wide ? sixteenBit(text) : text;
                    SCOPED_TRACE("break at " + std::to_string(at) + (wide ? ", 16-bit" : ""));
                    WriteBytes(path, file);
                    TableGrid grid;
                    LoadFeedback quiet;
                    LoadDelimitedFile(grid, path, quiet, OnePixelPerByte);
                    EXPECT_EQ(DifferenceFromModel(grid, ReadModel(file)), "");
                }
            }
        }
    }
}

/// The message a load of file must show about what it changed, worked out from the whole text
/// decoded at once and from the model's lines.
std::string expectedNotes(const std::string& file) {
    LoadNotes notes;
    MemoryByteSource source(file);
    const TextLayout layout = DetectTextLayout(source, TextEncoding::Auto);
    std::string text = file;
    if (layout.encoding != TextEncoding::Windows1252) {
        DecodeReport report;
        text = DecodeToCp1252(source, layout, report);
        notes.replaced = report.replaced;
        notes.firstReplacedLine = report.firstReplacedLine;
        notes.textAfterEnd = report.textAfterEnd;
        notes.endLine = report.endLine;
    }
    // Lines longer than 4,096 bytes, cut the slow way.
    const std::string_view body = std::string_view(text).substr(0, text.find('\0'));
    unsigned long long line = 0;
    size_t length = 0;
    for (size_t i = 0; i <= body.size(); ++i) {
        const bool end = i == body.size() || body[i] == '\r' || body[i] == '\n';
        if (!end) {
            ++length;
            continue;
        }
        if (length > 4096) {
            notes.firstCutLine = notes.cutLines == 0 ? line : notes.firstCutLine;
            ++notes.cutLines;
        }
        if (i < body.size() && body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n') {
            ++i;
        }
        ++line;
        length = 0;
    }
    return DescribeLoadNotes(notes);
}

/// Writes file at path and loads it: the table must be the model's and the message the one
/// worked out from the whole text.
void expectLoadsAsTheModel(const std::string& path, const std::string& file) {
    WriteBytes(path, file);
    TableGrid grid;
    RecordingFeedback held;
    LoadDelimitedFile(grid, path, held, OnePixelPerByte);
    EXPECT_EQ(DifferenceFromModel(grid, ReadModel(file)), "");
    const std::string notes = expectedNotes(file);
    EXPECT_EQ(held.messages,
              notes.empty() ? std::vector<std::string>{} : std::vector<std::string>{notes});
}

/// A UTF-8 text whose probe starts at byte `at`, after a header with an accent and short rows,
/// and a line of x up to it; the probe ends its line, a few rows follow.
std::string utf8AroundEdge(size_t at, const std::string& probe, const std::string& tail) {
    std::string text = "Nom;Pr\xC3\xA9nom\r\n";
    const std::string row = "Martin;Zo\xC3\xAB\r\n";
    while (text.size() + row.size() + 16 < at) {
        text += row;
    }
    text += std::string(at - text.size(), 'x') + probe + ";fin\r\nDupont;Jean\r\n" + tail;
    return text;
}

// A UTF-8 or UTF-16 text is decoded 256 KiB of its bytes at a time and handed on in pieces.
// Every sequence, break, accent written apart, terminator and broken byte placed across that
// edge reads as the whole text decoded at once gives, with the same notes.
TEST(DecodedPieceEdge, SequencesAcrossTheEdgeReadAsTheWholeText) {
    constexpr size_t kEdge = size_t{256} << 10;
    struct Probe {
        const char* what;
        std::string bytes;
        std::string tail = {};
    };
    const std::vector<Probe> probes = {
        {"two-byte letter", ";\xC3\xA9t\xC3\xA9"},
        {"euro sign", ";\xE2\x82\xAC;"},
        {"character outside Windows-1252", ";\xF0\x9D\x84\x9E;\xC5\x81"},
        {"accent written apart", ";e\xCC\x81;E\xCC\x81"},
        {"CR LF", "\r\n;", "\xC5\x81;x\r\n"},
        {"CR LF after a letter", ";\xC3\xA9\r\n;", "\xC5\x81;x\r\n"},
        {"lone CR then LF line", ";\r\xC3\xA9\n;", "\xC5\x81;x\r\n"},
        {"NUL with text behind", ";\xC3\xA9", std::string("\0reste;\xC3\xA9\r\n", 11)},
        {"broken byte further on", ";\xC3\xA9", std::string(kEdge / 2, 'z') + ";\xE9t\xE9\r\n"},
        {"4,096-byte cut inside a sequence",
         "\r\n" + std::string(4094, 'l') + ";\xC3\xA9\xE2\x82\xAC\xC3\xA9;apres"},
    };
    TempDir scratch;
    const std::string path = scratch.file("pieces.csv");
    for (const Probe& probe : probes) {
        for (size_t at = kEdge - 6; at <= kEdge + 1; ++at) {
            const std::string file = utf8AroundEdge(at, probe.bytes, probe.tail);
            SCOPED_TRACE(std::string(probe.what) + " at " + std::to_string(at));
            expectLoadsAsTheModel(path, file);
        }
    }
}

// After a character outside Latin-1 the decoder writes into a small room that grows while the
// text stays plain. Plain runs of every length between such characters, across several pieces,
// read as the same table written in Windows-1252 reads byte for byte.
TEST(DecodedPieceEdge, PlainRunsBetweenWideCharactersReadAsTheirWindows1252Twin) {
    struct Wide {
        std::string utf8;
        char cp1252;
    };
    const std::vector<Wide> wide = {{"\xE2\x80\x99", '\x92'}, // right single quotation mark
                                    {"\xE2\x80\x93", '\x96'}, // en dash
                                    {"\xC5\x93", '\x9C'},     // oe ligature
                                    {"\xE2\x82\xAC", '\x80'}, // euro sign
                                    {"\xC3\xA9", '\xE9'}};    // e acute
    std::string file = "Nom;Pr\xC3\xA9nom\r\n";
    std::string twin = "Nom;Pr\xE9nom\r\n";
    uint32_t state = 12345;
    auto next = [&state](uint32_t below) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % below;
    };
    while (file.size() < (size_t{700} << 10)) {
        // Runs from none to past the largest room, most of them short.
        const size_t length = next(4) == 0 ? next(70000) : next(300);
        std::string plain;
        for (size_t i = 0; i < length; ++i) {
            plain += next(40) == 0 ? (next(2) == 0 ? ";" : "\r\n") : "a";
        }
        const Wide& w = wide[next(static_cast<uint32_t>(wide.size()))];
        file += plain + w.utf8;
        twin += plain + w.cp1252;
    }
    file += "\r\n";
    twin += "\r\n";
    TableGrid grid;
    RecordingFeedback held;
    loadWritten(file, grid, held);
    EXPECT_EQ(DifferenceFromModel(grid, ReadModel(twin)), "");
    EXPECT_EQ(held.messages, std::vector<std::string>{});
}

// A text valid UTF-8 for two mebibytes and broken twice after them stays UTF-8: the broken
// bytes read as "?", told with the line of the first, and every other letter decoded.
TEST(DecodedPieceEdge, Utf8BrokenLateStaysUtf8) {
    std::string file = "Nom;Pr\xC3\xA9nom\r\n";
    std::string twin = "Nom;Pr\xE9nom\r\n"; // Prénom
    while (file.size() < (size_t{2} << 20)) {
        file += "Martin;Zo\xC3\xAB\r\n";
        twin += "Martin;Zo\xEB\r\n"; // Zoë
    }
    file += "Durand;H\xE9l\xE8ne\r\n";
    twin += "Durand;H?l?ne\r\n";
    TableGrid grid;
    RecordingFeedback held;
    loadWritten(file, grid, held);
    EXPECT_EQ(grid.cell(2, 0), "Pr\xE9nom");
    EXPECT_EQ(grid.cell(2, grid.rowCount() - 1), "H?l?ne");
    EXPECT_EQ(held.messages,
              std::vector<std::string>{"Fichier lu avec des modifications : 2 caract\u00e8res "
                                       "remplac\u00e9s (premier : ligne " +
                                       std::to_string(grid.rowCount()) + ")."});
    // Compared whole without printing two mebibytes.
    EXPECT_TRUE(FormatGridAsCsv(grid) == twin);
}

/// The outline of a decoded text worked out the slow way: its lines cut one by one, each kept
/// up to 4,096 bytes, the separator taken from the first line.
TextOutline slowOutline(std::string_view text) {
    TextOutline outline;
    const std::string_view firstLine = text.substr(0, text.find_first_of("\r\n\x1A"));
    for (const char candidate : {';', ',', ':', '\t'}) {
        if (firstLine.find(candidate) != std::string_view::npos) {
            outline.separator = candidate;
            break;
        }
    }
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        const bool atEnd = i == text.size();
        if (!atEnd && text[i] != '\r' && text[i] != '\n') {
            continue;
        }
        if (atEnd && start == text.size()) {
            break; // a break at the very end opens no further line
        }
        const std::string_view line = text.substr(start, i - start);
        const std::string_view kept = line.substr(0, 4096);
        if (line.size() > 4096) {
            outline.firstCutLine = outline.cutLines == 0 ? outline.lines : outline.firstCutLine;
            ++outline.cutLines;
        }
        outline.keptBytes += kept.size();
        if (outline.separator != 0) {
            const auto separators = static_cast<unsigned long long>(
                std::count(kept.begin(), kept.end(), outline.separator));
            outline.separatorBytes += separators;
            outline.widestSeparators = std::max(outline.widestSeparators, separators);
        }
        ++outline.lines;
        if (!atEnd && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
        }
        start = i + 1;
    }
    return outline;
}

std::string describe(const TextOutline& o, const DecodeReport& r) {
    return "separator " + std::to_string(o.separator) + ", lines " + std::to_string(o.lines) +
           ", kept " + std::to_string(o.keptBytes) + ", separators " +
           std::to_string(o.separatorBytes) + ", widest " + std::to_string(o.widestSeparators) +
           ", cut " + std::to_string(o.cutLines) + " from " + std::to_string(o.firstCutLine) +
           ", replaced " + std::to_string(r.replaced) + " from " +
           std::to_string(r.firstReplacedLine) + ", ended " + std::to_string(r.endedEarly) +
           " in " + std::to_string(r.endLine) + " with text " + std::to_string(r.textAfterEnd);
}

/// A text of random pieces that cross every path of the decoder: letters of one, two, three
/// and four bytes, accents written apart, best fits of several letters, separators, every line
/// end, lines around 4,096 bytes, and with broken set, bytes that are no UTF-8.
std::string trickyUtf8(uint32_t seed, size_t bytes, bool broken) {
    static const std::vector<std::string> pieces = {"a",
                                                    "Martin",
                                                    ";",
                                                    ",",
                                                    ":",
                                                    "\t",
                                                    "\r",
                                                    "\n",
                                                    "\r\n",
                                                    "\x1A",
                                                    "\xC3\xA9",
                                                    "\xC3\x89",
                                                    "\xE2\x80\x99",
                                                    "\xE2\x80\x93",
                                                    "\xC5\x93",
                                                    "\xE2\x82\xAC",
                                                    "\xC5\x81",
                                                    "e\xCC\x81",
                                                    "E\xCC\x81",
                                                    "\xC3\xA9\xCC\x81",
                                                    "\xCC\x81",
                                                    "\xE3\x8E\x8F", // kg
                                                    "\xC7\x84",
                                                    "\xEF\xAC\x81",
                                                    "\xF0\x9D\x84\x9E",
                                                    "\xEF\xBB\xBF",
                                                    "\xE2\x84\xA2", // trade mark sign, its own byte
                                                    "\xE2\x84\x96", // numero sign, two letters
                                                    "\xE2\x80\x8B", // zero-width space
                                                    "\xE2\x80\xA6"};
    static const std::vector<std::string> brokenPieces = {
        "\xE9", "\xC3", "\xE2\x82", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"};
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < bytes) {
        const unsigned pick = random() % 100;
        if (pick < 2) {
            // A line of about 4,096 bytes, its separators on both sides of the limit.
            const size_t length = 4080 + random() % 30;
            for (size_t i = 0; i < length; ++i) {
                text += random() % 50 == 0 ? ';' : 'x';
            }
        } else if (pick < 4 && broken) {
            text += brokenPieces[random() % brokenPieces.size()];
        } else {
            text += pieces[random() % pieces.size()];
        }
    }
    return text;
}

// The reader outlines a UTF-8 text from its bytes as they stand and decodes it only for the
// rows: the outline must be the one of the decoded text, or rows would be lost or the table
// mis-sized. Random tricky texts over several 256 KiB pieces, and small ones at their ends.
TEST(Utf8Outline, MatchesTheDecodedTextCutIntoLines) {
    std::vector<std::string> texts = {"",
                                      "\r\n",
                                      "a\r",
                                      "\xC3\xA9",
                                      "e\xCC\x81;x",
                                      "\xCC\x81\r\n\xCC\x81",
                                      std::string("a;b\r\nc") + '\0' + "suite",
                                      std::string("a;b") + '\0',
                                      std::string("\0", 1),
                                      std::string(5000, 'x') + ",;\r\n" + std::string(4096, ';'),
                                      std::string(4095, 'x') + "e\xCC\x81;\n" +
                                          std::string(4095, 'y') + "\xC7\x84;\r",
                                      std::string(4094, 'x') + ";\xC3\xA9;\xC3\xA9;"};
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        texts.push_back(trickyUtf8(seed, seed % 2 == 0 ? (size_t{600} << 10) : 3000, false));
    }
    for (const std::string& text : texts) {
        for (const bool signature : {false, true}) {
            const std::string file = (signature ? "\xEF\xBB\xBF" : "") + text;
            SCOPED_TRACE(file.size() > 60 ? "text of " + std::to_string(file.size()) + " bytes"
                                          : "\"" + file + "\"");
            MemoryByteSource source(file);
            const TextPlan plan = {{TextEncoding::Utf8, signature ? 3ULL : 0ULL}, !signature};
            TextOutline outline;
            DecodeReport report;
            ASSERT_TRUE(OutlineUtf8(source, plan, 4096, outline, report));
            DecodeReport expectedReport;
            const std::string decoded = DecodeToCp1252(source, plan.layout, expectedReport);
            EXPECT_EQ(describe(outline, report), describe(slowOutline(decoded), expectedReport));
        }
    }
}

// With a signature, bytes that are no UTF-8 stand as "?" and are counted; without one, a
// broken sequence however late makes the text 8-bit, and the outline says so.
TEST(Utf8Outline, BrokenBytesAreCountedOrEndTheGuess) {
    for (uint32_t seed = 11; seed <= 14; ++seed) {
        const std::string text = trickyUtf8(seed, size_t{300} << 10, true);
        SCOPED_TRACE("seed " + std::to_string(seed));
        MemoryByteSource guessed(text);
        TextOutline outline;
        DecodeReport report;
        EXPECT_FALSE(OutlineUtf8(guessed, {{TextEncoding::Utf8, 0}, true}, 4096, outline, report));
        const std::string file = "\xEF\xBB\xBF" + text;
        MemoryByteSource signed_(file);
        const TextPlan plan = {{TextEncoding::Utf8, 3}, false};
        ASSERT_TRUE(OutlineUtf8(signed_, plan, 4096, outline, report));
        DecodeReport expectedReport;
        const std::string decoded = DecodeToCp1252(signed_, plan.layout, expectedReport);
        EXPECT_EQ(describe(outline, report), describe(slowOutline(decoded), expectedReport));
    }
}

// The same random texts read whole from a file: the rows and the message about what was
// changed are the ones the decoded text defines.
TEST(DecodedPieceEdge, TrickyUtf8TextsReadAsTheirDecodedText) {
    TempDir scratch;
    const std::string path = scratch.file("tricky.csv");
    for (uint32_t seed = 21; seed <= 24; ++seed) {
        std::string file =
            "Nom;Pr\xC3\xA9nom\r\n" + trickyUtf8(seed, size_t{600} << 10, seed % 2 == 0);
        if (seed % 2 == 0) {
            file = "\xEF\xBB\xBF" + file;
        }
        if (seed == 23) {
            file += std::string("\0tail", 5);
        }
        SCOPED_TRACE("seed " + std::to_string(seed));
        expectLoadsAsTheModel(path, file);
    }
}

// The same edge in UTF-16: a pair of surrogates, a CR LF and a U+001A end across it.
TEST(DecodedPieceEdge, Utf16UnitsAcrossTheEdge) {
    constexpr size_t kEdge = size_t{256} << 10;
    const std::u16string probes[] = {u";\U0001D11E;\u0141", u";\u00E9\r\n;", u"\r\n\u20AC",
                                     u";\u00E9\u001Areste;x"};
    TempDir scratch;
    const std::string path = scratch.file("wide.csv");
    for (const std::u16string& probe : probes) {
        for (size_t at = kEdge - 6; at <= kEdge + 2; at += 2) {
            std::u16string text = u"Nom;Pr\u00E9nom\r\n";
            while (2 + 2 * (text.size() + 24) < at) {
                text += u"Martin;Zo\u00EB\r\n";
            }
            text += std::u16string((at - 2) / 2 - text.size(), u'x') + probe + u";fin\r\nfin";
            std::string file = "\xFF\xFE";
            for (const char16_t unit : text) {
                file.push_back(static_cast<char>(unit & 0xFF));
                file.push_back(static_cast<char>(unit >> 8));
            }
            SCOPED_TRACE("16-bit probe at " + std::to_string(at));
            expectLoadsAsTheModel(path, file);
        }
    }
}

TEST(SaveName, AsLongAsTheSystemAllowsIsSaved) {
    TempDir scratch;
    const std::string longest = scratch.file(std::string(251, 'n') + ".csv");
    WriteBytes(longest, "ancien\r\n");
    for (const std::string& path : {longest, scratch.file(std::string(250, 'm') + ".csv")}) {
        EXPECT_EQ(SaveError(SampleGrid(2, 20), path), "(no error)");
        EXPECT_EQ(ReadBytes(path), FormatGridAsCsv(SampleGrid(2, 20)));
    }
    EXPECT_EQ(FolderEntries(scratch.path()).size(), 2u);
}

} // namespace
