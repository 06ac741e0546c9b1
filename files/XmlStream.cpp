// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/XmlStream.h"

#include "platform/JumelixError.h"

#include <expat.h>

#include <exception>
#include <memory>

namespace {

/// The handler's failure is kept while expat unwinds (an exception must not cross its C frames).
struct ParseState {
    // Lets a callback stop expat once a handler has failed.
    XML_Parser parser;
    XmlHandler& handler;
    // Holds the first handler exception; empty while parsing goes well.
    std::exception_ptr failure;
};

// Runs one handler step. Once a failure is kept, later callbacks do nothing; an exception is
// caught and kept, and the parser is stopped for good (not resumable).
template <typename Step> void guarded(void* data, Step&& step) {
    auto& state = *static_cast<ParseState*>(data);
    if (state.failure) {
        return;
    }
    try {
        step(state.handler);
    } catch (...) {
        state.failure = std::current_exception();
        XML_StopParser(state.parser, XML_FALSE);
    }
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    guarded(data, [&](XmlHandler& handler) {
        handler.start(LocalName(name), XmlAttributes(attributes));
    });
}

void XMLCALL onEnd(void* data, const XML_Char* name) {
    guarded(data, [&](XmlHandler& handler) { handler.end(LocalName(name)); });
}

// expat's text is not null-terminated and one run of text can arrive over several calls, so the
// handler may get it in pieces.
void XMLCALL onText(void* data, const XML_Char* text, int length) {
    guarded(data, [&](XmlHandler& handler) {
        handler.text(std::string_view(text, static_cast<size_t>(length)));
    });
}

/// A workbook part never declares a document type: one that does is crafted (entities that
/// expand without end) and is refused before any entity is read.
void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    // Throws inside guarded, so the refusal is kept as the failure and the parser stops at the
    // declaration.
    guarded(data, [](XmlHandler&) -> void {
        throw JumelixError("classeur refus\u00e9 : d\u00e9claration de type de document");
    });
}

struct ParserFree {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

} // namespace

// Walks the name-value pairs two at a time until the null name. A null list yields nullptr, and
// the first attribute whose local name matches wins, so r:id is found as id.
const char* XmlAttributes::get(std::string_view localName) const {
    for (const char** pair = pairs_; pair != nullptr && *pair != nullptr; pair += 2) {
        if (LocalName(pair[0]) == localName) {
            return pair[1];
        }
    }
    return nullptr;
}

// Cuts at the last colon: a:b:c gives c, and a name with no colon is returned whole.
std::string_view LocalName(std::string_view name) {
    const size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

void ParseXmlEntry(const ZipArchive& archive, const std::string& entry, XmlHandler& handler) {
    const std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFree> parser(
        XML_ParserCreate("UTF-8"));
    if (!parser) {
        throw std::bad_alloc();
    }
    ParseState state{parser.get(), handler, nullptr};
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(parser.get(), onStart, onEnd);
    XML_SetCharacterDataHandler(parser.get(), onText);
    XML_SetStartDoctypeDeclHandler(parser.get(), onDoctype);
    // A kept handler exception takes precedence over expat's own error, which after a stop only
    // reports the abort.
    auto fail = [&] {
        if (state.failure) {
            std::rethrow_exception(state.failure);
        }
        throw JumelixError("classeur endommag\u00e9 (XML mal form\u00e9 dans " + entry +
                           ", ligne " + std::to_string(XML_GetCurrentLineNumber(parser.get())) +
                           " : " + XML_ErrorString(XML_GetErrorCode(parser.get())) + ")");
    };
    // Each piece is fed as not final; pieces from ZipArchive::read are at most 256 KiB, so the int
    // cast holds.
    archive.read(entry, [&](std::string_view piece) {
        if (XML_Parse(parser.get(), piece.data(), static_cast<int>(piece.size()), XML_FALSE) !=
            XML_STATUS_OK) {
            fail();
        }
    });
    // The final call makes expat check that the document is complete, catching for example an
    // unclosed root element.
    if (XML_Parse(parser.get(), nullptr, 0, XML_TRUE) != XML_STATUS_OK) {
        fail();
    }
    // Rethrows a handler failure that the parse status did not report.
    if (state.failure) {
        std::rethrow_exception(state.failure);
    }
}
