// SPDX-License-Identifier: GPL-3.0-or-later
// The "Filtrage base ENT" dialog: asks, while an ENT account export is loaded, which profile and
// connection state to keep, whether to link tutors to their pupil and to drop repeated
// identifiers. Created once at start-up; its choices carry over from one showing to the next.
#pragma once

#include "ent/EntFilter.h"

#include <QDialog>

#include <optional>

class QButtonGroup;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;

class TOKBottomDlg1 : public QDialog {
    Q_OBJECT

public:
    explicit TOKBottomDlg1(QWidget* parent = nullptr);

    /// Shows the dialog modally: its settings on OK, none on "Annuler", Escape or close box.
    std::optional<EntFilterSettings> AskSettings();
    /// The settings the controls stand for now.
    EntFilterSettings Settings() const;

    /// Shows both check boxes exactly while "Tuteurs" is selected (any profile button selected).
    void RadioButton4Click();
    /// The same update, made when the mouse goes down on a profile button.
    void RadioButton4MouseDown();

    // The controls, in their order of declaration.
    QPushButton* OKBtn = nullptr;         // "OK": filters with these choices
    QPushButton* CancelBtn = nullptr;     // "Annuler": loads the export unfiltered
    QFrame* Bevel1 = nullptr;             // the sunken box around the profile choices
    QRadioButton* RadioButton1 = nullptr; // profile "Enseignants"
    QRadioButton* RadioButton2 = nullptr; // profile "Personnels non enseignants"
    QRadioButton* RadioButton3 = nullptr; // profile "Elèves"
    QRadioButton* RadioButton4 = nullptr; // profile "Tuteurs"
    QCheckBox* CheckBox1 = nullptr;       // links each tutor to its pupil (shown with "Tuteurs")
    QFrame* Panel1 = nullptr;             // the box of the connection choices
    QLabel* Label1 = nullptr;             // "Prendre avec le critère suivant", heading Panel1
    QRadioButton* RadioButton5 = nullptr; // connection "Tous": every account
    QRadioButton* RadioButton6 = nullptr; // connection "Jamais connectés"
    QRadioButton* RadioButton7 = nullptr; // connection "déjà connectés"
    QCheckBox* CheckBox2 = nullptr;       // removes repeated UIDs (shown with "Tuteurs")
    QRadioButton* RadioButton8 = nullptr; // profile "Enseignants + personnels non enseignants"

    /// The five profile buttons: at most one selected, none until the user picks one.
    QButtonGroup* ProfileGroup = nullptr;
    /// The three connection buttons of Panel1: always exactly one selected.
    QButtonGroup* ConnectionGroup = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    /// The controls at their places, in their order of declaration.
    void CreateControls();
    /// OK and Annuler, the hidden boxes' first state, the profile and connection groups.
    void ConnectControls();
    /// The tab order of the controls.
    void ChainFocus();
    void ShowTutorBoxes();
};
