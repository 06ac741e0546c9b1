// Cuts a text handed over in chunks of any size into lines: CR LF, a lone CR and a lone LF each
// end a line, a break at the very end opens no further line, and a line keeps at most its first
// bytes (4,096 in a table file). A CR LF split between two chunks is one break.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

class LineCutter {
public:
    static constexpr size_t kTableLineBytes = 4096;

    explicit LineCutter(size_t maxLineBytes = kTableLineBytes) : maxLineBytes_(maxLineBytes) {}

    /// Cuts the next chunk, calling onLine(std::string_view) for every line it completes.
    template <typename OnLine> void feed(std::string_view chunk, OnLine&& onLine);
    /// Ends the text: a last line without a break is handed over now.
    template <typename OnLine> void finish(OnLine&& onLine);

    /// Lines handed over so far.
    [[nodiscard]] unsigned long long lines() const { return lines_; }
    /// Lines that were longer than the limit, and the index (from 0) of the first of them.
    [[nodiscard]] unsigned long long cutLines() const { return cutLines_; }
    [[nodiscard]] unsigned long long firstCutLine() const { return firstCutLine_; }

private:
    template <typename OnLine> void hand(std::string_view line, bool cut, OnLine& onLine) {
        if (cut) {
            if (cutLines_ == 0) {
                firstCutLine_ = lines_;
            }
            ++cutLines_;
        }
        ++lines_;
        onLine(line);
    }
    static size_t find(std::string_view chunk, char byte, size_t pos) {
        const void* at = pos < chunk.size()
                             ? std::memchr(chunk.data() + pos, byte, chunk.size() - pos)
                             : nullptr;
        return at == nullptr ? std::string_view::npos
                             : static_cast<size_t>(static_cast<const char*>(at) - chunk.data());
    }

    size_t maxLineBytes_;
    std::string pending_; // the start of a line cut by a chunk boundary, within the limit
    bool pendingOpen_ = false;
    bool pendingCut_ = false;
    bool skipLf_ = false; // the chunk before ended with CR: a leading LF completes that break
    unsigned long long lines_ = 0;
    unsigned long long cutLines_ = 0;
    unsigned long long firstCutLine_ = 0;
};

template <typename OnLine> void LineCutter::feed(std::string_view chunk, OnLine&& onLine) {
    size_t pos = 0;
    if (skipLf_ && !chunk.empty()) {
        pos = chunk[0] == '\n' ? 1 : 0;
        skipLf_ = false;
    }
    // The next CR and the next LF are each looked up once and kept until passed, so every
    // byte is scanned once whatever the mix of line ends.
    size_t nextCr = find(chunk, '\r', pos);
    size_t nextLf = find(chunk, '\n', pos);
    while (pos < chunk.size()) {
        if (nextCr < pos) {
            nextCr = find(chunk, '\r', pos);
        }
        if (nextLf < pos) {
            nextLf = find(chunk, '\n', pos);
        }
        const size_t end = std::min(nextCr, nextLf);
        const size_t stop = end == std::string_view::npos ? chunk.size() : end;
        const std::string_view piece = chunk.substr(pos, stop - pos);
        if (end == std::string_view::npos || pendingOpen_) {
            const size_t room = maxLineBytes_ - std::min(maxLineBytes_, pending_.size());
            pending_.append(piece.substr(0, room));
            pendingCut_ = pendingCut_ || piece.size() > room;
            pendingOpen_ = true;
            if (end == std::string_view::npos) {
                return;
            }
            hand(pending_, pendingCut_, onLine);
            pending_.clear();
            pendingOpen_ = false;
            pendingCut_ = false;
        } else {
            hand(piece.substr(0, maxLineBytes_), piece.size() > maxLineBytes_, onLine);
        }
        pos = end + 1;
        if (chunk[end] == '\r') {
            if (pos == chunk.size()) {
                skipLf_ = true;
            } else if (chunk[pos] == '\n') {
                ++pos;
            }
        }
    }
}

template <typename OnLine> void LineCutter::finish(OnLine&& onLine) {
    if (pendingOpen_) {
        hand(pending_, pendingCut_, onLine);
        pending_.clear();
        pendingOpen_ = false;
        pendingCut_ = false;
    }
    skipLf_ = false;
}
