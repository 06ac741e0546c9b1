// SPDX-License-Identifier: GPL-3.0-or-later
// The three result grids, each closed to its view while a run or a step writes their tables.
#pragma once

#include "app/Unit1.h"

class ResultGridsChange {
public:
    explicit ResultGridsChange(TForm1& form)
        : merged_(form.StringGrid3), left_(form.StringGrid5), right_(form.StringGrid6) {}

private:
    GridView::Change merged_;
    GridView::Change left_;
    GridView::Change right_;
};
