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
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QFrame* Bevel1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    QRadioButton* RadioButton4 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QRadioButton* RadioButton5 = nullptr;
    QRadioButton* RadioButton6 = nullptr;
    QRadioButton* RadioButton7 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QRadioButton* RadioButton8 = nullptr;

    /// The five profile buttons: at most one selected, none until the user picks one.
    QButtonGroup* ProfileGroup = nullptr;
    /// The three connection buttons of Panel1: always exactly one selected.
    QButtonGroup* ConnectionGroup = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ShowTutorBoxes();
};
