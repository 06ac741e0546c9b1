#include "app/Unit1.h"

#include "app/ClearGlyph.h"
#include "app/ClipboardExport.h"
#include "app/CommandBoundary.h"
#include "app/DropLoad.h"
#include "app/FileDialogs.h"
#include "app/Unit4.h"
#include "app/UnsavedMerge.h"
#include "app/WindowFonts.h"
#include "app/WindowLoadFeedback.h"
#include "ent/Unit3.h"
#include "files/TableExport.h"
#include "load/TableLoad.h"
#include "merge/AcceptSuggestions.h"
#include "merge/ManualMerge.h"
#include "merge/MergeSummaryText.h"
#include "merge/Unit2.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <span>

namespace {

// The design's width and height of the window before it is maximized.
constexpr int kDesignWidth = 850;
constexpr int kDesignHeight = 608;

// The status strip's own text; the counts of a merge run follow it.
const char* const kStatusText = "Pour sauver une base : clic droit sur la base";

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

// The hourglass of a load, taken back on every way out of it.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

void FillFieldList(QListWidget* fieldList, const std::vector<std::string>& names) {
    fieldList->clear();
    for (const auto& name : names) {
        auto* item = new QListWidgetItem(DecodeCp1252(name), fieldList);
        item->setData(Qt::UserRole, QByteArray(name.data(), static_cast<qsizetype>(name.size())));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

std::vector<FieldItem> FieldItems(const QListWidget* fieldList) {
    std::vector<FieldItem> items;
    items.reserve(static_cast<size_t>(fieldList->count()));
    for (int i = 0; i < fieldList->count(); ++i) {
        const QListWidgetItem* item = fieldList->item(i);
        items.push_back({item->data(Qt::UserRole).toByteArray().toStdString(),
                         item->checkState() == Qt::Checked});
    }
    return items;
}

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Jumelix"));
    setFont(WindowFont(11));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    resize(kDesignWidth, kDesignHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CreateTopPanel();
    CreatePages();
    CreateStatusStrip();
    layout->addWidget(Panel1);
    layout->addWidget(PageControl1, 1);
    layout->addWidget(Panel5);

    measure_ = MakeTextMeasure(StringGrid1->font());
    CreateMenus();

    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name that does not exist reaches the load, which reports it.
    OpenDialog1->setFileMode(QFileDialog::AnyFile);
    OpenDialog1->setNameFilter(QStringLiteral("bases (*.csv *.txt)"));
    OpenDialog1->setDirectory(FirstOpenFolder());
    SettleFileDialog(OpenDialog1);

    SaveDialog1 = new QFileDialog(this);
    SaveDialog1->setOption(QFileDialog::DontUseNativeDialog);
    SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite);
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setFileMode(QFileDialog::AnyFile);
    SaveDialog1->setNameFilter(QStringLiteral("csv (*.csv)"));
    SaveDialog1->setDefaultSuffix(QStringLiteral("csv"));
    SaveDialog1->setDirectory(QDir::homePath());
    SettleFileDialog(SaveDialog1);

    ConnectHandlers();
    AcceptFileDrops(this);
    FormCreate();
}

TForm1::~TForm1() {
    // The views read the tables, which as members would be gone before QWidget deletes them.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void TForm1::AttachDialogs(TOKBottomDlg* ambiguityDialog, TOKBottomDlg1* entDialog) {
    ambiguityDialog_ = ambiguityDialog;
    entDialog_ = entDialog;
}

void TForm1::CreateTopPanel() {
    Panel1 = MakePanel(this);
    Panel1->setFixedHeight(321);
    Panel1->setMinimumWidth(0);

    SpeedButton1 = PlaceButton(Panel1, QStringLiteral("Charger la table 1"), 96, 80, 153, 22);
    Label5 = PlaceStepLabel(Panel1, QStringLiteral("<- Etape 1"), 264, 80);
    SpeedButton2 = PlaceButton(Panel1, QStringLiteral("Charger la table 2"), 832, 72, 153, 22);
    Label6 = PlaceStepLabel(Panel1, QStringLiteral("<- Etape 2"), 1008, 72);
    CheckBox3 =
        PlaceCheckBox(Panel1, QStringLiteral("arrêt 1er espace  -->>"), 368, 96, 113, 17, false);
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
    auto* page1 = new QVBoxLayout(TabSheet1);
    page1->setContentsMargins(0, 0, 0, 0);
    page1->setSpacing(0);
    Panel4 = MakePanel(TabSheet1);
    Panel4->setFixedHeight(33);
    SpeedButton20 = PlaceButton(Panel4, QStringLiteral("Ajouter entête"), 160, 8, 185, 22);
    Label9 = PlaceStepLabel(
        Panel4, QStringLiteral("Etape 5 : double-cliquer les champs à comparer"), 384, 5);
    SpeedButton22 = PlaceButton(Panel4, QStringLiteral("Ajouter entête"), 800, 8, 169, 22);
    StringGrid1 = new GridView(Table1, TabSheet1);
    StringGrid2 = new GridView(Table2, TabSheet1);
    StringGrid2->setRangeSelection(true);
    auto* tables = new QHBoxLayout;
    tables->setSpacing(0);
    tables->addWidget(StringGrid1);
    tables->addWidget(StringGrid2, 1);
    page1->addWidget(Panel4);
    page1->addLayout(tables, 1);
    PageControl1->addTab(TabSheet1, QStringLiteral("Tables initiales"));

    TabSheet2 = new QWidget;
    auto* page2 = new QVBoxLayout(TabSheet2);
    page2->setContentsMargins(0, 0, 0, 0);
    page2->setSpacing(0);
    Panel3 = MakePanel(TabSheet2);
    Panel3->setFixedHeight(41);
    SpeedButton21 =
        PlaceButton(Panel3, QStringLiteral("fusionner les 2 lignes séctionnées"), 528, 8, 193, 22);
    StringGrid5 = new GridView(Unmerged1, TabSheet2);
    StringGrid5->setWholeRowSelection(true);
    StringGrid5->setHorizontalLinesOnly(true);
    StringGrid5->setFixedWidth(641);
    StringGrid6 = new GridView(Unmerged2, TabSheet2);
    StringGrid6->setWholeRowSelection(true);
    auto* unmerged = new QHBoxLayout;
    unmerged->setSpacing(0);
    unmerged->addWidget(StringGrid5);
    unmerged->addWidget(StringGrid6, 1);
    page2->addWidget(Panel3);
    page2->addLayout(unmerged, 1);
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
    StatusText = new QLabel(QString::fromUtf8(kStatusText), Panel5);
    StatusText->setAlignment(Qt::AlignCenter);
    strip->addWidget(StatusText);
}

QMenu* TForm1::CreateTableMenu(const QString& tableName, bool emptySecondItem,
                               const QString& saveCaption, const QString& copyCaption,
                               void (TForm1::*save)(), void (TForm1::*copy)()) {
    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("Tableau \"%1\"").arg(tableName))->setEnabled(false);
    if (emptySecondItem) {
        menu->addAction(QString());
    } else {
        menu->addSeparator();
    }
    connect(menu->addAction(saveCaption), &QAction::triggered, this,
            [this, save] { Guarded(save); });
    menu->addSeparator();
    connect(menu->addAction(copyCaption), &QAction::triggered, this,
            [this, copy] { Guarded(copy); });
    return menu;
}

void TForm1::CreateMenus() {
    PopupMenu1 = CreateTableMenu(QStringLiteral("initial gauche"), false, QStringLiteral("Sauver "),
                                 QStringLiteral("Copier le tableau "), &TForm1::Sauver1Click,
                                 &TForm1::Copierletableau2Click);
    PopupMenu2 = CreateTableMenu(QStringLiteral("initial Droite"), false, QStringLiteral("Sauver"),
                                 QStringLiteral("Copier le tableau"), &TForm1::Sauver2Click,
                                 &TForm1::Copierletableau3Click);
    PopupMenu3 = CreateTableMenu(QStringLiteral("fusionné "), false, QStringLiteral("Sauver"),
                                 QStringLiteral("Copier le Tableau "), &TForm1::Sauver3Click,
                                 &TForm1::CopierleTableau4Click);
    PopupMenu5 = CreateTableMenu(QStringLiteral("non fusionné gauche"), false,
                                 QStringLiteral("Sauver"), QStringLiteral("Copier le tableau"),
                                 &TForm1::Sauver5Click, &TForm1::Copierletableau5Click);
    PopupMenu6 = CreateTableMenu(QStringLiteral("non fusionné droite"), true,
                                 QStringLiteral("Sauver"), QStringLiteral("Copier le Tableau "),
                                 &TForm1::Sauver6Click, &TForm1::CopierleTableau6Click);
    PopupMenu5->addSeparator();
    connect(PopupMenu5->addAction(QStringLiteral("Proposer des correspondances...")),
            &QAction::triggered, this, [this] { Guarded(&TForm1::ProposeMatchesClick); });
    suggestionsDialog_ = new TSuggestionsDlg(this);
    StringGrid1->setPopupMenu(PopupMenu1);
    StringGrid2->setPopupMenu(PopupMenu2);
    StringGrid3->setPopupMenu(PopupMenu3);
    StringGrid5->setPopupMenu(PopupMenu5);
    StringGrid6->setPopupMenu(PopupMenu6);
    // A right-click on the tabs, the strips or their buttons, which have no menu of their own,
    // reaches the page control.
    PageControl1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PageControl1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu5->popup(PageControl1->mapToGlobal(pos)); });
}

void TForm1::ConnectHandlers() {
    const auto onClick = [this](QPushButton* button, void (TForm1::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] { Guarded(handler); });
    };
    onClick(SpeedButton1, &TForm1::SpeedButton1Click);
    onClick(SpeedButton2, &TForm1::SpeedButton2Click);
    onClick(SpeedButton20, &TForm1::SpeedButton20Click);
    onClick(SpeedButton22, &TForm1::SpeedButton22Click);
    onClick(SpeedButton3, &TForm1::SpeedButton3Click);
    onClick(SpeedButton21, &TForm1::SpeedButton21Click);
    const std::array<QPushButton*, 4> clear1 = {SpeedButton4, SpeedButton5, SpeedButton6,
                                                SpeedButton7};
    const std::array<QPushButton*, 4> clear2 = {SpeedButton17, SpeedButton16, SpeedButton18,
                                                SpeedButton19};
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        QPushButton* left = clear1[SlotIndex(slot)];
        QPushButton* right = clear2[SlotIndex(slot)];
        connect(left, &QPushButton::clicked, this, [this, slot] {
            RunCommand(this, [this, slot] { ClearField(Side::Table1, slot); });
        });
        connect(right, &QPushButton::clicked, this, [this, slot] {
            RunCommand(this, [this, slot] { ClearField(Side::Table2, slot); });
        });
    }
    connect(StringGrid1, &GridView::gridDoubleClicked, this,
            [this] { Guarded(&TForm1::StringGrid1DblClick); });
    connect(StringGrid2, &GridView::gridDoubleClicked, this,
            [this] { Guarded(&TForm1::StringGrid2DblClick); });
}

void TForm1::Guarded(void (TForm1::*handler)()) {
    RunCommand(this, [this, handler] { (this->*handler)(); });
}

void TForm1::FormCreate() {
    TableLoaded = false;
    SlotTable.setColCount(2);
    SlotTable.setRowCount(5);
    SlotTable.setFixedRows(1);
    SlotTable.setColWidth(0, 113);
    SlotTable.setColWidth(1, 112);
    SlotTable.setCell(0, 0, "Champ Table 1");
    SlotTable.setCell(1, 0, "Champ Table 2");
    Slots = CompareSlots{};
    ShowSlots();
    // The slot of row 2 is drawn two pixels taller, as designed.
    StringGrid4->verticalHeader()->resizeSection(1, 26);
    PageControl1->setCurrentWidget(TabSheet1);
    // Half the window's width before it is maximized; table 1's grid keeps it from then on.
    StringGrid1->setFixedWidth(width() / 2);
}

// ---- Loading -------------------------------------------------------------------------------

std::optional<std::string> TForm1::AskOpenPath() {
    if (OpenDialog1->exec() != QDialog::Accepted || OpenDialog1->selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    const QString chosen = OpenDialog1->selectedFiles().constFirst();
    // The next showing opens on this file, whichever table it is for.
    OpenDialog1->selectFile(chosen);
    return QFile::encodeName(chosen).toStdString();
}

void TForm1::LoadTable(GridView* grid, QListWidget* fieldList) {
    PageControl1->setCurrentWidget(TabSheet1);
    const auto path = AskOpenPath();
    if (!path) {
        return;
    }
    LoadTableFromPath(grid, fieldList, *path);
}

void TForm1::LoadTableFromPath(GridView* grid, QListWidget* fieldList, const std::string& path) {
    PageControl1->setCurrentWidget(TabSheet1);
    const WaitCursor hourglass;
    // Opened first: a name typed wrong costs nothing of the table shown.
    OpenTableFile file(path);
    // The load is still running while the ENT filter dialog asks its question, so the hourglass
    // stays set over it.
    const AskEntSettings askEnt = [this]() -> std::optional<EntFilterSettings> {
        return entDialog_ != nullptr ? entDialog_->AskSettings()
                                     : std::optional<EntFilterSettings>{};
    };
    // The table is read into a grid of its own: the one shown stays whole and drawn behind the
    // progress dialog, and a load the user cancels leaves it, its field list and the slots as
    // they were.
    TableGrid loaded;
    std::vector<std::string> names;
    try {
        WindowLoadFeedback feedback(this, ProgressBar1);
        names = LoadTableFromFile(loaded, std::move(file), path, feedback, askEnt, measure_);
    } catch (const LoadCancelled&) {
        return;
    } catch (...) {
        // A failed read shows what it left of the table (emptied) and no fields.
        fieldList->clear();
        {
            const GridView::Change change(grid);
            grid->grid() = std::move(loaded);
        }
        throw;
    }
    {
        const GridView::Change change(grid);
        grid->grid() = std::move(loaded);
    }
    TableLoaded = true;
    FillFieldList(fieldList, names);
    // A slot keeps comparing the field it names, not whatever column now sits at its index.
    const Side side = grid == StringGrid1 ? Side::Table1 : Side::Table2;
    if (FollowReloadedTable(Slots, side, grid->grid())) {
        SpeedButton3->setEnabled(StartAllowed(TableLoaded, Slots));
    }
    ShowSlots();
}

void TForm1::SpeedButton1Click() {
    LoadTable(StringGrid1, CheckListBox1);
}

void TForm1::SpeedButton2Click() {
    LoadTable(StringGrid2, CheckListBox2);
}

void TForm1::AddHeaderRow(GridView* grid, QListWidget* fieldList) {
    std::vector<std::string> names;
    {
        const GridView::Change change(grid);
        names = AddGenericHeader(grid->grid(), measure_);
    }
    FillFieldList(fieldList, names);
}

void TForm1::SpeedButton20Click() {
    AddHeaderRow(StringGrid1, CheckListBox1);
}

void TForm1::SpeedButton22Click() {
    AddHeaderRow(StringGrid2, CheckListBox2);
}

// ---- Compared-field slots -------------------------------------------------------------------

void TForm1::ShowSlots() {
    const GridView::Change change(StringGrid4);
    for (int slot = 0; slot < 4; ++slot) {
        for (int side = 0; side < 2; ++side) {
            SlotTable.setCell(side, slot + 1,
                              Slots.names[static_cast<size_t>(slot)][static_cast<size_t>(side)]);
        }
    }
}

void TForm1::ChooseField(Side side, GridView* grid) {
    {
        const GridView::Change change(grid);
        ChooseCompareField(Slots, side, grid->grid(), grid->grid().currentCol());
    }
    ShowSlots();
    UpdateStartButton();
}

void TForm1::StringGrid1DblClick() {
    ChooseField(Side::Table1, StringGrid1);
}

void TForm1::StringGrid2DblClick() {
    ChooseField(Side::Table2, StringGrid2);
}

void TForm1::ClearField(Side side, int slot) {
    ClearCompareField(Slots, side, slot);
    ShowSlots();
}

void TForm1::UpdateStartButton() {
    if (StartAllowed(TableLoaded, Slots)) {
        SpeedButton3->setEnabled(true);
    }
}

// ---- Merging --------------------------------------------------------------------------------

void TForm1::SpeedButton3Click() {
    const MergeInputs inputs{
        Table1,
        Table2,
        Slots.table1Fields,
        Slots.table2Fields,
        FieldItems(CheckListBox1),
        FieldItems(CheckListBox2),
        KeyOptions{CheckBox1->isChecked(), CheckBox2->isChecked(), CheckBox3->isChecked()}};
    MergedTableUnsaved = true;
    const ResolveAmbiguity resolve = [this](int table1Row,
                                            std::span<const int> candidates) -> std::optional<int> {
        if (ambiguityDialog_ == nullptr) {
            return std::nullopt;
        }
        return ambiguityDialog_->ResolveAmbiguity(Table1, Table2, table1Row, candidates);
    };
    // The unmerged rows' page is behind the ambiguity questions; the merged table comes last.
    PageControl1->setCurrentWidget(TabSheet2);
    {
        const GridView::Change merged(StringGrid3);
        const GridView::Change left(StringGrid5);
        const GridView::Change right(StringGrid6);
        RunAmbiguousRows =
            RunMerge(inputs, MergeResults{MergedTable, Unmerged1, Unmerged2}, resolve, measure_)
                .ambiguousRows;
    }
    ShowRunCounts();
    StringGrid3->setColumnsMovable(MergedTable.fixedRows() > 0);
    PageControl1->setCurrentWidget(TabSheet3);
}

void TForm1::SpeedButton21Click() {
    const auto items1 = FieldItems(CheckListBox1);
    const auto items2 = FieldItems(CheckListBox2);
    {
        const GridView::Change merged(StringGrid3);
        const GridView::Change left(StringGrid5);
        const GridView::Change right(StringGrid6);
        MergeSelectedRows(MergedTable, Unmerged1, Unmerged1.currentRow(), Unmerged2,
                          Unmerged2.currentRow(), items1, items2);
    }
    MergedTableUnsaved = true;
    ShowRunCounts();
}

void TForm1::ShowRunCounts() {
    const MergeSummary counts =
        CountResultRows(MergedTable, Unmerged1, Unmerged2, RunAmbiguousRows);
    StatusText->setText(QString::fromUtf8(kStatusText) + QStringLiteral("   \u2014   ") +
                        QString::fromStdString(MergeSummaryText(counts)));
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (MergedTableUnsaved && !ConfirmQuitWithUnsavedMerge(this)) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TForm1::ProposeMatchesClick() {
    const auto ticked = suggestionsDialog_->ChooseSuggestions(
        Unmerged1, Unmerged2, Slots.table1Fields, Slots.table2Fields);
    if (!ticked) {
        return;
    }
    const GridView::Change merged(StringGrid3);
    const GridView::Change left(StringGrid5);
    const GridView::Change right(StringGrid6);
    MergeSuggestedPairs(MergedTable, Unmerged1, Unmerged2, ChooseOneToOne(*ticked, 0),
                        FieldItems(CheckListBox1), FieldItems(CheckListBox2));
}

// ---- Saving and copying ---------------------------------------------------------------------

std::optional<std::string> TForm1::AskSavePath() {
    if (SaveDialog1->exec() != QDialog::Accepted || SaveDialog1->selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    const QString chosen = SaveDialog1->selectedFiles().constFirst();
    SaveDialog1->selectFile(chosen);
    return QFile::encodeName(chosen).toStdString();
}

bool TForm1::SaveGrid(const TableGrid& grid) {
    if (const auto path = AskSavePath()) {
        SaveGridAsCsv(grid, *path);
        return true;
    }
    return false;
}

void TForm1::CopyGrid(const TableGrid& grid) {
    CopyGridToClipboard(grid);
}

void TForm1::Sauver1Click() {
    SaveGrid(Table1);
}
void TForm1::Sauver2Click() {
    SaveGrid(Table2);
}
void TForm1::Sauver3Click() {
    if (SaveGrid(MergedTable)) {
        MergedTableUnsaved = false;
    }
}
void TForm1::Sauver5Click() {
    SaveGrid(Unmerged1);
}
void TForm1::Sauver6Click() {
    SaveGrid(Unmerged2);
}
void TForm1::Copierletableau2Click() {
    CopyGrid(Table1);
}
void TForm1::Copierletableau3Click() {
    CopyGrid(Table2);
}
void TForm1::CopierleTableau4Click() {
    CopyGrid(MergedTable);
    MergedTableUnsaved = false;
}
void TForm1::Copierletableau5Click() {
    CopyGrid(Unmerged1);
}
void TForm1::CopierleTableau6Click() {
    CopyGrid(Unmerged2);
}
