#include "ent/EntFilter.h"

#include "table/DeletionMask.h"
#include "table/LargePages.h"
#include "table/SeededHash.h"
#include "table/StringIds.h"

#include <string_view>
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

/// Column c of a tutor's row once its pupil's cells fill the columns from `first` on.
std::string_view linkedCell(const RowCells& tutor, const RowCells& pupil, size_t first, size_t c) {
    if (c < first || c >= first + 3) {
        return tutor.cell(c);
    }
    return pupil.cell(c == first       ? kLastNameColumn
                      : c == first + 1 ? kFirstNameColumn
                                       : kUidColumn);
}

/// Reports the walk up rows 1..last as a pass that walks them reports it.
void reportWalk(LoadFeedback& progress, int last) {
    for (int position = 1; position <= last; ++position) {
        progress.progressPosition(position);
    }
}

// The passes one after the other, for a table holding text past its last column: that text stays
// on its row index when rows go, so each pass must read the grid the one before left. Each walks
// from the last row up: a deletion only moves rows already examined, so each row is judged as it
// was read, and the marked rows are removed in one compaction.

void profilePass(TableGrid& grid, EntProfile profile, int maximum, LoadFeedback& progress) {
    DeletionMask remove(grid);
    for (int r = grid.rowCount() - 1; r >= 1; --r) {
        progress.progressPosition(maximum - r);
        remove.mark(r, !keepsProfile(profile, grid.cell(kProfileColumn, r)));
    }
    grid.deleteRows(remove.rows());
}

void linkTutors(TableGrid& grid, size_t first, int maximum, LoadFeedback& progress) {
    auto isProfile = [&](int row, std::string_view profile) {
        return grid.cell(kProfileColumn, row) == profile;
    };
    auto lists = [&](int pupil, std::string_view uid) {
        return grid.cell(kGuardian1Column, pupil) == uid ||
               grid.cell(kGuardian2Column, pupil) == uid;
    };
    std::vector<int> pupilOf(static_cast<size_t>(grid.rowCount()), -1);
    DeletionMask remove(grid);
    for (int r = grid.rowCount() - 1; r >= 1; --r) {
        progress.progressPosition(maximum - r);
        if (!isProfile(r, kTutor)) {
            remove.mark(r);
            continue;
        }
        const std::string_view uid = grid.cell(kUidColumn, r);
        int pupil = -1;
        if (isProfile(r - 1, kPupil) && lists(r - 1, uid)) {
            pupil = r - 1;
        } else if (r >= 2 && isProfile(r - 2, kPupil) && isProfile(r - 1, kTutor) &&
                   lists(r - 2, uid)) {
            pupil = r - 2;
        }
        if (pupil < 0) {
            remove.mark(r);
            continue;
        }
        pupilOf[static_cast<size_t>(r)] = pupil;
    }
    // The tutor rows are rebuilt where they stand, their text past the last column with them,
    // then the others deleted.
    RowBuilder builder;
    for (int r = grid.rowCount() - 1; r >= 1; --r) {
        if (!remove.marked(r)) {
            const RowCells& tutor = grid.row(r);
            const RowCells& child = grid.row(pupilOf[static_cast<size_t>(r)]);
            builder.clear();
            builder.addCells(tutor, 0, first);
            builder.add(child.cell(kLastNameColumn));
            builder.add(child.cell(kFirstNameColumn));
            builder.add(child.cell(kUidColumn));
            builder.addCells(tutor, first + 3, tutor.size());
            grid.setRow(r, builder);
        }
    }
    grid.deleteRows(remove.rows());
}

void connectionPass(TableGrid& grid, EntConnection connection, LoadFeedback& progress) {
    const int maximum = grid.rowCount();
    progress.progressMaximum(maximum);
    progress.progressShow();
    DeletionMask remove(grid);
    for (int r = grid.rowCount() - 1; r >= 1; --r) {
        progress.progressPosition(maximum - r);
        remove.mark(r, !keepsConnection(connection, grid.cell(kConnectionColumn, r)));
    }
    grid.deleteRows(remove.rows());
}

void duplicatePass(TableGrid& grid) {
    StringIds seen(static_cast<size_t>(grid.rowCount()));
    DeletionMask remove(grid);
    for (int r = 1; r < grid.rowCount(); ++r) {
        const std::string_view uid = grid.cell(kUidColumn, r);
        remove.mark(r, !uid.empty() && !seen.insert(uid).second);
    }
    grid.deleteRows(remove.rows());
}

void passOneAfterAnother(TableGrid& grid, const EntFilterSettings& settings, size_t first,
                         int maximum, LoadFeedback& progress) {
    if (settings.Profile == EntProfile::Tutors && settings.LinkTutors) {
        linkTutors(grid, first, maximum, progress);
    } else if (settings.Profile != EntProfile::None) {
        profilePass(grid, settings.Profile, maximum, progress);
    }
    if (settings.Connection != EntConnection::All) {
        connectionPass(grid, settings.Connection, progress);
    }
    if (settings.RemoveDuplicateUids) {
        duplicatePass(grid);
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

} // namespace

void FilterEntTable(TableGrid& grid, const EntFilterSettings& settings, LoadFeedback& progress) {
    const int maximum = grid.rowCount();
    progress.progressMaximum(maximum);
    progress.progressShow();
    const bool linking = settings.Profile == EntProfile::Tutors && settings.LinkTutors;
    const bool connection = settings.Connection != EntConnection::All;
    if (!linking && settings.Profile == EntProfile::None && !connection &&
        !settings.RemoveDuplicateUids) {
        return;
    }
    const size_t first = linking ? addPupilColumns(grid) : static_cast<size_t>(grid.colCount());

    // Every pass judges a row by its own cells and, for a tutor, the two rows above it as they
    // were read; the repeated identifiers are those of the rows the other passes leave, going
    // down. So one walk down the rows decides them all, each row read once, and the rows that
    // stay are laid out in one copy.
    std::vector<int> kept;              // rows that stay, going down
    std::vector<int> pupils;            // when linking, the pupil of each
    std::vector<std::string_view> uids; // when removing repeats, the identifier of each
    std::vector<uint64_t> hashes;       // and its hash, taken while the row is at hand
    int passedProfile = 0;              // rows the profile pass leaves to the connection pass
    // Room for every row at most, only the part used ever mapped.
    const auto rows = static_cast<size_t>(maximum);
    ReserveOnLargePages(kept, rows);
    if (linking) {
        ReserveOnLargePages(pupils, rows);
    }
    if (settings.RemoveDuplicateUids) {
        ReserveOnLargePages(uids, rows);
        ReserveOnLargePages(hashes, rows);
    }
    Kind above[2] = {kindOf(grid.row(0).cell(kProfileColumn)), Kind::Other}; // rows r - 1, r - 2
    for (int r = 1; r < maximum; ++r) {
        const RowCells& row = grid.row(r);
        if (row.size() > first) {
            // Text past the last column: the passes must be run one after the other.
            passOneAfterAnother(grid, settings, first, maximum, progress);
            return;
        }
        const std::string_view profile = row.cell(kProfileColumn);
        int pupil = kNoPupil;
        if (linking) {
            const Kind kind = kindOf(profile);
            pupil = kDropped;
            if (kind == Kind::Tutor) {
                const std::string_view uid = row.cell(kUidColumn);
                auto lists = [&](int p) {
                    const RowCells& candidate = grid.row(p);
                    return candidate.cell(kGuardian1Column) == uid ||
                           candidate.cell(kGuardian2Column) == uid;
                };
                if (above[0] == Kind::Pupil && lists(r - 1)) {
                    pupil = r - 1;
                } else if (r >= 2 && above[1] == Kind::Pupil && above[0] == Kind::Tutor &&
                           lists(r - 2)) {
                    pupil = r - 2;
                }
            }
            above[1] = above[0];
            above[0] = kind;
        } else if (!keepsProfile(settings.Profile, profile)) {
            pupil = kDropped;
        }
        if (pupil == kDropped) {
            continue;
        }
        ++passedProfile;
        auto cell = [&](size_t c) {
            return pupil >= 0 ? linkedCell(row, grid.row(pupil), first, c) : row.cell(c);
        };
        if (!keepsConnection(settings.Connection, cell(kConnectionColumn))) {
            continue;
        }
        kept.push_back(r);
        if (linking) {
            pupils.push_back(pupil);
        }
        if (settings.RemoveDuplicateUids) {
            const std::string_view uid = cell(kUidColumn);
            uids.push_back(uid);
            hashes.push_back(uid.empty() ? 0 : HashBytes(uid));
        }
    }

    if (settings.RemoveDuplicateUids) {
        // Going down, the first row of each identifier stays and every later one goes. An
        // account without an identifier repeats nobody: every one of them stays.
        const std::vector<bool> repeats = repeatedIdentifiers(uids, hashes);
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

    // The bar moves as the passes would have moved it, the connection pass counting over the
    // rows the profile pass left.
    if (settings.Profile != EntProfile::None) {
        reportWalk(progress, maximum - 1);
    }
    if (connection) {
        progress.progressMaximum(passedProfile + 1);
        progress.progressShow();
        reportWalk(progress, passedProfile);
    }

    if (linking) {
        // Each tutor's row is rebuilt once, its pupil's three cells in the new columns.
        // The pupils' rows lie between the tutors' ones: they are fetched a few tutors ahead, as
        // the grid fetches the tutors'.
        constexpr size_t kAhead = 16;
        grid.keepRows(kept, [&](int place, const RowCells& tutor, RowBuilder& out) {
            const auto i = static_cast<size_t>(place - 1);
            if (i + kAhead < pupils.size()) {
                __builtin_prefetch(grid.row(pupils[i + kAhead]).storage());
            }
            const RowCells& child = grid.row(pupils[i]);
            out.addCells(tutor, 0, first);
            out.add(child.cell(kLastNameColumn));
            out.add(child.cell(kFirstNameColumn));
            out.add(child.cell(kUidColumn));
        });
        return;
    }
    // Rows only go: the rows kept slide up over them in one compaction.
    DeletionMask remove(grid);
    size_t next = 0;
    for (int r = 1; r < maximum; ++r) {
        if (next < kept.size() && kept[next] == r) {
            ++next;
        } else {
            remove.mark(r);
        }
    }
    grid.deleteRows(remove.rows());
}
