// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StartUp.h"

#include "app/Unit1.h"
#include "ent/Unit3.h"
#include "merge/Unit2.h"

JumelixWindows CreateJumelixWindows() {
    JumelixWindows windows;
    windows.Form1 = std::make_unique<TForm1>();
    // Children of the main window, so they open over it and go with it.
    windows.OKBottomDlg = new TOKBottomDlg(windows.Form1.get());
    windows.OKBottomDlg1 = new TOKBottomDlg1(windows.Form1.get());
    windows.Form1->AttachDialogs(windows.OKBottomDlg, windows.OKBottomDlg1);
    return windows;
}
