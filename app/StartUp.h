// SPDX-License-Identifier: GPL-3.0-or-later
// Program start: the main window first, then the two dialogs it asks, as one set of windows
// that lives until the program ends.
#pragma once

#include <memory>

class TForm1;
class TOKBottomDlg;
class TOKBottomDlg1;

struct JumelixWindows {
    std::unique_ptr<TForm1> Form1;
    TOKBottomDlg* OKBottomDlg = nullptr;   // owned by Form1
    TOKBottomDlg1* OKBottomDlg1 = nullptr; // owned by Form1
};

/// Creates Form1, then the ambiguity dialog, then the ENT filter dialog, all hidden.
[[nodiscard]] JumelixWindows CreateJumelixWindows();
