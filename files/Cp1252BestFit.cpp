// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/Cp1252BestFit.h"

#include "files/TextDecoding.h"
#include "table/SeededHash.h"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <memory>
#include <mutex>

namespace {

// Keeps a best fit free of control bytes (tab, CR and LF fall below 0x20), of 0x7F, and of the
// separator candidates semicolon, comma and colon, so a replacement never cuts a line or adds a
// field.
bool allowedInBestFit(unsigned char byte) {
    return byte >= 0x20 && byte != 0x7F && byte != ';' && byte != ',' && byte != ':';
}

} // namespace

// Hashes the code point's four bytes, lowest first, through HashBytes, so the bucket comes from
// that hash and not from the raw number.
size_t CodePointHash::operator()(char32_t c) const noexcept {
    const char bytes[4] = {static_cast<char>(c), static_cast<char>(c >> 8),
                           static_cast<char>(c >> 16), static_cast<char>(c >> 24)};
    return static_cast<size_t>(HashBytes(std::string_view(bytes, sizeof bytes)));
}

std::string BestFitOf(char32_t c) {
    // The compatibility form first, so that a full-width or mathematical letter gives the plain
    // one. The transliterator is costly to build and not safe to share between threads: one,
    // built on first use, behind a lock, with every answer kept.
    static std::mutex lock;
    static std::unique_ptr<icu::Transliterator> transliterator;
    // Set before the attempt, so a failed creation is never retried: every character not yet
    // cached then gets "?".
    static bool built = false;
    static FitCache answers;
    const std::lock_guard<std::mutex> guard(lock);
    if (const auto found = answers.find(c); found != answers.end()) {
        return found->second;
    }
    if (!built) {
        built = true;
        UErrorCode status = U_ZERO_ERROR;
        transliterator.reset(icu::Transliterator::createInstance(
            icu::UnicodeString::fromUTF8("NFKC; Any-Latin; Latin-ASCII"), UTRANS_FORWARD, status));
        // A failed creation drops whatever instance came back, which sends this and every later
        // uncached character to "?".
        if (U_FAILURE(status)) {
            transliterator.reset();
        }
    }
    std::string fit;
    if (transliterator) {
        icu::UnicodeString text(static_cast<UChar32>(c));
        transliterator->transliterate(text);
        // Walks the result by code point: a part above U+FFFF moves i on by 2 UTF-16 units. One
        // part without a byte of its own, or one that allowedInBestFit refuses, turns the whole
        // fit into "?" and drops any letters already pushed.
        for (int32_t i = 0; i < text.length();) {
            const UChar32 part = text.char32At(i);
            i += U16_LENGTH(part);
            const auto byte = OwnCp1252Byte(static_cast<char32_t>(part));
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
    // Cached whatever it is, "?" and empty included, so each character goes through the
    // transliterator at most once.
    answers.emplace(c, fit);
    return fit;
}

// Tries three forms in turn: own byte, composition with the byte before, best fit. Example:
// previous 'e' (0x65) then U+0301 compose to U+00E9, whose own byte is 0xE9, so the result is
// Composed with byte 0xE9.
CharForm FormOf(char32_t c, std::optional<unsigned char> previous, FitCache& fits) {
    if (const auto byte = OwnCp1252Byte(c)) {
        return {CharForm::Kind::Own, *byte, {}};
    }
    // Only a combining mark (non-zero class) is tried, and only when the caller says the byte
    // before is a character's own.
    if (previous && u_getCombiningClass(static_cast<UChar32>(c)) != 0) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
        const char32_t letter = Cp1252ToCodePoint(*previous);
        if (U_SUCCESS(status)) {
            const UChar32 pair =
                nfc->composePair(static_cast<UChar32>(letter), static_cast<UChar32>(c));
            // A negative pair means no composite exists; a composite without a byte of its own
            // falls through to the best fit.
            if (pair >= 0) {
                if (const auto byte = OwnCp1252Byte(static_cast<char32_t>(pair))) {
                    return {CharForm::Kind::Composed, *byte, {}};
                }
            }
        }
    }
    // The per-load cache is asked first, so the shared lock is taken once per distinct character;
    // the returned view points into the map's string, which stays in place across later inserts.
    auto found = fits.find(c);
    if (found == fits.end()) {
        found = fits.emplace(c, BestFitOf(c)).first;
    }
    return {CharForm::Kind::Replaced, 0, found->second};
}

// Returns false whenever a best fit was written, even an empty one.
bool AppendCp1252(char32_t codePoint, std::string& out) {
    if (const auto byte = OwnCp1252Byte(codePoint)) {
        out.push_back(static_cast<char>(*byte));
        return true;
    }
    out += BestFitOf(codePoint);
    return false;
}
