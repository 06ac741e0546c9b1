#include "files/TextDecoding.h"

#include "files/LineCutter.h"
#include "files/SeparatorChoice.h"
#include "table/SeededHash.h"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

/// The characters a text brings are user data: their cache is keyed, so that a text made of
/// characters chosen to share one bucket of the standard hash cannot make each look-up walk them.
struct CodePointHash {
    size_t operator()(char32_t c) const noexcept {
        const char bytes[4] = {static_cast<char>(c), static_cast<char>(c >> 8),
                               static_cast<char>(c >> 16), static_cast<char>(c >> 24)};
        return static_cast<size_t>(HashBytes(std::string_view(bytes, sizeof bytes)));
    }
};

// A chunk and the text decoded from it stay in the processor's cache while the reader's passes
// take them.
constexpr size_t kChunkBytes = size_t{256} << 10;
// The first line looked at by the zero-byte test: a header is far shorter.
constexpr size_t kHeadBytes = 16384;

/// Windows-1252 bytes 0x80-0x9F and the characters they stand for, from ICU's converter; the
/// other bytes stand for the character of the same number.
struct Cp1252Table {
    std::array<char32_t, 256> codePointOfByte{};
    // The byte of each character above U+00FF that has one, by its number less 0x100; 0 where
    // there is none. The characters run no further than a few thousand (™ is the last).
    std::vector<unsigned char> byteAbove;

    Cp1252Table() {
        for (int b = 0; b < 256; ++b) {
            codePointOfByte[static_cast<size_t>(b)] = static_cast<char32_t>(b);
        }
        UErrorCode status = U_ZERO_ERROR;
        UConverter* converter = ucnv_open("windows-1252", &status);
        if (U_FAILURE(status)) {
            return;
        }
        for (int b = 0x80; b < 0xA0; ++b) {
            const char byte = static_cast<char>(b);
            const char* in = &byte;
            status = U_ZERO_ERROR;
            const UChar32 c = ucnv_getNextUChar(converter, &in, in + 1, &status);
            ucnv_reset(converter);
            if (U_SUCCESS(status) && c > 0xFF) {
                codePointOfByte[static_cast<size_t>(b)] = static_cast<char32_t>(c);
                const auto at = static_cast<size_t>(c) - 0x100;
                byteAbove.resize(std::max(byteAbove.size(), at + 1));
                byteAbove[at] = static_cast<unsigned char>(b);
            }
        }
        ucnv_close(converter);
    }
};

const Cp1252Table& cp1252Table() {
    static const Cp1252Table table;
    return table;
}

std::optional<unsigned char> ownByte(char32_t c) {
    if (c <= 0xFF) {
        return static_cast<unsigned char>(c);
    }
    const auto& bytes = cp1252Table().byteAbove;
    const size_t at = static_cast<size_t>(c) - 0x100;
    if (at < bytes.size() && bytes[at] != 0) {
        return bytes[at];
    }
    return std::nullopt;
}

bool allowedInBestFit(unsigned char byte) {
    return byte >= 0x20 && byte != 0x7F && byte != ';' && byte != ',' && byte != ':';
}

/// The Latin/ASCII best fit of one character (its compatibility form first, so that a
/// full-width or mathematical letter gives the plain one), "?" when there is none that can stand in
/// a cell. The transliterator is costly to build and not safe to share between threads: one, built
/// on first use, behind a lock, with every answer kept.
std::string bestFit(char32_t c) {
    static std::mutex lock;
    static std::unique_ptr<icu::Transliterator> transliterator;
    static bool built = false;
    static std::unordered_map<char32_t, std::string, CodePointHash> answers;
    const std::lock_guard<std::mutex> guard(lock);
    if (const auto found = answers.find(c); found != answers.end()) {
        return found->second;
    }
    if (!built) {
        built = true;
        UErrorCode status = U_ZERO_ERROR;
        transliterator.reset(icu::Transliterator::createInstance(
            icu::UnicodeString::fromUTF8("NFKC; Any-Latin; Latin-ASCII"), UTRANS_FORWARD, status));
        if (U_FAILURE(status)) {
            transliterator.reset();
        }
    }
    std::string fit;
    if (transliterator) {
        icu::UnicodeString text(static_cast<UChar32>(c));
        transliterator->transliterate(text);
        for (int32_t i = 0; i < text.length();) {
            const UChar32 part = text.char32At(i);
            i += U16_LENGTH(part);
            const auto byte = ownByte(static_cast<char32_t>(part));
            if (!byte || !allowedInBestFit(*byte)) {
                fit = "?";
                break;
            }
            fit.push_back(static_cast<char>(*byte));
        }
        // A character that leaves nothing behind (a lone accent, a zero-width space) is dropped.
    } else {
        fit = "?";
    }
    answers.emplace(c, fit);
    return fit;
}

/// This load's best fits, asked of the shared store once each, without its lock.
using FitCache = std::unordered_map<char32_t, std::string, CodePointHash>;

/// What one character becomes in the Windows-1252 text.
struct CharForm {
    enum class Kind { Own, Composed, Replaced };
    Kind kind = Kind::Own;
    unsigned char byte = 0; // Own: its byte; Composed: the new byte of the letter before it
    std::string_view fit;   // Replaced: what stands in its place, possibly nothing
};

/// The form of c, where previous is the byte written just before it when that byte is a
/// character's own (an accent written apart composes with it when Windows-1252 has the pair).
CharForm formOf(char32_t c, std::optional<unsigned char> previous, FitCache& fits) {
    if (const auto byte = ownByte(c)) {
        return {CharForm::Kind::Own, *byte, {}};
    }
    if (previous && u_getCombiningClass(static_cast<UChar32>(c)) != 0) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
        const char32_t letter = cp1252Table().codePointOfByte[*previous];
        if (U_SUCCESS(status)) {
            const UChar32 pair =
                nfc->composePair(static_cast<UChar32>(letter), static_cast<UChar32>(c));
            if (pair >= 0) {
                if (const auto byte = ownByte(static_cast<char32_t>(pair))) {
                    return {CharForm::Kind::Composed, *byte, {}};
                }
            }
        }
    }
    auto found = fits.find(c);
    if (found == fits.end()) {
        found = fits.emplace(c, bestFit(c)).first;
    }
    return {CharForm::Kind::Replaced, 0, found->second};
}

/// Bits set in a 16-bit mask, without the processor's own count, which not every x86-64 has.
inline unsigned bitsSet(unsigned mask) {
    mask = mask - ((mask >> 1) & 0x5555U);
    mask = (mask & 0x3333U) + ((mask >> 2) & 0x3333U);
    mask = (mask + (mask >> 4)) & 0x0F0FU;
    return (mask + (mask >> 8)) & 0x1FU;
}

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
        if (!ownByte(wideAt(bytes + __builtin_ctz(wide)))) {
            return false;
        }
    }
    return true;
}
#endif

/// Writes characters into the Windows-1252 text, counting those replaced and composing an
/// accent written apart ("e" then U+0301) with its letter when Windows-1252 has the pair.
class Cp1252Writer {
public:
    Cp1252Writer(std::string& out, DecodeReport& report) : out_(out), report_(report) {}
    /// Hands the text on in pieces instead of keeping it whole in out.
    /// Where nothing is told (the report is dropped), the lines handed on are not counted.
    Cp1252Writer(std::string& out, DecodeReport& report, const TextPieceSink& sink,
                 bool countBreaks)
        : out_(out), report_(report), sink_(&sink), countBreaks_(countBreaks) {}

    /// Hands on the text written so far but its last byte, which an accent written apart may
    /// still change.
    void handOn() {
        if (sink_ != nullptr && out_.size() > 1) {
            handFirst(out_.size() - 1);
        }
    }
    /// Hands on the rest of the text.
    void finish() {
        if (sink_ != nullptr && !out_.empty()) {
            handFirst(out_.size());
        }
    }

    void ascii(std::string_view run) {
        out_.append(run);
        lastOwn_ = true;
    }
    /// Room at the end of the text for up to n characters that are their own byte, to be
    /// written there directly and then told with written(); nothing else may be written between.
    char* room(size_t n) {
        roomStart_ = out_.size();
        out_.resize(roomStart_ + n);
        return out_.data() + roomStart_;
    }
    /// The text written into the room runs from room to end.
    void written(const char* room, const char* end) {
        const auto count = static_cast<size_t>(end - room);
        out_.resize(roomStart_ + count);
        if (count > 0) {
            lastOwn_ = true;
        }
    }
    void character(char32_t c) {
        const std::optional<unsigned char> previous =
            lastOwn_ && !out_.empty() ? std::optional<unsigned char>(out_.back()) : std::nullopt;
        const CharForm form = formOf(c, previous, fits_);
        switch (form.kind) {
        case CharForm::Kind::Own:
            out_.push_back(static_cast<char>(form.byte));
            lastOwn_ = true;
            return;
        case CharForm::Kind::Composed:
            out_.back() = static_cast<char>(form.byte);
            lastOwn_ = false; // one accent per letter
            return;
        case CharForm::Kind::Replaced:
            replacedBy(form.fit);
            return;
        }
    }
    /// Bytes that are no character (broken UTF-8, a lone surrogate) stand as "?".
    void broken() { replacedBy("?"); }
    /// A byte of no use left over (the odd last byte of UTF-16) is dropped, and counted.
    void dropped() { replacedBy(""); }

    void endAtTerminator(bool textAfter) {
        report_.endedEarly = true;
        report_.textAfterEnd = textAfter;
        report_.endLine = linesSoFar();
    }

private:
    void replacedBy(std::string_view fit) {
        if (report_.replaced == 0) {
            report_.firstReplacedLine = linesSoFar();
        }
        ++report_.replaced;
        out_.append(fit);
        lastOwn_ = false;
    }
    /// Line breaks in text, a CR LF being one; afterCr tells whether the text before ended
    /// with CR, and is left telling whether this one does.
    static unsigned long long breaksIn(std::string_view text, bool& afterCr) {
        unsigned long long breaks = 0;
        bool previousCr = afterCr;
        size_t i = 0;
#if defined(__SSE2__)
        // Sixteen bytes at a time: every CR, and every LF not just after a CR.
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        for (; i + 16 <= text.size(); i += 16) {
            const __m128i block =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
            const auto crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, cr)));
            const auto lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lf)));
            const unsigned afterCrs = (crs << 1 | (previousCr ? 1U : 0U)) & 0xFFFFU;
            breaks += bitsSet(crs) + bitsSet(lfs & ~afterCrs);
            previousCr = (crs & 0x8000U) != 0;
        }
#endif
        for (; i < text.size(); ++i) {
            const char byte = text[i];
            breaks += byte == '\r' || (byte == '\n' && !previousCr) ? 1 : 0;
            previousCr = byte == '\r';
        }
        afterCr = previousCr;
        return breaks;
    }
    void handFirst(size_t count) {
        const std::string_view piece(out_.data(), count);
        if (countBreaks_) {
            breaksHanded_ += breaksIn(piece, handedEndsWithCr_);
        }
        (*sink_)(piece);
        out_.erase(0, count);
    }
    /// Line breaks written so far: asked once per load at most, so counted on demand in what
    /// is not yet handed on.
    unsigned long long linesSoFar() const {
        bool afterCr = handedEndsWithCr_;
        return breaksHanded_ + breaksIn(out_, afterCr);
    }

    std::string& out_;
    DecodeReport& report_;
    const TextPieceSink* sink_ = nullptr;
    bool countBreaks_ = true;
    size_t roomStart_ = 0;
    unsigned long long breaksHanded_ = 0; // in the text already handed on
    bool handedEndsWithCr_ = false;
    FitCache fits_;
    bool lastOwn_ = false;
};

/// Length of the run of ASCII bytes other than NUL at the start of bytes.
size_t asciiRun(const unsigned char* bytes, size_t size) {
    size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: a byte with its high bit set or equal to zero ends the run.
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= size; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const int stop = _mm_movemask_epi8(block) | _mm_movemask_epi8(_mm_cmpeq_epi8(block, zero));
        if (stop != 0) {
            return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(stop)));
        }
    }
#else
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    constexpr uint64_t kLow = 0x0101010101010101ULL;
    for (; i + 8 <= size; i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, bytes + i, 8);
        const bool highBit = (word & kHigh) != 0;
        const bool zeroByte = ((word - kLow) & ~word & kHigh) != 0;
        if (highBit || zeroByte) {
            break;
        }
    }
#endif
    while (i < size && bytes[i] != 0 && bytes[i] < 0x80) {
        ++i;
    }
    return i;
}

/// Copies the run of ASCII bytes other than NUL at the start of bytes to to, up to n bytes;
/// returns its length.
size_t copyPlain(const unsigned char* bytes, char* to, size_t n) {
    const size_t run = asciiRun(bytes, n);
    std::memcpy(to, bytes, run);
    return run;
}

/// Like copyPlain for n of 16 or more: whole blocks of sixteen bytes are stored as they are
/// read, the block holding the end of the run included, so that a short run costs no copy of
/// its own. Bytes stored past the run's end lie within the n bytes of room, which the caller
/// writes over or leaves out.
size_t storePlainBlocks(const unsigned char* bytes, char* to, size_t n) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), block);
        const int stop = _mm_movemask_epi8(block) | _mm_movemask_epi8(_mm_cmpeq_epi8(block, zero));
        if (stop != 0) {
            return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(stop)));
        }
    }
    return i + copyPlain(bytes + i, to + i, n - i);
#else
    return copyPlain(bytes, to, n);
#endif
}

/// Reads the source a chunk at a time from offset, handing each to step(bytes, size, atEnd),
/// which returns how many bytes it used; bytes not used (a character cut by the chunk's end)
/// are read again at the start of the next chunk. step returns npos to stop.
template <typename Step>
void forEachChunk(ByteSource& source, unsigned long long offset, Step&& step) {
    // A text of known size smaller than a chunk takes a buffer of its size (a little more, so
    // that its end shows as a short read); a text whose size is unknown takes a whole chunk.
    const unsigned long long remaining = source.size() > offset ? source.size() - offset : 0;
    const size_t chunkBytes = remaining == 0 || remaining >= kChunkBytes
                                  ? kChunkBytes
                                  : static_cast<size_t>(remaining) + 4096;
    auto buffer = std::make_unique_for_overwrite<unsigned char[]>(chunkBytes);
    for (;;) {
        const size_t got = source.readAt(offset, reinterpret_cast<char*>(buffer.get()), chunkBytes);
        if (got == 0) {
            return;
        }
        const bool atEnd = got < chunkBytes || offset + got >= source.size();
        const size_t used = step(buffer.get(), got, atEnd);
        if (used == std::string_view::npos) {
            return;
        }
        offset += std::max<size_t>(used, atEnd ? got : 1);
    }
}

/// Decodes UTF-8 from start; a broken sequence stands as "?".
void decodeUtf8(ByteSource& source, unsigned long long start, Cp1252Writer& writer) {
    unsigned long long consumed = start;
    forEachChunk(source, start, [&](const unsigned char* bytes, size_t size, bool atEnd) {
        // Away from the end of the input, a character starting in the last three bytes may
        // run into the next chunk: it is read again from there.
        const size_t limit = atEnd ? size : size - std::min<size_t>(size, 3);
        size_t i = 0;
        // ASCII, the accented letters of Latin text (U+0080-U+00FF) and the other characters
        // with a Windows-1252 byte of their own, nearly all of a table, are written straight
        // into the writer's room; anything else (replaced, or an accent written apart) goes
        // through the writer. Opening a room clears it, so after such a character the next room
        // starts small and doubles while the text stays plain: a text full of characters
        // outside Windows-1252 costs a few bytes cleared for each, not the rest of the chunk.
        char* room = nullptr;
        char* to = nullptr;
        char* roomEnd = nullptr;
        auto openRoom = [&](size_t wanted) {
            const size_t n = std::min(size - i, wanted);
            room = writer.room(n);
            to = room;
            roomEnd = room + n;
        };
        constexpr size_t kFirstRoom = 64;
        constexpr size_t kLargestRoom = size_t{1} << 16;
        size_t nextRoom = kFirstRoom;
        openRoom(size);
        while (i < limit) {
            if (to == roomEnd) {
                writer.written(room, to);
                openRoom(nextRoom);
                nextRoom = std::min(nextRoom * 2, kLargestRoom);
            }
            const size_t space = std::min(size - i, static_cast<size_t>(roomEnd - to));
            const size_t run = space >= 16 ? storePlainBlocks(bytes + i, to, space)
                                           : copyPlain(bytes + i, to, space);
            if (run > 0) {
                to += run;
                i += run;
                continue;
            }
            if ((bytes[i] == 0xC2 || bytes[i] == 0xC3) && i + 1 < size &&
                (bytes[i + 1] & 0xC0) == 0x80) {
                *to++ = static_cast<char>((bytes[i] & 0x1F) << 6 | (bytes[i + 1] & 0x3F));
                i += 2;
                continue;
            }
            if (bytes[i] == 0) {
                writer.written(room, to);
                writer.endAtTerminator(AnyTextFrom(source, consumed + i + 1));
                return std::string_view::npos;
            }
            UChar32 c = 0;
            int32_t at = static_cast<int32_t>(i);
            U8_NEXT(bytes, at, static_cast<int32_t>(size), c);
            i = static_cast<size_t>(at);
            // A curly apostrophe, a dash, a euro sign: its own byte, written in the room like a
            // letter of Latin-1, which a sequence of two bytes or more always has room for.
            if (c >= 0) {
                if (const auto byte = ownByte(static_cast<char32_t>(c))) {
                    *to++ = static_cast<char>(*byte);
                    continue;
                }
            }
            writer.written(room, to);
            if (c < 0) {
                writer.broken();
            } else {
                writer.character(static_cast<char32_t>(c));
            }
            nextRoom = kFirstRoom;
            openRoom(nextRoom);
        }
        writer.written(room, to);
        consumed += i;
        writer.handOn();
        return i;
    });
}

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
/// what the decoder would report. The bytes a character becomes are those the writer gives.
class Utf8Outliner {
public:
    Utf8Outliner(size_t maxLineBytes, TextOutline& outline, DecodeReport& report)
        : maxLineBytes_(maxLineBytes), outline_(outline), report_(report) {}

    /// The first line is looked at in the input's bytes: a separator candidate, CR, LF or 0x1A
    /// is one byte that decodes to itself, and no other character gives one.
    void scanFirstLine(std::string_view bytes) { firstLine_.feed(bytes); }
    [[nodiscard]] bool firstLineComplete() const { return firstLine_.complete(); }

    /// ASCII text without a line break.
    void plain(const unsigned char* bytes, size_t n) {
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
                plain(bytes, run);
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
                separators += bitsSet(found & ((1U << before) - 1U));
                i += before;
                return tookPlain(bytes, i, separators);
            }
            separators += bitsSet(found);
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
            lines += (ends & (ends - 1U)) == 0 ? (ends != 0 ? 1 : 0) : bitsSet(ends);
            if (ends != 0) {
                // The widest line: the separators before each end belong to the line it ends.
                // Blocks without an end have been summed in the lanes since the last one.
                sumLanes();
                const auto found =
                    static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted)));
                // Those of this block were summed with the rest: taken back, then split.
                lineSeparators_ += separatorTotal - bitsSet(found) - separatorsSplit;
                separatorsSplit = separatorTotal;
                unsigned before = 0; // bits of the block already given to a line
                for (unsigned rest = ends; rest != 0; rest &= rest - 1U) {
                    const unsigned upTo = (rest & (0U - rest)) - 1U; // bits below this end
                    lineSeparators_ += bitsSet(found & upTo & ~before);
                    closeLineSeparators();
                    before = upTo;
                }
                lineSeparators_ += bitsSet(found & ~before);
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
            wrote(*ownByte(wideAt(bytes + i - 3)), true);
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
    /// A character of U+0080-U+00FF, whose byte is its number.
    void latin1(unsigned char byte) {
        outline_.keptBytes += lineBytes_ < maxLineBytes_ ? 1 : 0;
        ++lineBytes_;
        wrote(byte, true);
    }
    void character(char32_t c) {
        const CharForm form =
            formOf(c, lastOwn_ && anyWritten_ ? std::optional(lastByte_) : std::nullopt, fits_);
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
            plain(bytes, run); // counted again within the bytes kept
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

/// Outlines UTF-8 from start, reading the bytes exactly as decodeUtf8 does. With a guess, the
/// evidence of the bytes is gathered as they are read, and the outline stops as soon as the
/// text is found to be 8-bit; returns the verdict (Utf8 without a guess).
Utf8Verdict outlineUtf8(ByteSource& source, unsigned long long start, Utf8Guess* guess,
                        Utf8Outliner& outliner) {
    Utf8Verdict verdict = Utf8Verdict::Undecided;
    unsigned long long consumed = start;
    auto settled = [&](unsigned long long position) {
        verdict = guess->verdict(position, false);
        return verdict == Utf8Verdict::Windows1252 ||
               verdict == Utf8Verdict::Windows1252ThoughMostlyUtf8;
    };
    forEachChunk(source, start, [&](const unsigned char* bytes, size_t size, bool atEnd) {
        if (!outliner.firstLineComplete()) {
            const auto* nul = static_cast<const unsigned char*>(std::memchr(bytes, 0, size));
            outliner.scanFirstLine(
                std::string_view(reinterpret_cast<const char*>(bytes),
                                 nul == nullptr ? size : static_cast<size_t>(nul - bytes)));
        }
        const size_t limit = atEnd ? size : size - std::min<size_t>(size, 3);
        size_t i = 0;
        while (i < limit) {
#if defined(__SSE2__)
            if (const size_t simple = outliner.takeSimpleBlocks(bytes + i, size - i); simple > 0) {
                i += simple;
                continue;
            }
#endif
            const size_t run = outliner.takePlain(bytes + i, size - i);
            if (run > 0) {
                i += run;
                continue;
            }
            const unsigned char byte = bytes[i];
            if (byte == '\r' || byte == '\n') {
                outliner.lineBreak(byte);
                ++i;
                continue;
            }
            if ((byte == 0xC2 || byte == 0xC3) && i + 1 < size && (bytes[i + 1] & 0xC0) == 0x80) {
                outliner.latin1(
                    static_cast<unsigned char>((byte & 0x1F) << 6 | (bytes[i + 1] & 0x3F)));
                i += 2;
                continue;
            }
            if (byte == 0) {
                outliner.endAtTerminator(AnyTextFrom(source, consumed + i + 1));
                if (guess != nullptr) {
                    guess->passed(bytes, i);
                }
                consumed += i;
                return std::string_view::npos;
            }
            UChar32 c = 0;
            const size_t sequenceStart = i;
            int32_t at = static_cast<int32_t>(i);
            U8_NEXT(bytes, at, static_cast<int32_t>(size), c);
            i = static_cast<size_t>(at);
            if (c >= 0) {
                outliner.character(static_cast<char32_t>(c));
                continue;
            }
            outliner.broken();
            if (guess != nullptr) {
                guess->broken(bytes, consumed, sequenceStart, outliner.lineIndex());
                guess->passed(bytes, i);
                if (settled(consumed + i)) {
                    return std::string_view::npos;
                }
            }
        }
        if (guess != nullptr && guess->anyBroken()) {
            guess->passed(bytes, i);
            if (settled(consumed + i)) {
                return std::string_view::npos;
            }
        }
        if (guess != nullptr) {
            guess->nextPiece();
        }
        consumed += i;
        return i;
    });
    if (guess == nullptr) {
        return Utf8Verdict::Utf8;
    }
    if (verdict == Utf8Verdict::Windows1252 ||
        verdict == Utf8Verdict::Windows1252ThoughMostlyUtf8) {
        return verdict;
    }
    return guess->verdict(consumed, true);
}

/// Offset of the first byte above 0x7F before the end of the text, if any.
std::optional<unsigned long long> firstHighByte(ByteSource& source) {
    std::optional<unsigned long long> found;
    unsigned long long offset = 0;
    forEachChunk(source, 0, [&](const unsigned char* bytes, size_t size, bool) {
        const size_t run = asciiRun(bytes, size);
        if (run < size) {
            if (bytes[run] != 0) {
                found = offset + run;
            }
            return std::string_view::npos;
        }
        offset += size;
        return size;
    });
    return found;
}

void decodeUtf16(ByteSource& source, unsigned long long start, bool bigEndian,
                 Cp1252Writer& writer) {
    unsigned long long consumed = start;
    forEachChunk(source, start, [&](const unsigned char* bytes, size_t size, bool atEnd) {
        auto unitAt = [&](size_t i) -> char16_t {
            return bigEndian ? static_cast<char16_t>(bytes[i] << 8 | bytes[i + 1])
                             : static_cast<char16_t>(bytes[i + 1] << 8 | bytes[i]);
        };
        size_t i = 0;
        while (i + 2 <= size) {
            const char16_t unit = unitAt(i);
            if (unit == 0 || unit == 0x1A) {
                writer.endAtTerminator(AnyTextFrom(source, consumed + i + 2));
                return std::string_view::npos;
            }
            if (unit < 0x80) {
                const char byte = static_cast<char>(unit);
                writer.ascii(std::string_view(&byte, 1));
                i += 2;
                continue;
            }
            if (U16_IS_LEAD(unit)) {
                if (i + 4 > size && !atEnd) {
                    break; // its pair is in the next chunk
                }
                if (i + 4 <= size && U16_IS_TRAIL(unitAt(i + 2))) {
                    writer.character(
                        static_cast<char32_t>(U16_GET_SUPPLEMENTARY(unit, unitAt(i + 2))));
                    i += 4;
                    continue;
                }
                writer.broken();
            } else if (U16_IS_TRAIL(unit)) {
                writer.broken();
            } else {
                writer.character(unit);
            }
            i += 2;
        }
        if (atEnd && i < size) {
            writer.dropped(); // the odd last byte
            i = size;
        }
        consumed += i;
        writer.handOn();
        return i;
    });
}

} // namespace

std::optional<TextEncoding> TextEncodingFromName(std::string_view name) {
    struct Named {
        std::string_view name;
        TextEncoding encoding;
    };
    static constexpr Named kNames[] = {{"auto", TextEncoding::Auto},
                                       {"windows-1252", TextEncoding::Windows1252},
                                       {"utf-8", TextEncoding::Utf8},
                                       {"utf-16le", TextEncoding::Utf16Le},
                                       {"utf-16be", TextEncoding::Utf16Be}};
    for (const Named& named : kNames) {
        if (named.name == name) {
            return named.encoding;
        }
    }
    return std::nullopt;
}

std::optional<TextLayout> LayoutFromSignature(std::string_view head) {
    if (head.substr(0, 3) == "\xEF\xBB\xBF") {
        return TextLayout{TextEncoding::Utf8, 3};
    }
    if (head.substr(0, 2) == "\xFF\xFE") {
        return TextLayout{TextEncoding::Utf16Le, 2};
    }
    if (head.substr(0, 2) == "\xFE\xFF") {
        return TextLayout{TextEncoding::Utf16Be, 2};
    }
    return std::nullopt;
}

std::optional<TextEncoding> Utf16FromZeroBytes(std::string_view head) {
    const std::string_view line = head.substr(0, head.find_first_of("\r\n"));
    // Two characters at least: a lone byte before a NUL is more likely an 8-bit text cut short.
    if (line.size() < 4) {
        return std::nullopt;
    }
    bool littleEndian = true;
    bool bigEndian = true;
    for (size_t i = 0; i + 1 < line.size(); i += 2) {
        littleEndian = littleEndian && line[i] != '\0' && line[i + 1] == '\0';
        bigEndian = bigEndian && line[i] == '\0' && line[i + 1] != '\0';
    }
    if (littleEndian) {
        return TextEncoding::Utf16Le;
    }
    if (bigEndian) {
        return TextEncoding::Utf16Be;
    }
    return std::nullopt;
}

TextLayout DetectTextLayout(ByteSource& source, TextEncoding requested) {
    std::string head(kHeadBytes, '\0');
    head.resize(source.readAt(0, head.data(), head.size()));
    const auto signature = LayoutFromSignature(head);
    switch (requested) {
    case TextEncoding::Windows1252:
        return {TextEncoding::Windows1252, 0};
    case TextEncoding::Utf8:
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be:
        // A signature of the encoding asked for is dropped, any other bytes are text.
        return {requested, signature && signature->encoding == requested ? signature->start : 0};
    case TextEncoding::Auto:
        break;
    }
    if (signature) {
        return *signature;
    }
    if (const auto utf16 = Utf16FromZeroBytes(head)) {
        return {*utf16, 0};
    }
    // Judged as the reader judges it: the outline of the text as UTF-8 goes by the same bytes.
    const TextPlan guessed = {{TextEncoding::Utf8, 0}, true};
    TextOutline outline;
    DecodeReport report;
    if (firstHighByte(source) &&
        OutlineUtf8(source, guessed, LineCutter::kTableLineBytes, outline, report)) {
        return {TextEncoding::Utf8, 0};
    }
    return {TextEncoding::Windows1252, 0};
}

std::string DecodeToCp1252(ByteSource& source, const TextLayout& layout, DecodeReport& report) {
    std::string out;
    const unsigned long long bytes =
        source.size() > layout.start ? source.size() - layout.start : 0;
    out.reserve(static_cast<size_t>(layout.encoding == TextEncoding::Utf8 ? bytes : bytes / 2));
    Cp1252Writer writer(out, report);
    if (layout.encoding == TextEncoding::Utf8) {
        decodeUtf8(source, layout.start, writer);
    } else {
        decodeUtf16(source, layout.start, layout.encoding == TextEncoding::Utf16Be, writer);
    }
    return out;
}

TextPlan PlanText(ByteSource& source, TextEncoding requested) {
    std::string head(kHeadBytes, '\0');
    head.resize(source.readAt(0, head.data(), head.size()));
    const bool guessUtf8 =
        requested == TextEncoding::Auto && !LayoutFromSignature(head) && !Utf16FromZeroBytes(head);
    if (!guessUtf8) {
        return {DetectTextLayout(source, requested), false};
    }
    // A plain ASCII text reads alike either way: it is taken as it stands.
    if (!firstHighByte(source)) {
        return {{TextEncoding::Windows1252, 0}, false};
    }
    return {{TextEncoding::Utf8, 0}, true};
}

bool DecodeInPieces(ByteSource& source, const TextPlan& plan, DecodeReport* report,
                    const TextPieceSink& onText) {
    // A piece is handed on after each chunk of input; the last one's bytes stay in out.
    std::string out;
    // One buffer for every piece, no larger than the text needs.
    const unsigned long long textBytes =
        source.size() > plan.layout.start ? source.size() - plan.layout.start : 0;
    out.reserve(static_cast<size_t>(std::min<unsigned long long>(textBytes, kChunkBytes)) + 16);
    DecodeReport dropped;
    DecodeReport& told = report != nullptr ? *report : dropped;
    if (plan.layout.encoding == TextEncoding::Utf8 && plan.utf8Guessed) {
        TextOutline outline;
        if (!OutlineUtf8(source, plan, LineCutter::kTableLineBytes, outline, told)) {
            return false;
        }
        told = DecodeReport{};
    }
    Cp1252Writer writer(out, told, onText, report != nullptr);
    if (plan.layout.encoding == TextEncoding::Utf8) {
        decodeUtf8(source, plan.layout.start, writer);
    } else {
        decodeUtf16(source, plan.layout.start, plan.layout.encoding == TextEncoding::Utf16Be,
                    writer);
    }
    writer.finish();
    return true;
}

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
        outlineUtf8(source, plan.layout.start, guess ? &*guess : nullptr, outliner);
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

bool AnyTextFrom(ByteSource& source, unsigned long long offset) {
    // A sparse file's holes are zeros: passed over without reading them.
    std::vector<unsigned char> buffer(size_t{256} << 10);
    for (;;) {
        offset = source.dataFrom(offset);
        const size_t got =
            source.readAt(offset, reinterpret_cast<char*>(buffer.data()), buffer.size());
        if (got == 0) {
            return false;
        }
        if (std::any_of(buffer.data(), buffer.data() + got,
                        [](unsigned char b) { return b != 0; })) {
            return true;
        }
        offset += got;
    }
}

bool AppendCp1252(char32_t codePoint, std::string& out) {
    if (const auto byte = ownByte(codePoint)) {
        out.push_back(static_cast<char>(*byte));
        return true;
    }
    out += bestFit(codePoint);
    return false;
}
