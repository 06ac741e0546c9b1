// SPDX-License-Identifier: GPL-3.0-or-later
// Building the main window's controls: the top panel of the six steps, the three pages and the
// status strip, each control at the place and in the face of the window's design.
#include "app/ClearGlyph.h"
#include "app/StatusStrip.h"
#include "app/Unit1.h"
#include "app/WindowFonts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

void SetTextColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

QLabel* PlaceLabel(QWidget* parent, const QString& caption, int left, int top) {
    auto* label = new QLabel(caption, parent);
    label->move(left, top);
    label->adjustSize();
    return label;
}

// A label of one of the six numbered steps: red, bold, 16 pixels high.
QLabel* PlaceStepLabel(QWidget* parent, const QString& caption, int left, int top) {
    auto* label = new QLabel(caption, parent);
    label->setFont(WindowFont(16, true));
    // On a panel painted in the button colour a label would draw in the button-text role.
    label->setForegroundRole(QPalette::WindowText);
    SetTextColour(label, QPalette::WindowText, Qt::red);
    label->move(left, top);
    label->adjustSize();
    return label;
}

QPushButton* PlaceButton(QWidget* parent, const QString& caption, int left, int top, int width,
                         int height) {
    auto* button = new QPushButton(caption, parent);
    button->setGeometry(left, top, width, height);
    return button;
}

QPushButton* PlaceClearButton(QWidget* parent, const QIcon& glyph, int left, int top) {
    auto* button = new QPushButton(parent);
    button->setIcon(glyph);
    button->setIconSize(QSize(16, 16));
    button->setGeometry(left, top, 25, 22);
    return button;
}

QCheckBox* PlaceCheckBox(QWidget* parent, const QString& caption, int left, int top, int width,
                         int height, bool ticked) {
    auto* box = new QCheckBox(caption, parent);
    box->setGeometry(left, top, width, height);
    box->setChecked(ticked);
    return box;
}

// A field list: tickable items in three columns, 13 pixels high, scrolling sideways.
QListWidget* PlaceFieldList(QWidget* parent, int left, int top) {
    auto* list = new QListWidget(parent);
    list->setGeometry(left, top, 361, 97);
    list->setFlow(QListView::TopToBottom);
    list->setWrapping(true);
    list->setResizeMode(QListView::Adjust);
    list->setUniformItemSizes(true);
    // Items are 13 pixels high, or as high as the style's check box when that is taller, so
    // the box is never cut.
    const int boxHeight = list->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, list);
    list->setGridSize(QSize((361 - 2 * list->frameWidth()) / 3, std::max(13, boxHeight + 2)));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

QFrame* MakePanel(QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    return panel;
}

// The strip of buttons over a page's grids: raised, this high, heading a column with no margins.
QFrame* AddButtonStrip(QWidget* page, int height) {
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QFrame* strip = MakePanel(page);
    strip->setFixedHeight(height);
    column->addWidget(strip);
    return strip;
}

// Under a page's strip, two grids side by side: the left one keeps its width, the right one
// takes what the window leaves.
void AddGridPair(QWidget* page, GridView* left, GridView* right) {
    auto* pair = new QHBoxLayout;
    pair->setSpacing(0);
    pair->addWidget(left);
    pair->addWidget(right, 1);
    qobject_cast<QVBoxLayout*>(page->layout())->addLayout(pair, 1);
}

} // namespace

void TForm1::CreateTopPanel() {
    Panel1 = MakePanel(this);
    Panel1->setFixedHeight(321);
    Panel1->setMinimumWidth(0);

    SpeedButton1 = PlaceButton(Panel1, QStringLiteral("Charger la table 1"), 96, 80, 153, 22);
    Label5 = PlaceStepLabel(Panel1, QStringLiteral("<- Etape 1"), 264, 80);
    SpeedButton2 = PlaceButton(Panel1, QStringLiteral("Charger la table 2"), 832, 72, 153, 22);
    Label6 = PlaceStepLabel(Panel1, QStringLiteral("<- Etape 2"), 1008, 72);
    CheckBox3 =
        PlaceCheckBox(Panel1, QStringLiteral("arrêt 1er espace -->>"), 368, 96, 113, 17, false);
    CheckBox3->setToolTip(QStringLiteral("S'arrête au 1er caractère blanc pour le champ 2"));
    // Wider than designed when the stand-in face draws the caption wider than 113 pixels; it
    // grows to the left, so its arrow still ends short of the clear buttons it points at.
    const int captionWidth = std::max(CheckBox3->width(), CheckBox3->sizeHint().width());
    CheckBox3->setGeometry(CheckBox3->geometry().right() + 1 - captionWidth, CheckBox3->y(),
                           captionWidth, CheckBox3->height());
    Label1 = PlaceLabel(Panel1, QStringLiteral("Champs comparés"), 560, 16);

    StringGrid4 = new GridView(SlotTable, Panel1);
    StringGrid4->setGeometry(520, 40, 233, 137);
    StringGrid4->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid4->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    const QIcon glyph = MakeClearGlyph();
    SpeedButton4 = PlaceClearButton(Panel1, glyph, 488, 66);
    SpeedButton5 = PlaceClearButton(Panel1, glyph, 488, 95);
    SpeedButton6 = PlaceClearButton(Panel1, glyph, 488, 121);
    SpeedButton7 = PlaceClearButton(Panel1, glyph, 488, 150);
    SpeedButton17 = PlaceClearButton(Panel1, glyph, 760, 66);
    SpeedButton16 = PlaceClearButton(Panel1, glyph, 760, 95);
    SpeedButton18 = PlaceClearButton(Panel1, glyph, 760, 121);
    SpeedButton19 = PlaceClearButton(Panel1, glyph, 760, 150);

    Label2 = PlaceLabel(Panel1, QStringLiteral("Champs à ajouter"), 176, 176);
    Label7 = PlaceStepLabel(Panel1, QStringLiteral("Etape 3"), 272, 168);
    CheckListBox1 = PlaceFieldList(Panel1, 128, 200);
    Label3 = PlaceLabel(Panel1, QStringLiteral("Champs à ajouter"), 848, 184);
    Label8 = PlaceStepLabel(Panel1, QStringLiteral("Etape 4"), 944, 184);
    CheckListBox2 = PlaceFieldList(Panel1, 792, 216);

    Panel2 = new QFrame(Panel1);
    Panel2->setFrameStyle(QFrame::Box | QFrame::Plain);
    Panel2->setGeometry(512, 192, 225, 81);
    Label4 = PlaceLabel(Panel2, QStringLiteral("options de comparaison"), 40, 4);
    CheckBox1 = PlaceCheckBox(Panel2, QStringLiteral("supprimer espace"), 32, 24, 121, 17, true);
    CheckBox2 = PlaceCheckBox(Panel2, QStringLiteral("Remplacer caractères spéciaux"), 32, 48, 177,
                              17, true);

    SpeedButton3 = PlaceButton(Panel1, QStringLiteral("Démarrer"), 512, 280, 177, 33);
    SpeedButton3->setFont(WindowFont(13, true));
    SetTextColour(SpeedButton3, QPalette::ButtonText, Qt::red);
    {
        // The caption stays red while the button waits for the first two fields, a paler red
        // telling it cannot be pressed yet.
        QPalette palette = SpeedButton3->palette();
        palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(230, 120, 120));
        SpeedButton3->setPalette(palette);
    }
    SpeedButton3->setEnabled(false);
    Label10 = PlaceStepLabel(Panel1, QStringLiteral("<- Etape 6"), 696, 288);

    ProgressBar1 = new QProgressBar(Panel1);
    ProgressBar1->setGeometry(432, 136, 425, 121);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();
}

void TForm1::CreatePages() {
    PageControl1 = new QTabWidget(this);

    TabSheet1 = new QWidget;
    Panel4 = AddButtonStrip(TabSheet1, 33);
    SpeedButton20 = PlaceButton(Panel4, QStringLiteral("Ajouter entête"), 160, 8, 185, 22);
    Label9 = PlaceStepLabel(
        Panel4, QStringLiteral("Etape 5 : double-cliquer les champs à comparer"), 384, 5);
    SpeedButton22 = PlaceButton(Panel4, QStringLiteral("Ajouter entête"), 800, 8, 169, 22);
    StringGrid1 = new GridView(Table1, TabSheet1);
    StringGrid2 = new GridView(Table2, TabSheet1);
    StringGrid2->setRangeSelection(true);
    AddGridPair(TabSheet1, StringGrid1, StringGrid2);
    PageControl1->addTab(TabSheet1, QStringLiteral("Tables initiales"));

    TabSheet2 = new QWidget;
    Panel3 = AddButtonStrip(TabSheet2, 41);
    SpeedButton21 = PlaceButton(Panel3, QStringLiteral("fusionner les 2 lignes sélectionnées"), 528,
                                8, 193, 22);
    StringGrid5 = new GridView(Unmerged1, TabSheet2);
    StringGrid5->setWholeRowSelection(true);
    StringGrid5->setHorizontalLinesOnly(true);
    StringGrid5->setFixedWidth(641);
    StringGrid6 = new GridView(Unmerged2, TabSheet2);
    StringGrid6->setWholeRowSelection(true);
    AddGridPair(TabSheet2, StringGrid5, StringGrid6);
    PageControl1->addTab(TabSheet2, QStringLiteral("Données non fusionnées"));

    TabSheet3 = new QWidget;
    auto* page3 = new QVBoxLayout(TabSheet3);
    page3->setContentsMargins(0, 0, 0, 0);
    StringGrid3 = new GridView(MergedTable, TabSheet3);
    StringGrid3->setRangeSelection(true);
    page3->addWidget(StringGrid3);
    PageControl1->addTab(TabSheet3, QStringLiteral("Table fusionnée"));
}

void TForm1::CreateStatusStrip() {
    Panel5 = MakePanel(this);
    Panel5->setFixedHeight(26);
    auto* strip = new QHBoxLayout(Panel5);
    strip->setContentsMargins(0, 0, 0, 0);
    StatusText = new QLabel(QString::fromUtf8(kStatusStripText), Panel5);
    StatusText->setAlignment(Qt::AlignCenter);
    strip->addWidget(StatusText, 1);
    StatusNote = new QLabel(Panel5);
    StatusNote->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    StatusNote->setContentsMargins(0, 0, 8, 0);
    StatusNote->setTextFormat(Qt::PlainText);
    strip->addWidget(StatusNote);
}
