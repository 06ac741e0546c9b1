// SPDX-License-Identifier: GPL-3.0-or-later
// The "Filtrage base ENT" dialog driven through its buttons and keys: what it hands to the ENT
// filter, when its two boxes show, and that its choices carry over from one showing to the next.
#include "ent/Unit3.h"
#include "support/ModalDriver.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include <memory>
#include <vector>

// Each test builds its own TOKBottomDlg1, and tests that need the dialog on screen go through
// AskWhile, which registers a callback with WhenModalShown before calling AskSettings. That
// callback acts on the dialog while it is modal, and the optional settings it returns are what the
// test checks. Table-driven tests name controls by their member names as strings and look them up
// in maps built from the dialog, so every data row must match a map key. The two metatype
// declarations let EntProfile and EntConnection be used as QTest data columns. Carry-over between
// showings is checked by reusing one dialog object across several AskSettings calls.
Q_DECLARE_METATYPE(EntProfile)
Q_DECLARE_METATYPE(EntConnection)

namespace {

// Compares all four fields, so tests can check a whole settings value at once; a field added to
// EntFilterSettings is ignored by these checks until it is compared here too.
bool operator==(const EntFilterSettings& a, const EntFilterSettings& b) {
    return a.Profile == b.Profile && a.LinkTutors == b.LinkTutors && a.Connection == b.Connection &&
           a.RemoveDuplicateUids == b.RemoveDuplicateUids;
}

// Shows the dialog modally and lets `user` act on it while it is on screen.
std::optional<EntFilterSettings> AskWhile(TOKBottomDlg1& dialog,
                                          std::function<void(TOKBottomDlg1&)> user) {
    // The callback is queued before AskSettings is called, because AskSettings does not return
    // until the dialog closes and nothing else in the test could act on it in the meantime.
    WhenModalShown([&dialog, user = std::move(user)](QWidget& modal) {
        // Guards against acting on some other modal window that happened to be shown.
        QCOMPARE(&modal, &dialog);
        user(dialog);
        // Whatever the user did, the dialog must not stay open and hang the test.
        if (dialog.isVisible())
            dialog.reject();
    });
    // The tests treat an empty optional as a cancelled dialog and a filled one as confirmed.
    return dialog.AskSettings();
}

// A real mouse click at the button's centre goes through the same press, release and toggle path
// as a user, so the dialog's own handlers run; setChecked would skip the click signals.
void Click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

class EntFilterDialogTest : public QObject {
    Q_OBJECT

private slots:
    void firstShowingConfirmedAtOnceKeepsOnlyTheDuplicatePass();
    void everyControlSitsAtItsPlaceWithItsCaption_data();
    void everyControlSitsAtItsPlaceWithItsCaption();
    void tabOrderFollowsTheDesign();
    void dialogIsFixedAndCentred();
    void buttonsMapOntoTheSettings_data();
    void buttonsMapOntoTheSettings();
    void boxesShowExactlyWhileTutorsIsSelected();
    void keyboardSelectionAlsoShowsAndHidesTheBoxes();
    void hiddenBoxesKeepTheirTicks();
    void everyCancelWayGivesNoSettings_data();
    void everyCancelWayGivesNoSettings();
    void choicesCarryOverBetweenShowings();
    void saveScreenshot();
};

// No profile button is checked on a new dialog, so Profile comes back as None, and Return confirms
// through the default button with both ticks still at their default of true.
void EntFilterDialogTest::firstShowingConfirmedAtOnceKeepsOnlyTheDuplicatePass() {
    TOKBottomDlg1 dialog;
    const auto settings =
        AskWhile(dialog, [](TOKBottomDlg1& shown) { PressKey(shown, Qt::Key_Return); });
    QVERIFY(settings.has_value());
    QCOMPARE(settings->Profile, EntProfile::None);
    QCOMPARE(settings->Connection, EntConnection::All);
    QVERIFY(settings->RemoveDuplicateUids);
    QVERIFY(settings->LinkTutors);
}

// Places are in the parent's coordinates, so Panel1's children are relative to Panel1:
// RadioButton5 at (32, 40) inside Panel1 at (520, 24) sits at (552, 64) on the dialog.
void EntFilterDialogTest::everyControlSitsAtItsPlaceWithItsCaption_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Bevel1") << "Bevel1"
                            << "dialog" << QRect(8, 8, 489, 209) << "";
    QTest::newRow("RadioButton1") << "RadioButton1"
                                  << "dialog" << QRect(56, 32, 113, 17) << "Enseignants";
    QTest::newRow("RadioButton2") << "RadioButton2"
                                  << "dialog" << QRect(56, 64, 169, 17)
                                  << "Personnels non enseignants";
    QTest::newRow("RadioButton8") << "RadioButton8"
                                  << "dialog" << QRect(56, 96, 257, 17)
                                  << "Enseignants + personnels non enseignants";
    QTest::newRow("RadioButton3") << "RadioButton3"
                                  << "dialog" << QRect(56, 128, 113, 17) << "Elèves";
    QTest::newRow("RadioButton4") << "RadioButton4"
                                  << "dialog" << QRect(56, 168, 113, 17) << "Tuteurs";
    QTest::newRow("CheckBox1") << "CheckBox1"
                               << "dialog" << QRect(152, 176, 329, 17)
                               << "Seulement 2 responsables légaux + nom, prénom et UID élève";
    QTest::newRow("CheckBox2") << "CheckBox2"
                               << "dialog" << QRect(152, 192, 225, 17)
                               << "Supprimer doublons avec le même UID";
    QTest::newRow("Panel1") << "Panel1"
                            << "dialog" << QRect(520, 24, 185, 153) << "";
    QTest::newRow("Label1") << "Label1"
                            << "Panel1" << QRect(16, 8, 144, 13)
                            << "Prendre avec le critère suivant";
    QTest::newRow("RadioButton5") << "RadioButton5"
                                  << "Panel1" << QRect(32, 40, 113, 17) << "Tous";
    QTest::newRow("RadioButton6") << "RadioButton6"
                                  << "Panel1" << QRect(32, 72, 113, 17) << "Jamais connectés";
    QTest::newRow("RadioButton7") << "RadioButton7"
                                  << "Panel1" << QRect(32, 104, 113, 17) << "déjà connectés";
    QTest::newRow("OKBtn") << "OKBtn"
                           << "dialog" << QRect(303, 228, 75, 25) << "OK";
    QTest::newRow("CancelBtn") << "CancelBtn"
                               << "dialog" << QRect(519, 228, 75, 25) << "Annuler";
}

void EntFilterDialogTest::everyControlSitsAtItsPlaceWithItsCaption() {
    QFETCH(QString, control);
    QFETCH(QString, parent);
    QFETCH(QRect, place);
    QFETCH(QString, caption);
    TOKBottomDlg1 dialog;
    // Every control named in the data rows must appear here; at() throws std::out_of_range for an
    // unknown name, which aborts the row instead of failing it cleanly.
    const std::map<QString, QWidget*> controls = {{"Bevel1", dialog.Bevel1},
                                                  {"RadioButton1", dialog.RadioButton1},
                                                  {"RadioButton2", dialog.RadioButton2},
                                                  {"RadioButton3", dialog.RadioButton3},
                                                  {"RadioButton4", dialog.RadioButton4},
                                                  {"RadioButton5", dialog.RadioButton5},
                                                  {"RadioButton6", dialog.RadioButton6},
                                                  {"RadioButton7", dialog.RadioButton7},
                                                  {"RadioButton8", dialog.RadioButton8},
                                                  {"CheckBox1", dialog.CheckBox1},
                                                  {"CheckBox2", dialog.CheckBox2},
                                                  {"Panel1", dialog.Panel1},
                                                  {"Label1", dialog.Label1},
                                                  {"OKBtn", dialog.OKBtn},
                                                  {"CancelBtn", dialog.CancelBtn}};
    QWidget* widget = controls.at(control);
    // Both branches are cast to QWidget* so the conditional has one type that QCOMPARE can compare
    // with parentWidget().
    QCOMPARE(widget->parentWidget(), parent == "Panel1" ? static_cast<QWidget*>(dialog.Panel1)
                                                        : static_cast<QWidget*>(&dialog));
    QCOMPARE(widget->pos(), place.topLeft());
    QCOMPARE(widget->height(), place.height());
    // A caption wider in the installed face than in the original may widen its control.
    QVERIFY2(widget->width() >= place.width(), qPrintable(QString::number(widget->width())));
    // Only buttons and labels have their caption compared; for any other widget the caption column
    // is not checked.
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        QCOMPARE(button->text(), caption);
    if (auto* label = qobject_cast<QLabel*>(widget))
        QCOMPARE(label->text(), caption);
}

// Tab order from the design puts RadioButton8 last and CheckBox2 after the connection buttons,
// even though on screen RadioButton8 sits between RadioButton2 and RadioButton3.
void EntFilterDialogTest::tabOrderFollowsTheDesign() {
    TOKBottomDlg1 dialog;
    const std::vector<QWidget*> expected = {
        dialog.OKBtn,        dialog.CancelBtn,    dialog.RadioButton1, dialog.RadioButton2,
        dialog.RadioButton3, dialog.RadioButton4, dialog.CheckBox1,    dialog.RadioButton5,
        dialog.RadioButton6, dialog.RadioButton7, dialog.CheckBox2,    dialog.RadioButton8};
    std::vector<QWidget*> chain;
    QWidget* widget = dialog.OKBtn;
    // Walks the circular focus chain once, starting and stopping at OKBtn, and keeps only the
    // controls listed above, so widgets such as the dialog itself, Panel1 or Label1 do not disturb
    // the order.
    do {
        if (std::find(expected.begin(), expected.end(), widget) != expected.end())
            chain.push_back(widget);
        widget = widget->nextInFocusChain();
    } while (widget != dialog.OKBtn);
    // Compares both order and count, so a control that is missing from the chain or appears twice
    // fails the test.
    QVERIFY(chain == expected);
}

// Equal minimum and maximum sizes mean the 795×279 window cannot be resized. Centring can only be
// measured while the dialog is on screen, so it is read inside AskWhile.
void EntFilterDialogTest::dialogIsFixedAndCentred() {
    TOKBottomDlg1 dialog;
    QCOMPARE(dialog.windowTitle(), QString("Filtrage base ENT"));
    QCOMPARE(dialog.size(), QSize(795, 279));
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    QPoint centreWhenShown;
    QPoint screenCentre;
    AskWhile(dialog, [&](TOKBottomDlg1& shown) {
        centreWhenShown = shown.frameGeometry().center();
        screenCentre = shown.screen()->availableGeometry().center();
        QTest::mouseClick(shown.CancelBtn, Qt::LeftButton);
    });
    // Within the few pixels a window frame may be nudged by the platform.
    QVERIFY((centreWhenShown - screenCentre).manhattanLength() <= 4);
}

// Profile button numbers do not follow the enum order: RadioButton8 gives TeachersAndStaff and
// RadioButton4 gives Tutors.
void EntFilterDialogTest::buttonsMapOntoTheSettings_data() {
    QTest::addColumn<QString>("profileButton");
    QTest::addColumn<QString>("connectionButton");
    QTest::addColumn<EntProfile>("profile");
    QTest::addColumn<EntConnection>("connection");
    QTest::newRow("Enseignants, Tous")
        << "RadioButton1"
        << "RadioButton5" << EntProfile::Teachers << EntConnection::All;
    QTest::newRow("Personnels non enseignants, Jamais connectés")
        << "RadioButton2"
        << "RadioButton6" << EntProfile::NonTeachingStaff << EntConnection::NeverConnected;
    QTest::newRow("Enseignants + personnels, déjà connectés")
        << "RadioButton8"
        << "RadioButton7" << EntProfile::TeachersAndStaff << EntConnection::AlreadyConnected;
    QTest::newRow("Elèves, déjà connectés")
        << "RadioButton3"
        << "RadioButton7" << EntProfile::Pupils << EntConnection::AlreadyConnected;
    QTest::newRow("Tuteurs, Jamais connectés")
        << "RadioButton4"
        << "RadioButton6" << EntProfile::Tutors << EntConnection::NeverConnected;
}

void EntFilterDialogTest::buttonsMapOntoTheSettings() {
    QFETCH(QString, profileButton);
    QFETCH(QString, connectionButton);
    QFETCH(EntProfile, profile);
    QFETCH(EntConnection, connection);
    TOKBottomDlg1 dialog;
    const std::map<QString, QRadioButton*> buttons = {
        {"RadioButton1", dialog.RadioButton1}, {"RadioButton2", dialog.RadioButton2},
        {"RadioButton3", dialog.RadioButton3}, {"RadioButton4", dialog.RadioButton4},
        {"RadioButton5", dialog.RadioButton5}, {"RadioButton6", dialog.RadioButton6},
        {"RadioButton7", dialog.RadioButton7}, {"RadioButton8", dialog.RadioButton8}};
    const auto settings = AskWhile(dialog, [&](TOKBottomDlg1& shown) {
        Click(buttons.at(profileButton));
        Click(buttons.at(connectionButton));
        Click(shown.OKBtn);
    });
    QVERIFY(settings.has_value());
    QCOMPARE(settings->Profile, profile);
    QCOMPARE(settings->Connection, connection);
    // Neither box is clicked, so both keep their default tick whatever profile is chosen.
    QVERIFY(settings->LinkTutors);
    QVERIFY(settings->RemoveDuplicateUids);
    // One selection per group, whichever was clicked last.
    QCOMPARE(dialog.ProfileGroup->checkedButton(), buttons.at(profileButton));
    QCOMPARE(dialog.ConnectionGroup->checkedButton(), buttons.at(connectionButton));
}

void EntFilterDialogTest::boxesShowExactlyWhileTutorsIsSelected() {
    TOKBottomDlg1 dialog;
    struct Step {
        QRadioButton* clicked;
        bool boxesShown;
    };
    // Each step clicks one button and then states the expected visibility of both boxes. For
    // example, step 10 clicks RadioButton7, a connection button, while Tutors is selected, so the
    // boxes stay shown.
    const std::vector<Step> steps = {
        {dialog.RadioButton4, true},  {dialog.RadioButton4, true}, // clicking it again
        {dialog.RadioButton1, false}, {dialog.RadioButton4, true},  {dialog.RadioButton2, false},
        {dialog.RadioButton4, true},  {dialog.RadioButton8, false}, {dialog.RadioButton3, false},
        {dialog.RadioButton5, false}, // a connection button leaves the boxes alone
        {dialog.RadioButton4, true},  {dialog.RadioButton7, true},  {dialog.RadioButton3, false}};
    AskWhile(dialog, [&](TOKBottomDlg1& shown) {
        // Before any click no profile is selected, so the boxes start hidden.
        QVERIFY(!shown.CheckBox1->isVisible());
        QVERIFY(!shown.CheckBox2->isVisible());
        for (size_t i = 0; i < steps.size(); ++i) {
            Click(steps[i].clicked);
            // The failure message carries the step index so a failing row in the table can be
            // found.
            QVERIFY2(shown.CheckBox1->isVisible() == steps[i].boxesShown,
                     qPrintable(QString("step %1").arg(i)));
            QVERIFY2(shown.CheckBox2->isVisible() == steps[i].boxesShown,
                     qPrintable(QString("step %1").arg(i)));
        }
        Click(shown.OKBtn);
    });
}

void EntFilterDialogTest::keyboardSelectionAlsoShowsAndHidesTheBoxes() {
    TOKBottomDlg1 dialog;
    const auto settings = AskWhile(dialog, [](TOKBottomDlg1& shown) {
        // The click gives RadioButton3 focus, so the arrow keys then move the selection within the
        // profile group.
        Click(shown.RadioButton3);
        QVERIFY(shown.RadioButton3->hasFocus());
        // "Tuteurs" comes right below "Elèves" in the group.
        PressKey(shown, Qt::Key_Down);
        QVERIFY(shown.RadioButton4->isChecked());
        QVERIFY(shown.CheckBox1->isVisible());
        QVERIFY(shown.CheckBox2->isVisible());
        PressKey(shown, Qt::Key_Up);
        QVERIFY(shown.RadioButton3->isChecked());
        QVERIFY(!shown.CheckBox1->isVisible());
        QVERIFY(!shown.CheckBox2->isVisible());
        // Enter on a radio button confirms through the default button.
        PressKey(shown, Qt::Key_Return);
    });
    QVERIFY(settings.has_value());
    QCOMPARE(settings->Profile, EntProfile::Pupils);
}

// The result still uses a box's tick after the box has been hidden: CheckBox2 is unticked while
// shown, hidden by choosing Elèves, and RemoveDuplicateUids still comes back false.
void EntFilterDialogTest::hiddenBoxesKeepTheirTicks() {
    TOKBottomDlg1 dialog;
    const auto settings = AskWhile(dialog, [](TOKBottomDlg1& shown) {
        Click(shown.RadioButton4);
        // CheckBox2 starts ticked, so this click clears it.
        Click(shown.CheckBox2);
        QVERIFY(!shown.CheckBox2->isChecked());
        Click(shown.RadioButton3);
        QVERIFY(!shown.CheckBox2->isVisible());
        QVERIFY(!shown.CheckBox2->isChecked());
        QVERIFY(shown.CheckBox1->isChecked());
        Click(shown.OKBtn);
    });
    QVERIFY(settings.has_value());
    QCOMPARE(settings->Profile, EntProfile::Pupils);
    QVERIFY(!settings->RemoveDuplicateUids);
    QVERIFY(settings->LinkTutors);
}

// Way codes: 0 clicks Annuler, 1 presses Escape, 2 calls close(), and 3 presses Enter with Annuler
// focused (the switch's default branch).
void EntFilterDialogTest::everyCancelWayGivesNoSettings_data() {
    QTest::addColumn<int>("way");
    QTest::newRow("Annuler") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("close box") << 2;
    QTest::newRow("Enter on Annuler") << 3;
}

void EntFilterDialogTest::everyCancelWayGivesNoSettings() {
    QFETCH(int, way);
    TOKBottomDlg1 dialog;
    const auto settings = AskWhile(dialog, [way](TOKBottomDlg1& shown) {
        // A profile is chosen first, so cancelling is checked after a change has been made, not
        // only on an untouched dialog.
        Click(shown.RadioButton1);
        switch (way) {
        case 0:
            Click(shown.CancelBtn);
            break;
        case 1:
            PressKey(shown, Qt::Key_Escape);
            break;
        case 2:
            shown.close();
            break;
        default:
            // The focused push button takes Enter, as the default one would.
            shown.CancelBtn->setFocus();
            PressKey(shown, Qt::Key_Return);
            break;
        }
    });
    QVERIFY(!settings.has_value());
    // All four ways must leave the dialog in the Rejected state, not only return an empty
    // optional.
    QVERIFY(dialog.result() == QDialog::Rejected);
}

// One dialog object is shown four times, so anything it remembers passes from one AskWhile call to
// the next.
void EntFilterDialogTest::choicesCarryOverBetweenShowings() {
    TOKBottomDlg1 dialog;
    const auto first = AskWhile(dialog, [](TOKBottomDlg1& shown) {
        Click(shown.RadioButton4);
        // Clearing CheckBox1's default tick makes LinkTutors false in every result that follows.
        Click(shown.CheckBox1);
        Click(shown.RadioButton7);
        Click(shown.OKBtn);
    });
    const EntFilterSettings chosen{EntProfile::Tutors, false, EntConnection::AlreadyConnected,
                                   true};
    QVERIFY(first.has_value() && *first == chosen);

    // The second showing starts with Tutors still selected, so both boxes must already be visible
    // when it appears.
    bool boxesShownAgain = false;
    const auto second = AskWhile(dialog, [&](TOKBottomDlg1& shown) {
        boxesShownAgain = shown.CheckBox1->isVisible() && shown.CheckBox2->isVisible();
        PressKey(shown, Qt::Key_Return);
    });
    QVERIFY(boxesShownAgain);
    QVERIFY(second.has_value() && *second == chosen);

    // Changes made before "Annuler" stay in the dialog for the next showing.
    const auto cancelled = AskWhile(dialog, [](TOKBottomDlg1& shown) {
        // These changes are made and then cancelled. The third showing, confirmed straight away,
        // reports Teachers and NeverConnected, while LinkTutors is still false from the first
        // showing.
        Click(shown.RadioButton1);
        Click(shown.RadioButton6);
        PressKey(shown, Qt::Key_Escape);
    });
    QVERIFY(!cancelled.has_value());
    const auto third =
        AskWhile(dialog, [](TOKBottomDlg1& shown) { PressKey(shown, Qt::Key_Return); });
    const EntFilterSettings afterCancel{EntProfile::Teachers, false, EntConnection::NeverConnected,
                                        true};
    QVERIFY(third.has_value() && *third == afterCancel);
    // Teachers is selected now, so the boxes stay hidden even after the dialog has closed.
    QVERIFY(!dialog.CheckBox1->isVisible());
}

// Tutors is selected first so the picture shows both boxes. grab() must run while the dialog is on
// screen, and the outcome is checked only after it has closed so the failure message can name the
// path.
void EntFilterDialogTest::saveScreenshot() {
    TOKBottomDlg1 dialog;
    QString path = QStringLiteral(JUMELIX_SCREENSHOT_DIR "/ent-filter-dialog.png");
    bool saved = false;
    AskWhile(dialog, [&](TOKBottomDlg1& shown) {
        Click(shown.RadioButton4);
        saved = shown.grab().save(path);
        Click(shown.CancelBtn);
    });
    QVERIFY2(saved, qPrintable(path));
}

// QTEST_MAIN supplies the application object that the widgets need and runs each private slot. The
// .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(EntFilterDialogTest)
#include "EntFilterDialogTest.moc"
