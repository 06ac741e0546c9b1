// SPDX-License-Identifier: GPL-3.0-or-later
// The outline of a UTF-8 text: the figures of the Windows-1252 text it decodes to and of the
// lines that text would be cut into, counted from the bytes as they stand by the walk's
// counting sink, without writing the text.
#include "files/Cp1252BestFit.h"
#include "files/LineCutter.h"
#include "files/SeparatorChoice.h"
#include "files/Utf8Walk.h"

#include <array>

namespace {

/// The character of the three-byte sequence at bytes.
inline char32_t wideAt(const unsigned char* bytes) {
    return static_cast<char32_t>((bytes[0] & 0x0F) << 12 | (bytes[1] & 0x3F) << 6 |
                                 (bytes[2] & 0x3F));
}

#if defined(__SSE2__)
/// Where the sequences of a plain block start: Latin-1 letters (C2 or C3 and a trail byte) and
/// the punctuation of Windows-1252 written E2 and two trail bytes.
struct PlainBlock {
    unsigned leads = 0;     // C2, C3
    unsigned wideLeads = 0; // E2
    unsigned trails = 0;    // 0x80-0xBF
};

/// Whether the sixteen bytes of block (read at bytes) hold nothing but ASCII other than NUL
/// and whole sequences of characters with a Windows-1252 byte of their own, each written in two
/// bytes (U+0080-U+00FF) or in three starting E2 (curly quotes, dashes, the ellipsis, the
/// euro sign: E2 80 80 to E2 BF BF are all valid UTF-8).
[[gnu::always_inline]] inline bool isPlainBlock(__m128i block, const unsigned char* bytes,
                                                PlainBlock& found) {
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(block));
    const auto zeros =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_setzero_si128())));
    found.leads = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(0xC2))),
                     _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(0xC3))))));
    found.wideLeads = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(0xE2)))));
    // Below 0xC0 as signed bytes.
    found.trails = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmplt_epi8(block, _mm_set1_epi8(static_cast<char>(0xC0)))));
    if (zeros != 0 || (found.leads | found.wideLeads | found.trails) != high ||
        found.trails !=
            ((found.leads << 1 | found.wideLeads << 1 | found.wideLeads << 2) & 0xFFFFU) ||
        (found.leads & 0x8000U) != 0 || (found.wideLeads & 0xC000U) != 0) {
        return false;
    }
    for (unsigned wide = found.wideLeads; wide != 0; wide &= wide - 1U) {
        if (!OwnCp1252Byte(wideAt(bytes + __builtin_ctz(wide)))) {
            return false;
        }
    }
    return true;
}
#endif

/// Length of the run at the start of bytes that is plain ASCII text within a line: it ends at
/// a CR, an LF, a NUL or a byte above 0x7F.
size_t plainRun(const unsigned char* bytes, size_t size) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 <= size; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const __m128i stops =
            _mm_or_si128(_mm_cmpeq_epi8(block, zero),
                         _mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)));
        const int stop = _mm_movemask_epi8(block) | _mm_movemask_epi8(stops);
        if (stop != 0) {
            return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(stop)));
        }
    }
#endif
    while (i < size && bytes[i] != 0 && bytes[i] < 0x80 && bytes[i] != '\r' && bytes[i] != '\n') {
        ++i;
    }
    return i;
}

/// Follows the Windows-1252 text a UTF-8 text decodes to, byte count by byte count, without
/// writing it: its lines as the line cutter would hand them, what a table of them costs, and
/// what the decoder would report. The bytes a character becomes are those the writer gives;
/// the walk hands it the same parts as the decoder's sink.
class Utf8Outliner {
public:
    static constexpr bool kJudges = true;

    Utf8Outliner(size_t maxLineBytes, TextOutline& outline, DecodeReport& report)
        : maxLineBytes_(maxLineBytes), outline_(outline), report_(report) {}

    /// The first line is looked at in the input's bytes: a separator candidate, CR, LF or 0x1A
    /// is one byte that decodes to itself, and no other character gives one.
    void startChunk(const unsigned char* bytes, size_t size) {
        if (!firstLine_.complete()) {
            const auto* nul = static_cast<const unsigned char*>(std::memchr(bytes, 0, size));
            firstLine_.feed(
                std::string_view(reinterpret_cast<const char*>(bytes),
                                 nul == nullptr ? size : static_cast<size_t>(nul - bytes)));
        }
    }
    void endChunk() {}

    /// Takes what is plain at the start of bytes: whole simple blocks, a run of ASCII text or a
    /// line break; returns how many bytes it took.
    size_t plain(const unsigned char* bytes, size_t size) {
#if defined(__SSE2__)
        if (const size_t simple = takeSimpleBlocks(bytes, size); simple > 0) {
            return simple;
        }
#endif
        if (const size_t run = takePlain(bytes, size); run > 0) {
            return run;
        }
        if (bytes[0] == '\r' || bytes[0] == '\n') {
            lineBreak(bytes[0]);
            return 1;
        }
        return 0;
    }

private:
    /// ASCII text without a line break.
    void plainText(const unsigned char* bytes, size_t n) {
        if (lineBytes_ < maxLineBytes_) {
            const std::string_view kept(reinterpret_cast<const char*>(bytes),
                                        std::min<size_t>(n, maxLineBytes_ - lineBytes_));
            outline_.keptBytes += kept.size();
            if (outline_.lines == 0) {
                for (size_t k = 0; k < kSeparatorCandidates.size(); ++k) {
                    firstLineSeparators_[k] += CountByte(kept, kSeparatorCandidates[k]);
                }
            } else if (outline_.separator != 0) {
                countSeparators(CountByte(kept, outline_.separator));
            }
        }
        lineBytes_ += n;
        wrote(bytes[n - 1], true);
    }
    /// Takes the run of plain ASCII text at the start of bytes (as plainRun finds it) and
    /// returns its length. Past the first line, and while the line stays within its kept bytes,
    /// the separators are counted in the same sweep that finds the run's end.
    size_t takePlain(const unsigned char* bytes, size_t size) {
        if (outline_.lines == 0) {
            const size_t run = plainRun(bytes, size);
            if (run > 0) {
                plainText(bytes, run);
            }
            return run;
        }
        const auto separator = static_cast<unsigned char>(outline_.separator);
        unsigned long long separators = 0;
        size_t i = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i wanted = _mm_set1_epi8(static_cast<char>(separator));
        for (; i + 16 <= size; i += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
            const __m128i stops =
                _mm_or_si128(_mm_cmpeq_epi8(block, zero),
                             _mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)));
            const auto stop =
                static_cast<unsigned>(_mm_movemask_epi8(block) | _mm_movemask_epi8(stops));
            // A NUL separator (none chosen) is never counted: a NUL ends the run.
            const auto found =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted)));
            if (stop != 0) {
                const unsigned before = static_cast<unsigned>(__builtin_ctz(stop));
                separators += BitsSet16(found & ((1U << before) - 1U));
                i += before;
                return tookPlain(bytes, i, separators);
            }
            separators += BitsSet16(found);
        }
#endif
        for (; i < size; ++i) {
            const unsigned char byte = bytes[i];
            if (byte == 0 || byte >= 0x80 || byte == '\r' || byte == '\n') {
                break;
            }
            separators += byte == separator ? 1 : 0;
        }
        return tookPlain(bytes, i, separators);
    }
#if defined(__SSE2__)
    /// Takes whole blocks of sixteen bytes from the start of bytes while each holds nothing but
    /// ASCII text, line breaks, letters of Latin-1 (two bytes each) and the punctuation of
    /// Windows-1252 written E2 and two bytes, each sequence whole in the block, and returns how
    /// many bytes it took. Only past the first line, and while no line can reach
    /// the bytes it keeps: then every byte of text is kept, and bytes, separators and lines are
    /// counted in the blocks' lanes and masks, without a step per line.
    // One loop whose lanes, masks and line ends share their counts: it reads best whole.
    size_t takeSimpleBlocks(const unsigned char* bytes, size_t size) {
        if (outline_.lines == 0) {
            return 0;
        }
        const __m128i zero = _mm_setzero_si128();
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i firstLead = _mm_set1_epi8(static_cast<char>(0xC0));
        const __m128i wanted = _mm_set1_epi8(outline_.separator);
        // Per byte lane: the bytes that are no text byte of their own (trail bytes, breaks),
        // and the separators; summed before a lane could overflow.
        __m128i notText = zero;
        __m128i separators = zero;
        unsigned rounds = 0;
        unsigned long long notTextTotal = 0;
        unsigned long long separatorTotal = 0;
        unsigned long long separatorsSplit = 0; // of separatorTotal, given to lines already
        auto sumLanes = [&] {
            const __m128i a = _mm_sad_epu8(notText, zero);
            const __m128i b = _mm_sad_epu8(separators, zero);
            notTextTotal +=
                static_cast<unsigned long long>(_mm_cvtsi128_si32(a)) +
                static_cast<unsigned long long>(_mm_cvtsi128_si32(_mm_srli_si128(a, 8)));
            separatorTotal +=
                static_cast<unsigned long long>(_mm_cvtsi128_si32(b)) +
                static_cast<unsigned long long>(_mm_cvtsi128_si32(_mm_srli_si128(b, 8)));
            notText = zero;
            separators = zero;
            rounds = 0;
        };
        // The line under way: its bytes before those taken here, and where they start here.
        // Its raw bytes bound its length from above.
        unsigned long long lineBefore = lineBytes_;
        size_t lineStart = 0;
        unsigned long long lines = 0;
        bool afterCr = afterCr_;
        size_t i = 0;
        for (; i + 16 <= size && lineBefore + (i - lineStart) + 16 <= maxLineBytes_; i += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
            PlainBlock plain;
            if (!isPlainBlock(block, bytes + i, plain)) {
                break;
            }
            const __m128i trailBytes = _mm_cmplt_epi8(block, firstLead);
            const __m128i crs = _mm_cmpeq_epi8(block, cr);
            const __m128i lfs = _mm_cmpeq_epi8(block, lf);
            notText = _mm_sub_epi8(notText, _mm_or_si128(trailBytes, _mm_or_si128(crs, lfs)));
            // A separator of 0 (none chosen) matches nothing: the block holds no NUL.
            separators = _mm_sub_epi8(separators, _mm_cmpeq_epi8(block, wanted));
            if (++rounds == 255) {
                sumLanes();
            }
            const auto crMask = static_cast<unsigned>(_mm_movemask_epi8(crs));
            const auto lfMask = static_cast<unsigned>(_mm_movemask_epi8(lfs));
            const unsigned breaks = crMask | lfMask;
            if (breaks == 0) {
                afterCr = false;
                continue;
            }
            // Every CR ends a line, and every LF not just after a CR; mostly one a block.
            const unsigned ends = crMask | (lfMask & ~(crMask << 1 | (afterCr ? 1U : 0U)));
            lines += (ends & (ends - 1U)) == 0 ? (ends != 0 ? 1 : 0) : BitsSet16(ends);
            if (ends != 0) {
                // The widest line: the separators before each end belong to the line it ends.
                // Blocks without an end have been summed in the lanes since the last one.
                sumLanes();
                const auto found =
                    static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted)));
                // Those of this block were summed with the rest: taken back, then split.
                lineSeparators_ += separatorTotal - BitsSet16(found) - separatorsSplit;
                separatorsSplit = separatorTotal;
                unsigned before = 0; // bits of the block already given to a line
                for (unsigned rest = ends; rest != 0; rest &= rest - 1U) {
                    const unsigned upTo = (rest & (0U - rest)) - 1U; // bits below this end
                    lineSeparators_ += BitsSet16(found & upTo & ~before);
                    closeLineSeparators();
                    before = upTo;
                }
                lineSeparators_ += BitsSet16(found & ~before);
            }
            afterCr = (crMask & 0x8000U) != 0;
            lineBefore = 0;
            lineStart = i + static_cast<unsigned>(31 - __builtin_clz(breaks)) + 1;
        }
        if (i == 0) {
            return 0;
        }
        sumLanes();
        outline_.keptBytes += i - notTextTotal;
        outline_.separatorBytes += separatorTotal;
        lineSeparators_ += separatorTotal - separatorsSplit;
        outline_.lines += lines;
        // The line under way has few bytes here: its length is counted once, at the end.
        unsigned long long lineBytes = lineBefore;
        for (size_t k = lineStart; k < i; ++k) {
            lineBytes += (bytes[k] & 0xC0) != 0x80 ? 1 : 0;
        }
        lineBytes_ = lineBytes;
        const unsigned char last = bytes[i - 1];
        if ((last & 0xC0) != 0x80) {
            wrote(last, true);
        } else if (bytes[i - 2] == 0xC2 || bytes[i - 2] == 0xC3) {
            wrote(static_cast<unsigned char>((bytes[i - 2] & 0x1F) << 6 | (last & 0x3F)), true);
        } else {
            wrote(*OwnCp1252Byte(wideAt(bytes + i - 3)), true);
        }
        afterCr_ = afterCr;
        return i;
    }
#endif
    /// A CR or an LF byte: a CR LF is one break, even with characters that leave nothing
    /// between them.
    void lineBreak(unsigned char byte) {
        if (!(byte == '\n' && afterCr_)) {
            endLine();
        }
        wrote(byte, true);
        afterCr_ = byte == '\r';
    }

public:
    /// A character of U+0080-U+00FF, whose byte is its number.
    void latin1(unsigned char byte) {
        outline_.keptBytes += lineBytes_ < maxLineBytes_ ? 1 : 0;
        ++lineBytes_;
        wrote(byte, true);
    }
    void character(char32_t c) {
        const CharForm form =
            FormOf(c, lastOwn_ && anyWritten_ ? std::optional(lastByte_) : std::nullopt, fits_);
        switch (form.kind) {
        case CharForm::Kind::Own:
            latin1(form.byte);
            return;
        case CharForm::Kind::Composed:
            lastByte_ = form.byte; // the letter before, changed in place
            lastOwn_ = false;
            return;
        case CharForm::Kind::Replaced:
            replacedBy(form.fit);
            return;
        }
    }
    void broken() {
        replacedBy("?");
    }
    /// The line under way, from 0.
    [[nodiscard]] unsigned long long lineIndex() const {
        return outline_.lines;
    }
    void endAtTerminator(bool textAfter) {
        report_.endedEarly = true;
        report_.textAfterEnd = textAfter;
        report_.endLine = outline_.lines;
    }
    void finish() {
        // A last line without a break exists only when it holds a byte of text.
        if (lineBytes_ > 0) {
            endLine();
        }
        outline_.separator = ChooseSeparator(firstLine_.holds());
    }

private:
    size_t tookPlain(const unsigned char* bytes, size_t run, unsigned long long separators) {
        if (run == 0) {
            return 0;
        }
        if (lineBytes_ + run > maxLineBytes_) {
            plainText(bytes, run); // counted again within the bytes kept
            return run;
        }
        if (outline_.separator != 0) {
            countSeparators(separators);
        }
        outline_.keptBytes += run;
        lineBytes_ += run;
        wrote(bytes[run - 1], true);
        return run;
    }
    void wrote(unsigned char byte, bool own) {
        lastByte_ = byte;
        lastOwn_ = own;
        anyWritten_ = true;
        afterCr_ = false;
    }
    void replacedBy(std::string_view fit) {
        if (report_.replaced == 0) {
            report_.firstReplacedLine = outline_.lines;
        }
        ++report_.replaced;
        // A best fit holds no separator candidate, so that nothing is counted in it.
        if (lineBytes_ < maxLineBytes_) {
            outline_.keptBytes +=
                std::min<unsigned long long>(fit.size(), maxLineBytes_ - lineBytes_);
        }
        lineBytes_ += fit.size();
        if (!fit.empty()) {
            wrote(static_cast<unsigned char>(fit.back()), false);
        }
        lastOwn_ = false;
    }
    void endLine() {
        if (lineBytes_ > maxLineBytes_) {
            if (outline_.cutLines == 0) {
                outline_.firstCutLine = outline_.lines;
            }
            ++outline_.cutLines;
        }
        if (outline_.lines == 0) {
            // The first line is over: its bytes have all been looked at for the separator.
            outline_.separator = ChooseSeparator(firstLine_.holds());
            for (size_t k = 0; k < kSeparatorCandidates.size(); ++k) {
                if (kSeparatorCandidates[k] == outline_.separator) {
                    countSeparators(firstLineSeparators_[k]);
                }
            }
        }
        closeLineSeparators();
        ++outline_.lines;
        lineBytes_ = 0;
    }
    /// Separators kept in the line under way.
    void countSeparators(unsigned long long count) {
        outline_.separatorBytes += count;
        lineSeparators_ += count;
    }
    void closeLineSeparators() {
        outline_.widestSeparators = std::max(outline_.widestSeparators, lineSeparators_);
        lineSeparators_ = 0;
    }

    size_t maxLineBytes_;
    TextOutline& outline_;
    DecodeReport& report_;
    FirstLineScan firstLine_;
    std::array<unsigned long long, kSeparatorCandidates.size()> firstLineSeparators_{};
    unsigned long long lineBytes_ = 0;      // of the line under way, as decoded
    unsigned long long lineSeparators_ = 0; // kept in the line under way
    unsigned char lastByte_ = 0;            // the last byte written
    bool lastOwn_ = false;                  // ...was a character's own
    bool anyWritten_ = false;
    bool afterCr_ = false; // the last byte written was a CR
    FitCache fits_;
};

} // namespace

bool OutlineUtf8(ByteSource& source, const TextPlan& plan, size_t maxLineBytes,
                 TextOutline& outline, DecodeReport& report) {
    outline = TextOutline{};
    report = DecodeReport{};
    Utf8Outliner outliner(maxLineBytes, outline, report);
    std::optional<Utf8Guess> guess;
    if (plan.utf8Guessed) {
        guess.emplace(source, plan.layout.start);
    }
    const Utf8Verdict verdict =
        WalkUtf8(source, plan.layout.start, guess ? &*guess : nullptr, outliner);
    if (verdict != Utf8Verdict::Utf8) {
        // What was outlined is void: the text is 8-bit. Only the turning down is told.
        outline = TextOutline{};
        report = DecodeReport{};
        report.mostlyUtf8TurnedDown = verdict == Utf8Verdict::Windows1252ThoughMostlyUtf8;
        report.firstBrokenLine = guess->evidence().firstBrokenLine;
        return false;
    }
    outliner.finish();
    return true;
}
