// SPDX-License-Identifier: GPL-3.0-or-later
// The one error type of the core: a failure the user must read, carrying its French message.
#pragma once

#include <stdexcept>
#include <string>

class JumelixError : public std::runtime_error {
public:
    explicit JumelixError(const std::string& message) : std::runtime_error(message) {}

    /// The file error matching a system error number (errno), in the program's French wording.
    [[nodiscard]] static JumelixError fromErrno(int errorNumber);
    /// Like fromErrno, but tells a missing file from a missing folder on the way to it.
    [[nodiscard]] static JumelixError fromOpenErrno(int errorNumber, const std::string& path);
    /// A text that holds no line at all cannot become a table.
    [[nodiscard]] static JumelixError noLine();
    /// The file would not fit in the memory this machine can give.
    [[nodiscard]] static JumelixError tooLarge();
    /// A grid index below zero.
    [[nodiscard]] static JumelixError listIndexOutOfBounds(long index);
    [[nodiscard]] static JumelixError gridIndexOutOfBounds();
    [[nodiscard]] static JumelixError tooManyFixedRows();
    [[nodiscard]] static JumelixError tooManyFixedCols();
};

/// The cause of a system error number in French words ("plus de place sur le disque"), or null
/// for a number a file seldom meets.
[[nodiscard]] const char* ReasonOfErrno(int errorNumber);

/// The text of an error box: a full stop is added when the last character comes after "." in
/// byte order, so "Fichier introuvable" reads "Fichier introuvable." while "(-1)" stays as it is.
[[nodiscard]] std::string WithFinalFullStop(const std::string& message);
