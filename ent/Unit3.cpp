// SPDX-License-Identifier: GPL-3.0-or-later
#include "ent/Unit3.h"

#include "app/CentreOnScreen.h"
#include "app/WindowFonts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <utility>

namespace {

// A click anywhere on a radio button or check box counts, not only on its mark and caption.
class WholeRadioButton : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

class WholeCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

template <typename Control>
Control* Place(Control* control, int left, int top, int width, int height) {
    control->setGeometry(left, top, width, height);
    return control;
}

// A caption wider in the stand-in face than in the original one widens its control to the
// right, so no word is cut; the control never shrinks below its design size.
void WidenToCaption(QWidget& control) {
    const int needed = control.sizeHint().width();
    if (needed > control.width()) {
        control.resize(needed, control.height());
    }
}

} // namespace

TOKBottomDlg1::TOKBottomDlg1(QWidget* parent) : QDialog(parent) {
    FrameFixedDialog(*this, QStringLiteral("Filtrage base ENT"), 795, 279);
    setFont(WindowFont(11));
    CreateControls();
    ConnectControls();
    ChainFocus();
}

void TOKBottomDlg1::CreateControls() {
    // Created in the order of declaration so the focus chain starts on "OK".
    OKBtn = Place(new QPushButton(QStringLiteral("OK"), this), 303, 228, 75, 25);
    CancelBtn = Place(new QPushButton(QStringLiteral("Annuler"), this), 519, 228, 75, 25);
    Bevel1 = Place(new QFrame(this), 8, 8, 489, 209);
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    RadioButton1 =
        Place(new WholeRadioButton(QStringLiteral("Enseignants"), this), 56, 32, 113, 17);
    RadioButton2 = Place(new WholeRadioButton(QStringLiteral("Personnels non enseignants"), this),
                         56, 64, 169, 17);
    RadioButton3 = Place(new WholeRadioButton(QStringLiteral("Elèves"), this), 56, 128, 113, 17);
    RadioButton4 = Place(new WholeRadioButton(QStringLiteral("Tuteurs"), this), 56, 168, 113, 17);
    CheckBox1 = Place(
        new WholeCheckBox(
            QStringLiteral("Seulement 2 responsables légaux + nom, prénom et UID élève"), this),
        152, 176, 329, 17);
    Panel1 = Place(new QFrame(this), 520, 24, 185, 153);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Label1 = Place(new QLabel(QStringLiteral("Prendre avec le critère suivant"), Panel1), 16, 8,
                   144, 13);
    RadioButton5 = Place(new WholeRadioButton(QStringLiteral("Tous"), Panel1), 32, 40, 113, 17);
    RadioButton6 =
        Place(new WholeRadioButton(QStringLiteral("Jamais connectés"), Panel1), 32, 72, 113, 17);
    RadioButton7 =
        Place(new WholeRadioButton(QStringLiteral("déjà connectés"), Panel1), 32, 104, 113, 17);
    CheckBox2 =
        Place(new WholeCheckBox(QStringLiteral("Supprimer doublons avec le même UID"), this), 152,
              192, 225, 17);
    RadioButton8 = Place(
        new WholeRadioButton(QStringLiteral("Enseignants + personnels non enseignants"), this), 56,
        96, 257, 17);
    Bevel1->lower();
    for (QWidget* captioned : std::initializer_list<QWidget*>{
             RadioButton1, RadioButton2, RadioButton3, RadioButton4, RadioButton8, CheckBox1,
             CheckBox2, Label1, RadioButton5, RadioButton6, RadioButton7}) {
        WidenToCaption(*captioned);
    }
}

void TOKBottomDlg1::ConnectControls() {
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // The boxes start ticked although hidden: the first load confirmed at once still drops
    // repeated identifiers.
    CheckBox1->setChecked(true);
    CheckBox2->setChecked(true);
    CheckBox1->hide();
    CheckBox2->hide();

    // An exclusive group may start with nothing selected: no profile pass until one is picked.
    ProfileGroup = new QButtonGroup(this);
    ProfileGroup->setExclusive(true);
    for (QRadioButton* profile :
         {RadioButton1, RadioButton2, RadioButton3, RadioButton4, RadioButton8}) {
        ProfileGroup->addButton(profile);
        // Only a button becoming selected counts; a click on the selected one changes nothing.
        connect(profile, &QRadioButton::toggled, this, [this](bool selected) {
            if (selected) {
                RadioButton4Click();
            }
        });
        profile->installEventFilter(this);
    }
    ConnectionGroup = new QButtonGroup(this);
    ConnectionGroup->setExclusive(true);
    for (QRadioButton* connection : {RadioButton5, RadioButton6, RadioButton7}) {
        ConnectionGroup->addButton(connection);
    }
    RadioButton5->setChecked(true);
}

void TOKBottomDlg1::ChainFocus() {
    setTabOrder(OKBtn, CancelBtn);
    setTabOrder(CancelBtn, RadioButton1);
    setTabOrder(RadioButton1, RadioButton2);
    setTabOrder(RadioButton2, RadioButton3);
    setTabOrder(RadioButton3, RadioButton4);
    setTabOrder(RadioButton4, CheckBox1);
    setTabOrder(CheckBox1, RadioButton5);
    setTabOrder(RadioButton5, RadioButton6);
    setTabOrder(RadioButton6, RadioButton7);
    setTabOrder(RadioButton7, CheckBox2);
    setTabOrder(CheckBox2, RadioButton8);
}

std::optional<EntFilterSettings> TOKBottomDlg1::AskSettings() {
    if (exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return Settings();
}

EntFilterSettings TOKBottomDlg1::Settings() const {
    EntFilterSettings settings;
    // Profiles in the order their buttons are read; none selected means no profile pass.
    const std::pair<const QRadioButton*, EntProfile> profiles[] = {
        {RadioButton1, EntProfile::Teachers},
        {RadioButton2, EntProfile::NonTeachingStaff},
        {RadioButton8, EntProfile::TeachersAndStaff},
        {RadioButton3, EntProfile::Pupils},
        {RadioButton4, EntProfile::Tutors}};
    settings.Profile = EntProfile::None;
    for (const auto& [button, profile] : profiles) {
        if (button->isChecked()) {
            settings.Profile = profile;
            break;
        }
    }

    // A hidden box still counts with its tick.
    settings.LinkTutors = CheckBox1->isChecked();
    settings.Connection = RadioButton6->isChecked()   ? EntConnection::NeverConnected
                          : RadioButton7->isChecked() ? EntConnection::AlreadyConnected
                                                      : EntConnection::All;
    settings.RemoveDuplicateUids = CheckBox2->isChecked();
    return settings;
}

void TOKBottomDlg1::RadioButton4Click() {
    ShowTutorBoxes();
}

void TOKBottomDlg1::RadioButton4MouseDown() {
    ShowTutorBoxes();
}

void TOKBottomDlg1::ShowTutorBoxes() {
    // Hiding a box leaves its tick alone.
    const bool tutorsSelected = RadioButton4->isChecked();
    CheckBox1->setVisible(tutorsSelected);
    CheckBox2->setVisible(tutorsSelected);
}

bool TOKBottomDlg1::eventFilter(QObject* watched, QEvent* event) {
    // Only the five profile buttons are watched.
    if (event->type() == QEvent::MouseButtonPress) {
        RadioButton4MouseDown();
    }
    return QDialog::eventFilter(watched, event);
}

void TOKBottomDlg1::showEvent(QShowEvent* event) {
    CentreOnScreen(*this);
    QDialog::showEvent(event);
}
