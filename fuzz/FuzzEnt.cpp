// The ENT passes against the rows deleted one at a time, as the passes are defined: any export
// shape and any settings give the same table, columns added by the tutor linking included.
#include "FuzzSupport.h"
#include "ent/EntFilter.h"

#include <array>
#include <optional>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Texts the passes tell apart, per column they read; near misses included.
constexpr std::array<std::string_view, 5> kUids = {"", "u1", "u2", "U1", "u1 "};
constexpr std::array<std::string_view, 8> kProfiles = {"Enseignant",
                                                       "Personnel",
                                                       "Eleve",
                                                       "Tuteur",
                                                       "tuteur",
                                                       "Eleve ",
                                                       "\xC9l\xE8ve" /* Élève */,
                                                       ""};
constexpr std::array<std::string_view, 5> kMarkers = {"", ">>>>", ">>>> 12/09", "x>>>>", ">>>"};
constexpr std::array<std::string_view, 3> kOthers = {"", "Martin",
                                                     "L\xE9"
                                                     "a" /* Léa */};

std::string_view textFor(int column, ByteChoices& choices) {
    switch (column) {
    case 2:
    case 10:
    case 11:
        return kUids[choices.below(kUids.size())];
    case 4:
        return kProfiles[choices.below(kProfiles.size())];
    case 8:
        return kMarkers[choices.below(kMarkers.size())];
    default:
        return kOthers[choices.below(kOthers.size())];
    }
}

std::string_view at(const Rows& rows, size_t row, size_t column) {
    return column < rows[row].size() ? std::string_view(rows[row][column]) : std::string_view();
}

bool keeps(EntProfile profile, std::string_view text) {
    switch (profile) {
    case EntProfile::Teachers:
        return text == "Enseignant";
    case EntProfile::NonTeachingStaff:
        return text == "Personnel";
    case EntProfile::TeachersAndStaff:
        return text == "Enseignant" || text == "Personnel";
    case EntProfile::Pupils:
        return text == "Eleve";
    case EntProfile::Tutors:
        return text == "Tuteur";
    case EntProfile::None:
        break;
    }
    return true;
}

/// The passes step by step, each deletion done at once.
void filterModel(Rows& rows, size_t& columns, const EntFilterSettings& settings) {
    if (settings.Profile == EntProfile::Tutors && settings.LinkTutors) {
        const size_t first = columns;
        columns += 3;
        for (auto& row : rows) {
            row.resize(columns);
        }
        rows[0][first] = "Nom eleve";
        rows[0][first + 1] = "Pr\xE9nom eleve"; // Prénom eleve
        rows[0][first + 2] = "UID eleve";
        for (size_t r = rows.size() - 1; r >= 1; --r) {
            const std::string uid(at(rows, r, 2));
            auto lists = [&](size_t p) { return at(rows, p, 10) == uid || at(rows, p, 11) == uid; };
            std::optional<size_t> pupil;
            if (at(rows, r, 4) == "Tuteur") {
                if (at(rows, r - 1, 4) == "Eleve" && lists(r - 1)) {
                    pupil = r - 1;
                } else if (r >= 2 && at(rows, r - 2, 4) == "Eleve" &&
                           at(rows, r - 1, 4) == "Tuteur" && lists(r - 2)) {
                    pupil = r - 2;
                }
            }
            if (!pupil) {
                rows.erase(rows.begin() + static_cast<long>(r));
                continue;
            }
            rows[r][first] = at(rows, *pupil, 6);
            rows[r][first + 1] = at(rows, *pupil, 5);
            rows[r][first + 2] = at(rows, *pupil, 2);
        }
    } else if (settings.Profile != EntProfile::None) {
        for (size_t r = rows.size() - 1; r >= 1; --r) {
            if (!keeps(settings.Profile, at(rows, r, 4))) {
                rows.erase(rows.begin() + static_cast<long>(r));
            }
        }
    }
    if (settings.Connection != EntConnection::All) {
        for (size_t r = rows.size() - 1; r >= 1; --r) {
            const bool used = at(rows, r, 8).starts_with(">>>>");
            if (used == (settings.Connection == EntConnection::NeverConnected)) {
                rows.erase(rows.begin() + static_cast<long>(r));
            }
        }
    }
    if (settings.RemoveDuplicateUids) {
        for (size_t i = 1; i < rows.size(); ++i) {
            for (size_t j = i + 1; j < rows.size() && !at(rows, i, 2).empty();) {
                if (at(rows, j, 2) == at(rows, i, 2)) {
                    rows.erase(rows.begin() + static_cast<long>(j));
                } else {
                    ++j;
                }
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteChoices choices(data, size);
    EntFilterSettings settings;
    settings.Profile = static_cast<EntProfile>(choices.below(6));
    settings.LinkTutors = choices.flag();
    settings.Connection = static_cast<EntConnection>(choices.below(3));
    settings.RemoveDuplicateUids = choices.flag();

    size_t columns = 1 + choices.below(14);
    const size_t rowCount = 1 + choices.below(24);
    Rows rows(rowCount, std::vector<std::string>(columns));
    TableGrid grid;
    grid.setColCount(static_cast<int>(columns));
    grid.setRowCount(static_cast<int>(rowCount));
    for (size_t r = 0; r < rowCount; ++r) {
        rows[r][0] = std::to_string(r);
        grid.setCell(0, static_cast<int>(r), rows[r][0]);
        for (size_t c = 1; c < columns; ++c) {
            rows[r][c] = textFor(static_cast<int>(c), choices);
            grid.setCell(static_cast<int>(c), static_cast<int>(r), rows[r][c]);
        }
    }

    filterModel(rows, columns, settings);
    QuietFeedback progress;
    FilterEntTable(grid, settings, progress);

    FUZZ_CHECK(grid.colCount() == static_cast<int>(columns));
    FUZZ_CHECK(grid.rowCount() == static_cast<int>(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < columns; ++c) {
            FUZZ_CHECK(grid.cell(static_cast<int>(c), static_cast<int>(r)) == rows[r][c]);
        }
    }
    return 0;
}
