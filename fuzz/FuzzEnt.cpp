// SPDX-License-Identifier: GPL-3.0-or-later
// The ENT passes against the tests' reference, which deletes rows one at a time as the passes
// are defined: any export shape and any settings give the same table, columns added by the
// tutor linking included.
#include "FuzzSupport.h"
#include "ent/EntFilter.h"
#include "support/ReferenceEntFilter.h"

#include <array>
#include <optional>

namespace {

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteChoices choices(data, size);
    EntFilterSettings settings;
    settings.Profile = static_cast<EntProfile>(choices.below(6));
    settings.LinkTutors = choices.flag();
    settings.Connection = static_cast<EntConnection>(choices.below(3));
    settings.RemoveDuplicateUids = choices.flag();

    const int columns = 1 + static_cast<int>(choices.below(14));
    const int rowCount = 1 + static_cast<int>(choices.below(24));
    TableGrid grid;
    grid.setColCount(columns);
    grid.setRowCount(rowCount);
    for (int r = 0; r < rowCount; ++r) {
        grid.setCell(0, r, std::to_string(r));
        for (int c = 1; c < columns; ++c) {
            grid.setCell(c, r, textFor(c, choices));
        }
    }
    // Deleting cell by cell keeps the reference off the grid's own bulk row removal.
    TableGrid expected = grid;
    QuietFeedback expectedProgress;
    FilterEntByHand(expected, settings, expectedProgress, &DeleteRowCellByCell);
    QuietFeedback progress;
    FilterEntTable(grid, settings, progress);

    FUZZ_CHECK(grid.colCount() == expected.colCount());
    FUZZ_CHECK(grid.rowCount() == expected.rowCount());
    for (int r = 0; r < expected.rowCount(); ++r) {
        for (int c = 0; c < expected.colCount(); ++c) {
            FUZZ_CHECK(grid.cell(c, r) == expected.cell(c, r));
        }
    }
    return 0;
}
