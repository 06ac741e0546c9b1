// SPDX-License-Identifier: GPL-3.0-or-later
// An open file descriptor owned by one object: closed when the object goes, whichever way the
// code leaves the scope.
#pragma once

#include <cerrno>
#include <string_view>
#include <unistd.h>
#include <utility>

/// Writes every byte to fd, going on after an interruption or a short write. Throws
/// JumelixError with the system's error.
void WriteAllToDescriptor(int fd, std::string_view bytes);

/// Reads at most n bytes at `offset` without moving the descriptor's position. Returns the count
/// read, 0 at the end; throws JumelixError with the system's error.
size_t ReadAtOffset(int fd, unsigned long long offset, char* out, size_t n);

class UniqueFd {
public:
    UniqueFd() noexcept = default;
    /// Takes ownership of `fd`; -1 (what a failed open returns) owns nothing.
    explicit UniqueFd(int fd) noexcept : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    [[nodiscard]] int get() const noexcept { return fd_; }
    [[nodiscard]] explicit operator bool() const noexcept { return fd_ >= 0; }
    /// Gives the descriptor up without closing it; owns nothing afterwards.
    [[nodiscard]] int release() noexcept { return std::exchange(fd_, -1); }
    /// Closes the descriptor owned, if any, ignoring errors (nothing written is at stake), then
    /// owns `fd`.
    void reset(int fd = -1) noexcept {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }
    /// Closes now, for a writer: a late write error (a full disk over NFS) only shows here.
    /// Returns 0, or the errno of the failure. Owns nothing afterwards either way.
    [[nodiscard]] int close() noexcept {
        const int fd = release();
        if (fd < 0 || ::close(fd) == 0) {
            return 0;
        }
        return errno;
    }

private:
    int fd_ = -1;
};
