// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/Workbook.h"

#include "files/EmptiedOnFailure.h"
#include "files/WorkbookReaders.h"
#include "platform/JumelixError.h"

#include <algorithm>
#include <array>
#include <new>

namespace {

constexpr std::string_view kOleSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
// Must equal the first 200 bytes of the mimetype entry exactly, so any extra byte within them
// means the archive is not taken as .ods.
constexpr std::string_view kOdsMimeType = "application/vnd.oasis.opendocument.spreadsheet";

/// Formats that hold no table, told by their first bytes.
struct ForeignSignature {
    // The leading bytes to match. The ones written with an explicit length give their byte count
    // outright.
    std::string_view head;
    // The French noun phrase that ends the refusal in NotATableMessage.
    const char* what;
};
// No head here is a prefix of another, because their first bytes all differ. At most one entry can
// match a given file.
constexpr std::array<ForeignSignature, 7> kForeign = {{
    {std::string_view("\x89PNG", 4), "une image PNG"},
    {std::string_view("\xFF\xD8\xFF", 3), "une image JPEG"},
    {"GIF8", "une image GIF"},
    {"%PDF", "un document PDF"},
    {"BM", "une image BMP"},
    {std::string_view("\x1F\x8B", 2), "une archive gzip"},
    {"Rar!", "une archive RAR"},
}};

// Reads up to n bytes from offset 0, looping because readAt may hand back fewer than asked. It
// stops at the first zero return, so a 3-byte file gives a 3-byte head and an empty file an empty
// one, which matches no signature.
std::string headOf(ByteSource& source, size_t n) {
    std::string head(n, '\0');
    size_t got = 0;
    while (got < n) {
        const size_t more = source.readAt(got, head.data() + got, n - got);
        if (more == 0) {
            break;
        }
        got += more;
    }
    head.resize(got);
    return head;
}

/// The kind of a zip archive from the parts it lists: a spreadsheet of either family, or none.
TableFileType zipKind(ByteSource& source) {
    try {
        // Opening the archive reads its listing. A JumelixError raised there lands in the catch
        // below.
        const ZipArchive archive(source);
        // The .xlsx workbook part is looked for first, so an archive holding both it and an .ods
        // mimetype counts as .xlsx.
        if (archive.has("xl/workbook.xml")) {
            return TableFileType::Xlsx;
        }
        if (archive.has("mimetype") && archive.head("mimetype", 200) == kOdsMimeType) {
            return TableFileType::Ods;
        }
        // A readable zip with neither part is Other, and NotATableMessage then keeps its default
        // text.
        return TableFileType::Other;
    } catch (const JumelixError&) {
        // A damaged archive is told as such by the reader it would go to: the .xlsx one.
        return TableFileType::Xlsx;
    }
}

/// Whether an OLE file holds an encrypted Office Open package (a protected .xlsx): its stream
/// names, in UTF-16, stand in the directory.
bool holdsEncryptedPackage(ByteSource& source) {
    // Built once: each letter followed by a zero byte, which is the name's UTF-16LE form, 32 bytes
    // long.
    static const std::string kName = [] {
        std::string name;
        for (const char c : std::string_view("EncryptedPackage")) {
            name += c;
            name += '\0';
        }
        return name;
    }();
    std::string buffer(size_t{1} << 16, '\0');
    std::string carried;
    unsigned long long offset = 0;
    // Scans the whole file until readAt returns 0 or the name is found.
    while (true) {
        const size_t got = source.readAt(offset, buffer.data(), buffer.size());
        if (got == 0) {
            return false;
        }
        offset += got;
        carried += std::string_view(buffer.data(), got);
        if (carried.find(kName) != std::string::npos) {
            return true;
        }
        // Keeps the last kName.size() bytes so a name split across two reads is still found. After
        // a 65536-byte read, carried shrinks to its last 32 bytes before the next read is
        // appended.
        carried.erase(0, carried.size() - std::min(carried.size(), kName.size()));
    }
}

} // namespace

TableFileType FileTypeOf(ByteSource& source) {
    const std::string head = headOf(source, 8);
    // The zip signature comes first and the OLE signature second; the foreign formats are only
    // tried when neither matches.
    if (HasZipSignature(head)) {
        return zipKind(source);
    }
    if (head.starts_with(kOleSignature)) {
        // Every OLE file counts as .xls here. A protected .xlsx, which is also OLE, is told apart
        // later by holdsEncryptedPackage when listing or loading.
        return TableFileType::Xls;
    }
    for (const ForeignSignature& foreign : kForeign) {
        if (head.starts_with(foreign.head)) {
            return TableFileType::Other;
        }
    }
    // Anything unrecognised, an empty file included, is read as delimited text.
    return TableFileType::Text;
}

std::string NotATableMessage(ByteSource& source) {
    const std::string head = headOf(source, 8);
    // Meant for kind Other. A zip that is no workbook matches no foreign head, so this default
    // stays.
    const char* what = "une archive zip qui n'est pas un classeur";
    for (const ForeignSignature& foreign : kForeign) {
        if (head.starts_with(foreign.head)) {
            // No break is needed, since at most one head can match.
            what = foreign.what;
        }
    }
    return std::string("ce fichier n'est ni un tableau de texte ni un classeur : c'est ") + what;
}

SheetChoice SheetChoiceFromText(std::string_view text) {
    // At most six digits keeps stoi within int.
    const bool digits =
        !text.empty() && text.size() <= 6 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    // Only a count above zero is a number. "12" gives sheet 12, while "0" or "000" become the
    // sheet name "0" or "000", and "Feuil1" is a name.
    if (digits && std::stoi(std::string(text)) > 0) {
        return {{}, std::stoi(std::string(text))};
    }
    return {std::string(text), 0};
}

size_t ChooseSheet(const std::vector<SheetEntry>& entries, const SheetChoice& choice) {
    if (entries.empty()) {
        throw JumelixError("le classeur ne contient aucune feuille");
    }
    size_t index = 0;
    // A name takes precedence over a number. find_if takes the earliest sheet with that name when
    // names repeat.
    if (!choice.name.empty()) {
        const auto found = std::find_if(entries.begin(), entries.end(),
                                        [&](const SheetEntry& e) { return e.name == choice.name; });
        if (found == entries.end()) {
            std::string names;
            for (const SheetEntry& entry : entries) {
                // Lists every sheet, each in French quotes and separated by commas, so the message
                // shows what could be chosen.
                names += (names.empty() ? "" : ", ") + ("\u00ab " + entry.name + " \u00bb");
            }
            throw JumelixError("feuille \u00ab " + choice.name +
                               " \u00bb introuvable (feuilles du classeur : " + names + ")");
        }
        index = static_cast<size_t>(found - entries.begin());
    } else if (choice.number > 0) {
        // Numbers count from 1: choosing 3 among 2 sheets throws, and choosing 2 gives index 1.
        // With neither name nor number set, the index stays 0.
        if (static_cast<size_t>(choice.number) > entries.size()) {
            throw JumelixError("feuille " + std::to_string(choice.number) +
                               " introuvable (le classeur en a " + std::to_string(entries.size()) +
                               ")");
        }
        index = static_cast<size_t>(choice.number - 1);
    }
    // This applies to the default choice as well, so a first sheet that is a chart throws instead
    // of moving on to the next sheet.
    if (!entries[index].cells) {
        throw JumelixError("la feuille \u00ab " + entries[index].name +
                           " \u00bb est un graphique : elle n'a pas de cellules");
    }
    return index;
}

std::vector<std::string> ListSheets(const std::string& path, ByteSource& source,
                                    TableFileType kind) {
    std::vector<SheetEntry> entries;
    if (kind == TableFileType::Xls) {
        // Checked before XlsSheets, which opens the file again by path.
        if (holdsEncryptedPackage(source)) {
            throw ProtectedWorkbook();
        }
        entries = XlsSheets(path);
    } else {
        // The archive is opened again from source. ChooseSheet is not applied here, so chart
        // sheets appear in the list too.
        const ZipArchive archive(source);
        entries = kind == TableFileType::Ods ? OdsSheets(archive) : XlsxSheets(archive);
    }
    std::vector<std::string> names;
    for (const SheetEntry& entry : entries) {
        names.push_back(entry.name);
    }
    return names;
}

std::string LoadWorkbook(TableGrid& grid, const std::string& path, ByteSource& source,
                         TableFileType kind, const SheetChoice& choice, LoadFeedback& feedback,
                         const TextMeasure& measure) {
    return EmptiedOnFailure(grid, feedback, [&] {
        // Constructing rows shows the progress bar and checks memory before any sheet is read.
        WorkbookRows rows(grid, feedback);
        std::string name;
        if (kind == TableFileType::Xls) {
            if (holdsEncryptedPackage(source)) {
                throw ProtectedWorkbook();
            }
            name = ReadXlsSheet(path, choice, rows);
        } else {
            const ZipArchive archive(source);
            name = kind == TableFileType::Ods ? ReadOdsSheet(archive, choice, rows)
                                              : ReadXlsxSheet(archive, choice, rows);
        }
        // finish throws for a sheet without rows and sets the grid's column count, which is why it
        // runs before FitColumnWidths.
        rows.finish();
        FitColumnWidths(grid, measure);
        return name;
    });
}
