// SPDX-License-Identifier: GPL-3.0-or-later
#include "merge/DecisionsFile.h"

#include "files/ByteSource.h"
#include "platform/FileIdentity.h"
#include "platform/JumelixError.h"
#include "platform/OpenFile.h"
#include "platform/SaveInterruption.h"
#include "platform/StagedFile.h"
#include "table/Cp1252.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <ctime>
#include <optional>

namespace {

// The UTF-8 byte order mark, written at the head of the file and skipped on reading.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// The first line names the format and its version, so that a later program can change the
// columns and this one knows to leave such a file alone.
constexpr std::string_view kFormatName = "D\u00e9cisions de Jumelix";
constexpr std::string_view kVersionWord = "version";
// Each compared field takes four columns: the table-1 name and value, then the table-2 name and
// value. Identifiers are laid out the same way.
constexpr int kComparedColumns = 4 * kDecisionComparedFields;
constexpr int kIdentifierColumns = 4 * kDecisionIdentifierFields;
// Columns 0 to 2 hold the verdict, the manner and the date. The compared fields start at 3 and the
// identifiers follow them directly.
constexpr int kFirstCompared = 3;
constexpr int kFirstIdentifier = kFirstCompared + kComparedColumns;
constexpr int kColumns = kFirstIdentifier + kIdentifierColumns;

constexpr std::string_view kSamePerson = "m\u00eame personne";
constexpr std::string_view kDifferentPeople = "personnes diff\u00e9rentes";
// Writing and reading both use this list, so a manner's text here is exactly what the file holds.
constexpr std::array<std::pair<DecidedBy, std::string_view>, 4> kHows{{
    {DecidedBy::Hand, "\u00e0 la main"},
    {DecidedBy::Question, "question"},
    {DecidedBy::AcceptedSuggestion, "proposition accept\u00e9e"},
    {DecidedBy::RefusedSuggestion, "proposition refus\u00e9e"},
}};

// A value not in the list gives an empty text, and decisionOf refuses that text on reading.
std::string_view textOf(DecidedBy how) {
    for (const auto& [value, text] : kHows) {
        if (value == how) {
            return text;
        }
    }
    return {};
}

// The second line of the file, naming each column for a person reading it. The reader skips this
// line and knows the columns by their place.
std::vector<std::string> headerCells() {
    std::vector<std::string> cells{"D\u00e9cision", "Mani\u00e8re", "Date"};
    for (int k = 1; k <= kDecisionComparedFields; ++k) {
        const std::string n = std::to_string(k);
        cells.push_back("Table 1 champ " + n);
        cells.push_back("Table 1 valeur " + n);
        cells.push_back("Table 2 champ " + n);
        cells.push_back("Table 2 valeur " + n);
    }
    for (int k = 1; k <= kDecisionIdentifierFields; ++k) {
        const std::string n = std::to_string(k);
        cells.push_back("Table 1 identifiant " + n);
        cells.push_back("Table 1 valeur identifiant " + n);
        cells.push_back("Table 2 identifiant " + n);
        cells.push_back("Table 2 valeur identifiant " + n);
    }
    return cells;
}

// Each part is written as its length, a colon and its bytes, so no name or value can run into the
// next: ("a","b:c") gives "1:a3:b:c" and ("a:b","c") gives "3:a:b1:c". The bar closes one row's
// list.
void appendKey(const std::vector<NamedValue>& values, std::string& key) {
    for (const NamedValue& named : values) {
        for (const std::string* part : {&named.name, &named.value}) {
            key += std::to_string(part->size());
            key += ':';
            key += *part;
        }
    }
    key += '|';
}

// Identifiers count only when both rows have some; otherwise the compared fields key the decision.
bool hasIdentifiers(const Decision& decision) {
    return !decision.row1.identifiers.empty() && !decision.row2.identifiers.empty();
}

std::string identifierKey(const Decision& decision) {
    std::string key;
    appendKey(decision.row1.identifiers, key);
    appendKey(decision.row2.identifiers, key);
    return key;
}

std::string comparedKey(const Decision& decision) {
    std::string key;
    appendKey(decision.row1.compared, key);
    appendKey(decision.row2.compared, key);
    return key;
}

// ---- Writing

void writeCell(std::string_view utf8, std::string& out) {
    // Only a cell holding a separator, quote or line break is quoted, with inner quotes doubled.
    // E.g. a"b;c becomes "a""b;c".
    const bool quoted = utf8.find_first_of(";\"\r\n") != std::string_view::npos;
    if (!quoted) {
        out += utf8;
        return;
    }
    out += '"';
    for (const char c : utf8) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
}

// The line is built whole and handed to the sink in one write. Lines end with CR LF, and the
// reader drops a CR before a line feed.
void writeLine(const std::vector<std::string>& utf8Cells, ByteSink& sink) {
    std::string line;
    for (size_t i = 0; i < utf8Cells.size(); ++i) {
        if (i > 0) {
            line += ';';
        }
        writeCell(utf8Cells[i], line);
    }
    line += "\r\n";
    sink.write(line);
}

void putNamed(const std::vector<NamedValue>& values, size_t at, std::vector<std::string>& cells,
              size_t column) {
    // A row with fewer fields than columns leaves the remaining cells empty, which the reader
    // takes as no field.
    if (at < values.size()) {
        cells[column] = Cp1252ToUtf8(values[at].name);
        cells[column + 1] = Cp1252ToUtf8(values[at].value);
    }
}

std::vector<std::string> cellsOf(const Decision& decision) {
    // Names and values are kept in Windows-1252 and converted to UTF-8 for the file; the date text
    // is written as it is.
    std::vector<std::string> cells(kColumns);
    cells[0] = decision.verdict == Verdict::SamePerson ? kSamePerson : kDifferentPeople;
    cells[1] = textOf(decision.how);
    cells[2] = decision.when;
    for (size_t k = 0; k < kDecisionComparedFields; ++k) {
        const size_t column = kFirstCompared + 4 * k;
        putNamed(decision.row1.compared, k, cells, column);
        putNamed(decision.row2.compared, k, cells, column + 2);
    }
    for (size_t k = 0; k < kDecisionIdentifierFields; ++k) {
        const size_t column = kFirstIdentifier + 4 * k;
        putNamed(decision.row1.identifiers, k, cells, column);
        putNamed(decision.row2.identifiers, k, cells, column + 2);
    }
    return cells;
}

// ---- Reading

/// One record of the file: its cells (UTF-8, unquoted) and its text as it stood.
struct Record {
    // Cells with quotes removed and doubled quotes made single.
    std::vector<std::string> cells;
    // A view into the text read, so it is valid only while those bytes live.
    std::string_view raw;
};

/// Cuts the next record from `text` at `at`: a line feed inside quotes belongs to the cell. A
/// cell is taken whole between its separators; only a quoted one is looked at byte by byte.
Record nextRecord(std::string_view text, size_t& at) {
    Record record;
    record.cells.reserve(kColumns);
    const size_t start = at;
    while (true) {
        std::string cell;
        // A quoted cell runs to the next lone quote, and a doubled quote gives one quote. Line
        // feeds and semicolons inside it belong to the cell.
        if (at < text.size() && text[at] == '"') {
            ++at;
            while (true) {
                const size_t quote = text.find('"', at);
                if (quote == std::string_view::npos) {
                    // Never closed: the rest of the text is the cell.
                    cell.append(text.substr(at));
                    at = text.size();
                    break;
                }
                cell.append(text.substr(at, quote - at));
                at = quote + 1;
                if (at < text.size() && text[at] == '"') {
                    cell += '"';
                    ++at;
                } else {
                    break;
                }
            }
        }
        // Unquoted text, or what follows a closing quote, is taken as it stands.
        const size_t end = std::min(text.find_first_of(";\n", at), text.size());
        std::string_view rest = text.substr(at, end - at);
        at = end;
        // A line feed or the end of the text ends the record. A CR just before it is dropped, so
        // CR LF and LF lines read the same.
        const bool lineEnds = at >= text.size() || text[at] == '\n';
        if (lineEnds && rest.ends_with('\r')) {
            rest.remove_suffix(1);
        }
        cell.append(rest);
        record.cells.push_back(std::move(cell));
        if (lineEnds) {
            break;
        }
        ++at; // the separator
    }
    // The raw text spans the record without its line ending, so a damaged line can be written back
    // as it stood.
    size_t end = at;
    if (at < text.size()) {
        ++at; // the line feed
    }
    if (end > start && text[end - 1] == '\r') {
        --end;
    }
    record.raw = text.substr(start, end - start);
    return record;
}

bool isDigits(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

/// "2025-09-03T10:15:00", or with a space for the T as a spreadsheet may rewrite it.
bool isDateTime(std::string_view text) {
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' ||
        (text[10] != 'T' && text[10] != ' ') || text[13] != ':' || text[16] != ':') {
        return false;
    }
    // The places of the year, month, day, hour, minute and second. Only digits are checked, not
    // their ranges.
    for (const size_t at : {0, 5, 8, 11, 14, 17}) {
        const size_t length = at == 0 ? 4 : 2;
        if (!isDigits(text.substr(at, length))) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> cp1252Of(std::string_view utf8) {
    return Utf8ToCp1252(utf8);
}

/// The field name and value at `column`; false when the pair cannot be read (a value without
/// a name, a character Windows-1252 has not).
bool takeNamed(const std::vector<std::string>& cells, size_t column,
               std::optional<NamedValue>& named) {
    // An empty name with an empty value means no field; an empty name with a value makes the line
    // damaged.
    const std::string& name = cells[column];
    const std::string& value = cells[column + 1];
    named.reset();
    if (name.empty()) {
        return value.empty();
    }
    // The file is UTF-8 but fields are kept in Windows-1252. A character outside that set makes
    // the line unreadable.
    auto name1252 = cp1252Of(name);
    auto value1252 = cp1252Of(value);
    if (!name1252 || !value1252) {
        return false;
    }
    named = NamedValue{std::move(*name1252), std::move(*value1252)};
    return true;
}

std::optional<Decision> decisionOf(std::vector<std::string> cells) {
    // Cells past the known columns must be empty; any text there refuses the line.
    if (cells.size() > static_cast<size_t>(kColumns)) {
        for (size_t i = kColumns; i < cells.size(); ++i) {
            if (!cells[i].empty()) {
                return std::nullopt;
            }
        }
    }
    // A spreadsheet may drop the empty cells at the end of a line.
    cells.resize(kColumns);
    Decision decision;
    if (cells[0] == kSamePerson) {
        decision.verdict = Verdict::SamePerson;
    } else if (cells[0] == kDifferentPeople) {
        decision.verdict = Verdict::DifferentPeople;
    } else {
        return std::nullopt;
    }
    // The manner must be one of the four texts in kHows.
    bool knownHow = false;
    for (const auto& [value, text] : kHows) {
        if (cells[1] == text) {
            decision.how = value;
            knownHow = true;
        }
    }
    if (!knownHow || !isDateTime(cells[2])) {
        return std::nullopt;
    }
    decision.when = cells[2];
    std::optional<NamedValue> named1;
    std::optional<NamedValue> named2;
    for (size_t k = 0; k < kDecisionComparedFields; ++k) {
        const size_t column = kFirstCompared + 4 * k;
        if (!takeNamed(cells, column, named1) || !takeNamed(cells, column + 2, named2)) {
            return std::nullopt;
        }
        // A compared field pairs a field of each table.
        if (named1.has_value() != named2.has_value()) {
            return std::nullopt;
        }
        if (named1) {
            decision.row1.compared.push_back(std::move(*named1));
            decision.row2.compared.push_back(std::move(*named2));
        }
    }
    // Identifiers need not pair: either row may have some without the other.
    for (size_t k = 0; k < kDecisionIdentifierFields; ++k) {
        const size_t column = kFirstIdentifier + 4 * k;
        if (!takeNamed(cells, column, named1) || !takeNamed(cells, column + 2, named2)) {
            return std::nullopt;
        }
        if (named1) {
            decision.row1.identifiers.push_back(std::move(*named1));
        }
        if (named2) {
            decision.row2.identifiers.push_back(std::move(*named2));
        }
    }
    // A decision with neither compared fields nor identifiers on both rows has no key to match a
    // pair by, so the line is refused.
    const bool keyed = !decision.row1.compared.empty() || hasIdentifiers(decision);
    if (!keyed) {
        return std::nullopt;
    }
    return decision;
}

/// The version the first line names, or none when it is not a decisions file's first line.
std::optional<int> versionOf(std::string_view firstLine) {
    size_t at = 0;
    const Record record = nextRecord(firstLine, at);
    // The first line looks like "Décisions de Jumelix;version;1". The limit of six digits keeps
    // stoi within int range.
    if (record.cells.size() < 3 || record.cells[0] != kFormatName ||
        record.cells[1] != kVersionWord || !isDigits(record.cells[2]) ||
        record.cells[2].size() > 6) {
        return std::nullopt;
    }
    return std::stoi(record.cells[2]);
}

std::string_view withoutByteOrderMark(std::string_view bytes) {
    if (bytes.starts_with(kByteOrderMark)) {
        bytes.remove_prefix(kByteOrderMark.size());
    }
    return bytes;
}

/// The bytes of a file up to `limit`, or to its end.
std::string readBytes(ByteSource& source, unsigned long long limit) {
    std::string bytes;
    // Reads in 64 KiB chunks from offset 0. It stops at the limit or at the first read that
    // returns nothing.
    char buffer[1 << 16];
    while (bytes.size() < limit) {
        const size_t wanted =
            static_cast<size_t>(std::min<unsigned long long>(sizeof buffer, limit - bytes.size()));
        const size_t got = source.readAt(bytes.size(), buffer, wanted);
        if (got == 0) {
            break;
        }
        bytes.append(buffer, got);
    }
    return bytes;
}

/// The file's bytes, none when there is no file. Throws JumelixError.
std::optional<std::string> bytesOfFile(const std::string& path) {
    int error = 0;
    // Only a missing file gives none. Other failures of the status call are left to the open.
    if (!StatusOfPath(path, error) && error == ENOENT) {
        return std::nullopt;
    }
    FileForReading file = OpenForReading(path);
    // A folder or a stream is refused rather than read.
    if (file.kind != InputKind::Regular) {
        throw JumelixError("ce n'est pas un fichier ordinaire");
    }
    FileByteSource source(file.fd.get(), file.size);
    return readBytes(source, file.size);
}

std::optional<DecisionsFilePrint> printOfFile(const std::string& path) {
    const std::optional<std::string> bytes = bytesOfFile(path);
    if (!bytes) {
        return std::nullopt;
    }
    // The size and hash of the whole file, byte order mark included, like the print ReadDecisions
    // takes. Comparing two prints tells whether another program wrote the file.
    return DecisionsFilePrint{bytes->size(), HashBytes(*bytes)};
}

/// Whether writing the decisions read would only give the file back: each decision once.
bool holdsEachOnce(const DecisionsRead& read) {
    // Counted lines are the non-blank lines after the header. When each one became a kept decision
    // or a damaged line, no two decisions replaced each other, so writing would give the same
    // lines. A read with no print, made when there was no file, never qualifies.
    return read.print &&
           static_cast<size_t>(read.lines) == read.decisions.size() + read.damagedLines.size();
}

/// Tries of a save that another program keeps changing the file under.
constexpr int kSaveTries = 5;

} // namespace

// Identifiers decide when both decisions have them on both rows. Otherwise the compared fields,
// names and values, must match in the same order.
bool SamePair(const Decision& a, const Decision& b) {
    if (hasIdentifiers(a) && hasIdentifiers(b)) {
        return a.row1.identifiers == b.row1.identifiers && a.row2.identifiers == b.row2.identifiers;
    }
    return a.row1.compared == b.row1.compared && a.row2.compared == b.row2.compared;
}

void DecisionList::add(Decision decision) {
    // Looked up by key, never by a pass over the list: a file may hold many thousands.
    std::string compared = comparedKey(decision);
    std::optional<std::string> identifiers;
    if (hasIdentifiers(decision)) {
        identifiers = identifierKey(decision);
    }
    // Both lookups may find the same index; the flag test below counts it once.
    std::vector<size_t> replaced;
    if (identifiers) {
        if (const auto found = byIdentifiers_.find(*identifiers); found != byIdentifiers_.end()) {
            replaced.push_back(found->second);
        }
    }
    if (const auto found = byCompared_.find(compared); found != byCompared_.end()) {
        for (const size_t index : found->second) {
            if (SamePair(decisions_[index], decision)) {
                replaced.push_back(index);
            }
        }
    }
    for (const size_t index : replaced) {
        if (!dropped_[index]) {
            dropped_[index] = true;
            ++droppedCount_;
            // The old index leaves both maps before the new decision's keys are stored, so each
            // key ends up naming the new place.
            forget(index);
        }
    }
    const size_t at = decisions_.size();
    decisions_.push_back(std::move(decision));
    dropped_.push_back(false);
    if (identifiers) {
        byIdentifiers_[std::move(*identifiers)] = at;
    }
    byCompared_[std::move(compared)].push_back(at);
}

// Changes the maps from a const method, so they are mutable members. The compared key is always
// present here, because add stored it.
void DecisionList::forget(size_t at) const {
    const Decision& decision = decisions_[at];
    if (hasIdentifiers(decision)) {
        byIdentifiers_.erase(identifierKey(decision));
    }
    auto& list = byCompared_[comparedKey(decision)];
    std::erase(list, at);
}

const std::vector<Decision>& DecisionList::all() const {
    // Compaction is deferred to this point, so many replacements cost one pass. E.g. with flags
    // kept, dropped, kept, placeOf gives 0 and 1 to the kept ones, the third decision moves to
    // place 1, and every index in both maps is rewritten. Dropped indexes were already removed by
    // forget.
    if (droppedCount_ > 0) {
        // The kept decisions move up; the indexes keep their keys and only learn the new places.
        std::vector<size_t> placeOf(decisions_.size());
        size_t kept = 0;
        for (size_t i = 0; i < decisions_.size(); ++i) {
            if (!dropped_[i]) {
                placeOf[i] = kept;
                if (kept != i) {
                    decisions_[kept] = std::move(decisions_[i]);
                }
                ++kept;
            }
        }
        decisions_.resize(kept);
        dropped_.assign(kept, false);
        droppedCount_ = 0;
        for (auto& [key, at] : byIdentifiers_) {
            at = placeOf[at];
        }
        for (auto& [key, places] : byCompared_) {
            for (size_t& at : places) {
                at = placeOf[at];
            }
        }
    }
    return decisions_;
}

DecisionsRead ReadDecisions(std::string_view bytes) {
    DecisionsRead read;
    // The print is of the bytes as given, byte order mark included, to match printOfFile.
    read.print = DecisionsFilePrint{bytes.size(), HashBytes(bytes)};
    std::string_view text = withoutByteOrderMark(bytes);
    const size_t firstEnd = text.find('\n');
    const std::optional<int> version =
        versionOf(text.substr(0, firstEnd == std::string_view::npos ? text.size() : firstEnd));
    if (!version) {
        read.notDecisions = true;
        return read;
    }
    size_t at = firstEnd == std::string_view::npos ? text.size() : firstEnd + 1;
    // The header line names the columns for a person; the columns are known by their place.
    (void)nextRecord(text, at);
    while (at < text.size()) {
        Record record = nextRecord(text, at);
        // An empty line gives one empty cell and is not counted.
        const bool blank = record.cells.size() == 1 && record.cells[0].empty();
        if (blank) {
            continue;
        }
        ++read.lines;
        // Lines of a newer version are counted but not parsed, since that version may lay out its
        // columns differently.
        if (*version > kDecisionsVersion) {
            continue;
        }
        const std::string_view raw = record.raw;
        // The raw view points into the bytes given, so it outlives the moved cells, and
        // emplace_back copies it.
        if (auto decision = decisionOf(std::move(record.cells))) {
            read.decisions.add(std::move(*decision));
        } else {
            // A refused line is kept as text, so a save writes it back instead of losing it.
            read.damagedLines.emplace_back(raw);
        }
    }
    if (*version > kDecisionsVersion) {
        read.newerVersion = *version;
    }
    return read;
}

DecisionsRead ReadDecisionsFile(const std::string& path) {
    int error = 0;
    if (!StatusOfPath(path, error) && error == ENOENT) {
        // A missing file gives an empty read with no print.
        return {};
    }
    FileForReading file = OpenForReading(path);
    if (file.kind != InputKind::Regular) {
        throw JumelixError("ce n'est pas un fichier ordinaire");
    }
    FileByteSource source(file.fd.get(), file.size);
    // The first line tells whether the rest is worth reading: a large file of anything else is
    // left unread.
    const std::string start = readBytes(source, 4096);
    const size_t firstEnd = withoutByteOrderMark(start).find('\n');
    // No line feed in the first 4096 bytes means the first line is too long to be a decisions
    // header, so the file is refused unread.
    if (firstEnd == std::string_view::npos && start.size() == 4096) {
        DecisionsRead read;
        read.notDecisions = true;
        return read;
    }
    // The first bytes are parsed on their own only to test the first line. The whole file is then
    // read again from its start.
    if (ReadDecisions(start).notDecisions) {
        DecisionsRead read;
        read.notDecisions = true;
        return read;
    }
    return ReadDecisions(readBytes(source, file.size));
}

void WriteDecisions(const DecisionList& decisions, const std::vector<std::string>& damagedLines,
                    ByteSink& sink) {
    // Writes the byte order mark, the format line, the header, the decisions in order, and then
    // the damaged lines verbatim, each followed by CR LF.
    sink.write(kByteOrderMark);
    writeLine(
        {std::string(kFormatName), std::string(kVersionWord), std::to_string(kDecisionsVersion)},
        sink);
    writeLine(headerCells(), sink);
    for (const Decision& decision : decisions.all()) {
        writeLine(cellsOf(decision), sink);
    }
    for (const std::string& line : damagedLines) {
        sink.write(line);
        sink.write("\r\n");
    }
}

DecisionsSaved SaveDecisionsFile(const std::string& path, DecisionsRead read,
                                 const std::vector<Decision>& added,
                                 const std::function<void()>& meanwhile) {
    for (int tries = 0; tries < kSaveTries; ++tries) {
        // Read again only when another program has written it since: it is usually as it was.
        if (printOfFile(path) != read.print) {
            read = ReadDecisionsFile(path);
        }
        // When the read cannot be rewritten, the file is left as it is.
        if (!read.canRewrite()) {
            return DecisionsSaved::LeftAlone;
        }
        // Nothing to add and no replaced lines means the file already says the same.
        if (added.empty() && holdsEachOnce(read)) {
            return DecisionsSaved::AlreadyThere;
        }
        // Adding again after a try that failed changes nothing: the same pairs are replaced.
        for (const Decision& decision : added) {
            read.decisions.add(decision);
        }
        const SaveContent content = [&](ByteSink& sink) {
            WriteDecisions(read.decisions, read.damagedLines, sink);
        };
        const SaveInterruptions interruptions;
        const std::unique_ptr<StagedFile> staged = StagedFile::ofPath(path, content);
        // The new content is first written aside. The meanwhile callback runs while it is staged,
        // before the check that no other program wrote the file.
        staged->stage();
        if (meanwhile) {
            meanwhile();
        }
        // What another program wrote while the new content was made would be lost to it.
        if (printOfFile(path) != read.print) {
            // Another program wrote the file, so the next try reads it again and adds to what it
            // now holds.
            continue;
        }
        try {
            const HeldInterruptions held;
            staged->commit();
            return DecisionsSaved::Written;
        } catch (const JumelixError& error) {
            // Only the error telling that the target changed between the check and the commit is
            // retried, matched by its message text. Any other error goes to the caller.
            if (std::string_view(error.what()) != TargetChangedMeanwhile().what()) {
                throw;
            }
        }
    }
    // Reached after kSaveTries (5) tries, each lost to another writer.
    throw JumelixError("un autre programme l'\u00e9crit sans cesse");
}

std::string DecisionTimeNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    // Called from one thread at a time: the standard's own local time is enough.
    const std::tm* local = std::localtime(&now);
    // Fallback text when the local time cannot be had. Otherwise strftime writes the same
    // 19-character form that isDateTime accepts.
    char text[32] = "1970-01-01T00:00:00";
    if (local != nullptr) {
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", local);
    }
    return text;
}
