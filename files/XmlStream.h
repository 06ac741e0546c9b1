// SPDX-License-Identifier: GPL-3.0-or-later
// An XML part of a workbook parsed by expat as its inflated pieces come: elements and text are
// handed to a handler by their local names (the namespace prefix dropped), and a part that is
// not well formed, or declares a document type, fails with the part's name.
#pragma once

#include "files/ZipArchive.h"

#include <string>
#include <string_view>

/// An element's attributes as expat gives them: name, value, name, value, ..., null.
class XmlAttributes {
public:
    explicit XmlAttributes(const char** pairs) : pairs_(pairs) {}
    /// The value of the attribute of that local name; none when absent.
    [[nodiscard]] const char* get(std::string_view localName) const;

private:
    const char** pairs_;
};

class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    virtual void start(std::string_view name, const XmlAttributes& attributes) = 0;
    virtual void end(std::string_view name) = 0;
    virtual void text(std::string_view utf8) = 0;
};

/// The name without its namespace prefix ("table:table-cell" gives "table-cell").
[[nodiscard]] std::string_view LocalName(std::string_view name);

/// Parses the entry of the archive through the handler. Throws JumelixError for a missing,
/// damaged or ill-formed part, and what the handler throws.
void ParseXmlEntry(const ZipArchive& archive, const std::string& entry, XmlHandler& handler);
