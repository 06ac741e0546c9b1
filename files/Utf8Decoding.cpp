// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 into the table's Windows-1252 text: the walk's writing sink.
#include "files/Cp1252Writer.h"
#include "files/Utf8Walk.h"

namespace {

/// Copies the run of ASCII bytes other than NUL at the start of bytes to to, up to n bytes;
/// returns its length.
size_t copyPlain(const unsigned char* bytes, char* to, size_t n) {
    const size_t run = AsciiRun(bytes, n);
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

/// Writes what the walk finds into the writer. ASCII, the accented letters of Latin text
/// (U+0080-U+00FF) and the other characters with a Windows-1252 byte of their own, nearly all
/// of a table, are written straight into the writer's room; anything else (replaced, or an
/// accent written apart) goes through the writer. Opening a room clears it, so after such a
/// character the next room starts small and doubles while the text stays plain: a text full of
/// characters outside Windows-1252 costs a few bytes cleared for each, not the rest of the chunk.
class Utf8Writing {
public:
    static constexpr bool kJudges = false;

    explicit Utf8Writing(Cp1252Writer& writer) : writer_(writer) {}

    void startChunk(const unsigned char*, size_t size) {
        openRoom(size, size);
        nextRoom_ = kFirstRoom;
    }
    size_t plain(const unsigned char* bytes, size_t size) {
        if (to_ == roomEnd_) {
            writer_.written(room_, to_);
            openRoom(size, nextRoom_);
            nextRoom_ = std::min(nextRoom_ * 2, kLargestRoom);
        }
        const size_t space = std::min(size, static_cast<size_t>(roomEnd_ - to_));
        const size_t run =
            space >= 16 ? storePlainBlocks(bytes, to_, space) : copyPlain(bytes, to_, space);
        to_ += run;
        return run;
    }
    void latin1(unsigned char byte) { *to_++ = static_cast<char>(byte); }
    void character(char32_t c) {
        // A curly apostrophe, a dash, a euro sign: its own byte, written in the room like a
        // letter of Latin-1, which a sequence of two bytes or more always has room for.
        if (const auto byte = OwnCp1252Byte(c)) {
            *to_++ = static_cast<char>(*byte);
            return;
        }
        writer_.written(room_, to_);
        writer_.character(c);
        closeRoom();
    }
    void broken() {
        writer_.written(room_, to_);
        writer_.broken();
        closeRoom();
    }
    void endAtTerminator(bool textAfter) {
        writer_.written(room_, to_);
        writer_.endAtTerminator(textAfter);
    }
    void endChunk() {
        writer_.written(room_, to_);
        writer_.handOn();
    }

private:
    static constexpr size_t kFirstRoom = 64;
    static constexpr size_t kLargestRoom = size_t{1} << 16;

    /// A room of up to wanted bytes, no more than the size bytes left of the chunk.
    void openRoom(size_t size, size_t wanted) {
        const size_t n = std::min(size, wanted);
        room_ = writer_.room(n);
        to_ = room_;
        roomEnd_ = room_ + n;
    }
    /// Written through the writer: the next plain text opens a small room of its own.
    void closeRoom() {
        writer_.room(0);
        room_ = to_ = roomEnd_ = nullptr;
        nextRoom_ = kFirstRoom;
    }

    Cp1252Writer& writer_;
    char* room_ = nullptr;
    char* to_ = nullptr;
    char* roomEnd_ = nullptr;
    size_t nextRoom_ = kFirstRoom;
};

} // namespace

void DecodeUtf8(ByteSource& source, unsigned long long start, Cp1252Writer& writer) {
    Utf8Writing sink(writer);
    WalkUtf8(source, start, nullptr, sink);
}
