// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/LoadNotes.h"

#include <vector>

namespace {

// Only a count of exactly 1 takes the singular, so zero takes the plural: counted(0, "ligne
// coupée", "lignes coupées") gives "0 lignes coupées".
std::string counted(unsigned long long count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string lineNumber(unsigned long long index) {
    // Told as an editor numbers the lines of the file: the first is line 1.
    return "ligne " + std::to_string(index + 1);
}

} // namespace

// The encoding sentence is built apart from the list of changes, and each nonzero count or set
// flag adds one part to that list.
std::string DescribeLoadNotes(const LoadNotes& notes) {
    std::string encoding;
    if (notes.mostlyUtf8ReadAsCp1252) {
        encoding = "Fichier lu en Windows-1252 : il est en grande partie en UTF-8 mais contient "
                   "des s\u00e9quences UTF-8 invalides (premi\u00e8re : " +
                   lineNumber(notes.firstBrokenUtf8Line) + ").";
    }
    std::vector<std::string> parts;
    if (notes.replaced > 0) {
        parts.push_back(counted(notes.replaced, "caract\u00e8re remplac\u00e9",
                                "caract\u00e8res remplac\u00e9s") +
                        " (premier : " + lineNumber(notes.firstReplacedLine) + ")");
    }
    if (notes.cutLines > 0) {
        parts.push_back(counted(notes.cutLines, "ligne coup\u00e9e", "lignes coup\u00e9es") +
                        " \u00e0 4096 octets (premi\u00e8re : " + lineNumber(notes.firstCutLine) +
                        ")");
    }
    if (notes.textAfterEnd) {
        parts.push_back("texte ignor\u00e9 apr\u00e8s un caract\u00e8re nul (" +
                        lineNumber(notes.endLine) + ")");
    }
    // With no change to tell, the result is the encoding sentence alone, which is empty unless the
    // text was read as Windows-1252 over mostly UTF-8.
    if (parts.empty()) {
        return encoding;
    }
    std::string message = encoding.empty() ? "" : encoding + " ";
    message += "Fichier lu avec des modifications : ";
    // Parts are joined by " ; " and the whole ends with a period: two parts A and B give "Fichier
    // lu avec des modifications : A ; B."
    for (size_t i = 0; i < parts.size(); ++i) {
        message += (i == 0 ? "" : " ; ") + parts[i];
    }
    return message + ".";
}
