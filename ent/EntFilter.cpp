// SPDX-License-Identifier: GPL-3.0-or-later
#include "ent/EntFilter.h"

#include "table/DeletionMask.h"
#include "table/LargePages.h"
#include "table/SeededHash.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Columns of the export that the passes read.
constexpr size_t kUidColumn = 2;
constexpr size_t kProfileColumn = 4;
constexpr size_t kFirstNameColumn = 5;
constexpr size_t kLastNameColumn = 6;
constexpr size_t kConnectionColumn = 8;
constexpr size_t kGuardian1Column = 10;
constexpr size_t kGuardian2Column = 11;

constexpr std::string_view kTeacher = "Enseignant";
constexpr std::string_view kStaff = "Personnel";
constexpr std::string_view kPupil = "Eleve";
constexpr std::string_view kTutor = "Tuteur";
constexpr std::string_view kUsedAccount = ">>>>";

bool keepsProfile(EntProfile profile, std::string_view text) {
    switch (profile) {
    case EntProfile::None:
        return true;
    case EntProfile::Teachers:
        return text == kTeacher;
    case EntProfile::NonTeachingStaff:
        return text == kStaff;
    case EntProfile::TeachersAndStaff:
        return text == kTeacher || text == kStaff;
    case EntProfile::Pupils:
        return text == kPupil;
    case EntProfile::Tutors:
        return text == kTutor;
    }
    return true;
}

bool keepsConnection(EntConnection connection, std::string_view text) {
    const bool used = text.starts_with(kUsedAccount);
    return connection == EntConnection::All ||
           (connection == EntConnection::NeverConnected ? !used : used);
}

/// Adds the three columns a tutor's pupil fills, headed on row 0; returns the first of them.
size_t addPupilColumns(TableGrid& grid) {
    const int first = grid.colCount();
    grid.setColCount(first + 3);
    grid.setCell(first, 0, "Nom eleve");
    grid.setCell(first + 1, 0, "Pr\xE9nom eleve"); // Prénom eleve
    grid.setCell(first + 2, 0, "UID eleve");
    return static_cast<size_t>(first);
}

/// Reports the walk up rows 1..last as a pass that walks them reports it.
void reportWalk(LoadFeedback& progress, int last) {
    for (int position = 1; position <= last; ++position) {
        progress.progressPosition(position);
    }
}

/// How a row fares in the profile pass, or the tutor linking: the row of the pupil it is linked
/// to, kNoPupil when it stays without one, kDropped when it goes.
constexpr int kNoPupil = -1;
constexpr int kDropped = -2;

enum class Kind : unsigned char { Other, Pupil, Tutor };

Kind kindOf(std::string_view profile) {
    return profile == kTutor ? Kind::Tutor : profile == kPupil ? Kind::Pupil : Kind::Other;
}

/// The rows the passes keep, going down, and what the layout and the repeated identifiers
/// need of them.
struct Survivors {
    std::vector<int> kept;              // rows that stay, going down
    std::vector<int> pupils;            // when linking, the pupil of each
    std::vector<std::string_view> uids; // when removing repeats, the identifier of each
    std::vector<uint64_t> hashes;       // and its hash, taken while the row is at hand
    int passedProfile = 0;              // rows the profile pass leaves to the connection pass
    bool textPastColumns = false;       // some data row stores text past the last column
};

/// The passes decided in one walk down the rows. Every pass judges a row by its own cells and,
/// for a tutor, the two rows above it as they were read; the repeated identifiers are those of
/// the rows the other passes leave, going down. So each row is read once, and the rows that
/// stay are laid out in one copy.
class PassWalk {
public:
    PassWalk(const TableGrid& grid, const EntFilterSettings& settings, size_t first)
        : grid_(grid), settings_(settings), first_(first),
          linking_(settings.Profile == EntProfile::Tutors && settings.LinkTutors),
          columns_(static_cast<size_t>(grid.colCount())) {}

    [[nodiscard]] Survivors walk() {
        reserve();
        const int rows = grid_.rowCount();
        above_ = {kindOf(grid_.row(0).cell(kProfileColumn)), Kind::Other};
        for (int r = 1; r < rows; ++r) {
            const RowCells& row = grid_.row(r);
            out_.textPastColumns = out_.textPastColumns || row.size() > columns_;
            const int pupil = profileOutcome(r, row);
            if (pupil == kDropped) {
                continue;
            }
            const int position = ++out_.passedProfile;
            if (!keepsConnection(settings_.Connection,
                                 cellAt(row, pupil, position, kConnectionColumn))) {
                continue;
            }
            out_.kept.push_back(r);
            if (linking_) {
                out_.pupils.push_back(pupil);
            }
            if (settings_.RemoveDuplicateUids) {
                const auto keptAt = static_cast<int>(out_.kept.size());
                const std::string_view uid = cellAt(row, pupil, keptAt, kUidColumn);
                out_.uids.push_back(uid);
                out_.hashes.push_back(uid.empty() ? 0 : HashBytes(uid));
            }
        }
        return std::move(out_);
    }

private:
    void reserve() {
        // Room for every row at most, only the part used ever mapped.
        const auto rows = static_cast<size_t>(grid_.rowCount());
        ReserveOnLargePages(out_.kept, rows);
        if (linking_) {
            ReserveOnLargePages(out_.pupils, rows);
        }
        if (settings_.RemoveDuplicateUids) {
            ReserveOnLargePages(out_.uids, rows);
            ReserveOnLargePages(out_.hashes, rows);
        }
    }

    /// The profile pass, or the tutor linking, on row r: see kNoPupil and kDropped.
    int profileOutcome(int r, const RowCells& row) {
        const std::string_view profile = row.cell(kProfileColumn);
        if (!linking_) {
            return keepsProfile(settings_.Profile, profile) ? kNoPupil : kDropped;
        }
        const Kind kind = kindOf(profile);
        const int pupil = kind == Kind::Tutor ? pupilAbove(r, row.cell(kUidColumn)) : kDropped;
        above_[1] = above_[0];
        above_[0] = kind;
        return pupil;
    }

    /// The pupil a tutor's row is linked to: the row just above naming the tutor as one of its
    /// two guardians, or the one above that when another of its tutors lies between; kDropped
    /// when neither does.
    [[nodiscard]] int pupilAbove(int r, std::string_view uid) const {
        const auto namesTutor = [&](int p) {
            const RowCells& candidate = grid_.row(p);
            return candidate.cell(kGuardian1Column) == uid ||
                   candidate.cell(kGuardian2Column) == uid;
        };
        const bool pupilJustAbove = above_[0] == Kind::Pupil;
        const bool pupilAboveAnotherTutor =
            r >= 2 && above_[1] == Kind::Pupil && above_[0] == Kind::Tutor;
        if (pupilJustAbove && namesTutor(r - 1)) {
            return r - 1;
        }
        if (pupilAboveAnotherTutor && namesTutor(r - 2)) {
            return r - 2;
        }
        return kDropped;
    }

    /// Column c of a row that stands at `position` once the rows before it that a pass dropped
    /// are gone: a linked tutor's new columns hold its pupil's cells, and text past the last
    /// column stays on its row index as rows go, so it is read from the row first at
    /// `position`.
    [[nodiscard]] std::string_view cellAt(const RowCells& row, int pupil, int position,
                                          size_t c) const {
        if (c >= columns_) {
            return grid_.row(position).cell(c);
        }
        if (pupil < 0 || c < first_) {
            return row.cell(c);
        }
        const RowCells& child = grid_.row(pupil);
        return child.cell(c == first_       ? kLastNameColumn
                          : c == first_ + 1 ? kFirstNameColumn
                                            : kUidColumn);
    }

    const TableGrid& grid_;
    const EntFilterSettings& settings_;
    const size_t first_; // when linking, the first of the pupil's columns
    const bool linking_;
    const size_t columns_;        // the columns of the extent, the pupil's included
    std::array<Kind, 2> above_{}; // kinds of rows r - 1 and r - 2, when linking
    Survivors out_;
};

/// For each identifier in turn, whether one before it is the same; an empty one repeats nothing.
/// The hashes were taken while the rows were at hand: the table holds only indexes into them, and
/// since it outgrows the cache, the slots are fetched some identifiers ahead.
std::vector<bool> repeatedIdentifiers(const std::vector<std::string_view>& uids,
                                      const std::vector<uint64_t>& hashes) {
    const size_t n = uids.size();
    size_t capacity = 16;
    while (capacity < 2 * n) {
        capacity *= 2;
    }
    const size_t mask = capacity - 1;
    std::vector<uint32_t> slots; // index + 1 of the first row of an identifier; 0 = free
    ReserveOnLargePages(slots, capacity);
    slots.assign(capacity, 0);
    std::vector<bool> repeats(n, false);
    constexpr size_t kAhead = 32;
    for (size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) {
            __builtin_prefetch(slots.data() + (hashes[i + kAhead] & mask));
        }
        if (uids[i].empty()) {
            continue;
        }
        for (size_t s = hashes[i] & mask;; s = (s + 1) & mask) {
            if (slots[s] == 0) {
                slots[s] = static_cast<uint32_t>(i + 1);
                break;
            }
            const size_t earlier = slots[s] - 1;
            if (hashes[earlier] == hashes[i] && uids[earlier] == uids[i]) {
                repeats[i] = true;
                break;
            }
        }
    }
    return repeats;
}

/// Going down, the first row of each identifier stays and every later one goes. An account
/// without an identifier repeats nobody: every one of them stays.
void dropRepeatedIdentifiers(Survivors& survivors, bool linking) {
    const std::vector<bool> repeats = repeatedIdentifiers(survivors.uids, survivors.hashes);
    std::vector<int>& kept = survivors.kept;
    std::vector<int>& pupils = survivors.pupils;
    size_t stay = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (repeats[i]) {
            continue;
        }
        kept[stay] = kept[i];
        if (linking) {
            pupils[stay] = pupils[i];
        }
        ++stay;
    }
    kept.resize(stay);
    pupils.resize(linking ? stay : 0);
}

/// The bar moves as the passes would have moved it, the connection pass counting over the rows
/// the profile pass left.
void reportPasses(LoadFeedback& progress, const EntFilterSettings& settings, int maximum,
                  int passedProfile) {
    if (settings.Profile != EntProfile::None) {
        reportWalk(progress, maximum - 1);
    }
    if (settings.Connection != EntConnection::All) {
        progress.progressMaximum(passedProfile + 1);
        progress.progressShow();
        reportWalk(progress, passedProfile);
    }
}

/// Each tutor's row rebuilt once, its pupil's three cells in the new columns from `first` on,
/// the text past them left on its row index as rows go.
void layOutLinkedTutors(TableGrid& grid, const Survivors& survivors, size_t first) {
    // The pupils' rows lie between the tutors' ones: they are fetched a few tutors ahead, as
    // the grid fetches the tutors'.
    constexpr size_t kAhead = 16;
    const std::vector<int>& pupils = survivors.pupils;
    const size_t columns = first + 3;
    grid.keepRows(survivors.kept, [&](int place, const RowCells& tutor, RowBuilder& out) {
        const auto i = static_cast<size_t>(place - 1);
        if (i + kAhead < pupils.size()) {
            __builtin_prefetch(grid.row(pupils[i + kAhead]).storage());
        }
        const RowCells& child = grid.row(pupils[i]);
        out.addCells(tutor, 0, first);
        out.add(child.cell(kLastNameColumn));
        out.add(child.cell(kFirstNameColumn));
        out.add(child.cell(kUidColumn));
        if (survivors.textPastColumns) {
            const RowCells& formerAtPlace = grid.row(place);
            out.addCells(formerAtPlace, columns, std::max(columns, formerAtPlace.size()));
        }
    });
}

/// Rows only go: the rows kept slide up over them in one compaction.
void removeRowsNotKept(TableGrid& grid, const std::vector<int>& kept) {
    DeletionMask remove(grid);
    size_t next = 0;
    for (int r = 1; r < grid.rowCount(); ++r) {
        if (next < kept.size() && kept[next] == r) {
            ++next;
        } else {
            remove.mark(r);
        }
    }
    grid.deleteRows(remove.rows());
}

} // namespace

void FilterEntTable(TableGrid& grid, const EntFilterSettings& settings, LoadFeedback& progress) {
    const int maximum = grid.rowCount();
    progress.progressMaximum(maximum);
    progress.progressShow();
    const bool linking = settings.Profile == EntProfile::Tutors && settings.LinkTutors;
    const bool anyPass = linking || settings.Profile != EntProfile::None ||
                         settings.Connection != EntConnection::All || settings.RemoveDuplicateUids;
    if (!anyPass) {
        return;
    }
    const size_t first = linking ? addPupilColumns(grid) : static_cast<size_t>(grid.colCount());
    Survivors survivors = PassWalk(grid, settings, first).walk();
    if (settings.RemoveDuplicateUids) {
        dropRepeatedIdentifiers(survivors, linking);
    }
    reportPasses(progress, settings, maximum, survivors.passedProfile);
    if (linking) {
        layOutLinkedTutors(grid, survivors, first);
    } else {
        removeRowsNotKept(grid, survivors.kept);
    }
}
