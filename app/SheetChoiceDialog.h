// SPDX-License-Identifier: GPL-3.0-or-later
// The question a workbook of several sheets asks when it is loaded: which sheet to read.
#pragma once

#include <QDialog>
#include <QString>

#include <optional>
#include <string>
#include <vector>

class QListWidget;
class QWidget;

/// The small list of the workbook's sheets.
class SheetChoiceDialog : public QDialog {
    Q_OBJECT
public:
    SheetChoiceDialog(QWidget* parent, const QString& fileName,
                      const std::vector<std::string>& sheets);
    QListWidget* Sheets = nullptr; // the sheets, in the workbook's order
};

/// Shows the workbook's sheets (UTF-8 names, in order), the first selected; returns the number
/// of the one chosen (from 1), or none when the user cancels (Escape, "Annuler").
[[nodiscard]] std::optional<int> AskSheet(QWidget* parent, const QString& fileName,
                                          const std::vector<std::string>& sheets);
