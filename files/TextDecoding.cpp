#include "files/TextDecoding.h"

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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A chunk and the text decoded from it stay in the processor's cache while the reader's passes
// take them.
constexpr size_t kChunkBytes = size_t{256} << 10;
// The first line looked at by the zero-byte test: a header is far shorter.
constexpr size_t kHeadBytes = 16384;

/// Windows-1252 bytes 0x80-0x9F and the characters they stand for, from ICU's converter; the
/// other bytes stand for the character of the same number.
struct Cp1252Table {
    std::array<char32_t, 256> codePointOfByte{};
    std::unordered_map<char32_t, unsigned char> byteOfCodePoint; // above U+00FF only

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
                byteOfCodePoint.emplace(static_cast<char32_t>(c), static_cast<unsigned char>(b));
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
    const auto& map = cp1252Table().byteOfCodePoint;
    const auto found = map.find(c);
    return found == map.end() ? std::nullopt : std::optional<unsigned char>(found->second);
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
    static std::unordered_map<char32_t, std::string> answers;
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

/// Bits set in a 16-bit mask, without the processor's own count, which not every x86-64 has.
inline unsigned bitsSet(unsigned mask) {
    mask = mask - ((mask >> 1) & 0x5555U);
    mask = (mask & 0x3333U) + ((mask >> 2) & 0x3333U);
    mask = (mask + (mask >> 4)) & 0x0F0FU;
    return (mask + (mask >> 8)) & 0x1FU;
}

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
        if (const auto byte = ownByte(c)) {
            out_.push_back(static_cast<char>(*byte));
            lastOwn_ = true;
            return;
        }
        if (lastOwn_ && !out_.empty() && u_getCombiningClass(static_cast<UChar32>(c)) != 0) {
            UErrorCode status = U_ZERO_ERROR;
            const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
            const char32_t previous =
                cp1252Table().codePointOfByte[static_cast<unsigned char>(out_.back())];
            if (U_SUCCESS(status)) {
                const UChar32 pair =
                    nfc->composePair(static_cast<UChar32>(previous), static_cast<UChar32>(c));
                if (pair >= 0) {
                    if (const auto byte = ownByte(static_cast<char32_t>(pair))) {
                        out_.back() = static_cast<char>(*byte);
                        lastOwn_ = false; // one accent per letter
                        return;
                    }
                }
            }
        }
        if (const auto found = fits_.find(c); found != fits_.end()) {
            replacedBy(found->second);
            return;
        }
        const std::string fit = bestFit(c);
        fits_.emplace(c, fit);
        replacedBy(fit);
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
    std::unordered_map<char32_t, std::string> fits_; // this load's answers, without the lock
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

/// Decodes UTF-8 from start. Strict, it gives up at the first broken sequence and returns
/// false; otherwise a broken sequence stands as "?".
bool decodeUtf8(ByteSource& source, unsigned long long start, Cp1252Writer& writer,
                bool strict = false) {
    bool broken = false;
    unsigned long long consumed = start;
    forEachChunk(source, start, [&](const unsigned char* bytes, size_t size, bool atEnd) {
        // Away from the end of the input, a character starting in the last three bytes may
        // run into the next chunk: it is read again from there.
        const size_t limit = atEnd ? size : size - std::min<size_t>(size, 3);
        size_t i = 0;
        // ASCII and the accented letters of Latin text (U+0080-U+00FF), nearly all of a table,
        // are written straight into the writer's room; anything else goes through the writer.
        // Opening a room clears it, so after such a character the next room starts small and
        // doubles while the text stays plain: a text full of curly apostrophes or dashes costs
        // a few bytes cleared for each, not the rest of the chunk.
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
            const size_t run =
                asciiRun(bytes + i, std::min(size - i, static_cast<size_t>(roomEnd - to)));
            if (run > 0) {
                std::memcpy(to, bytes + i, run);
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
            writer.written(room, to);
            if (bytes[i] == 0) {
                writer.endAtTerminator(AnyTextFrom(source, consumed + i + 1));
                return std::string_view::npos;
            }
            UChar32 c = 0;
            int32_t at = static_cast<int32_t>(i);
            U8_NEXT(bytes, at, static_cast<int32_t>(size), c);
            i = static_cast<size_t>(at);
            if (c < 0 && strict) {
                broken = true;
                return std::string_view::npos;
            }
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
    return !broken;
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

bool IsUtf8WithMultibyte(ByteSource& source) {
    bool valid = true;
    bool multibyte = false;
    forEachChunk(source, 0, [&](const unsigned char* bytes, size_t size, bool atEnd) {
        const size_t limit = atEnd ? size : size - std::min<size_t>(size, 3);
        size_t i = 0;
        while (i < limit) {
            i += asciiRun(bytes + i, size - i);
            if (i >= limit) {
                break;
            }
            if (bytes[i] == 0) {
                return std::string_view::npos; // the text ends here
            }
            UChar32 c = 0;
            int32_t at = static_cast<int32_t>(i);
            U8_NEXT(bytes, at, static_cast<int32_t>(size), c);
            if (c < 0) {
                valid = false;
                return std::string_view::npos;
            }
            multibyte = true;
            i = static_cast<size_t>(at);
        }
        return i;
    });
    return valid && multibyte;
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
    if (IsUtf8WithMultibyte(source)) {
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
    Cp1252Writer writer(out, report != nullptr ? *report : dropped, onText, report != nullptr);
    bool complete = true;
    if (plan.layout.encoding == TextEncoding::Utf8) {
        complete = decodeUtf8(source, plan.layout.start, writer, plan.utf8Guessed);
    } else {
        decodeUtf16(source, plan.layout.start, plan.layout.encoding == TextEncoding::Utf16Be,
                    writer);
    }
    if (complete) {
        writer.finish();
    }
    return complete;
}

bool AnyTextFrom(ByteSource& source, unsigned long long offset) {
    bool found = false;
    forEachChunk(source, offset, [&](const unsigned char* bytes, size_t size, bool) {
        found = std::any_of(bytes, bytes + size, [](unsigned char b) { return b != 0; });
        return found ? std::string_view::npos : size;
    });
    return found;
}

bool AppendCp1252(char32_t codePoint, std::string& out) {
    if (const auto byte = ownByte(codePoint)) {
        out.push_back(static_cast<char>(*byte));
        return true;
    }
    out += bestFit(codePoint);
    return false;
}
