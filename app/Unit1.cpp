// SPDX-License-Identifier: GPL-3.0-or-later
// The main window put together: its parts built and laid out in one column, its menus and file
// dialogs made, every control wired to its handler, and the first state shown.
#include "app/Unit1.h"

#include "app/CommandBoundary.h"
#include "app/DropLoad.h"
#include "app/FileDialogs.h"
#include "app/FocusRing.h"
#include "app/PreviewRunner.h"
#include "app/Unit4.h"
#include "app/UnsavedMerge.h"
#include "app/WindowFonts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <array>

namespace {

// The design's width and height of the window before it is maximized.
constexpr int kDesignWidth = 850;
constexpr int kDesignHeight = 608;

// One of the window's two file dialogs, kept for the whole run. Qt's own rather than the
// desktop's: only its name box can be reached to select the previous name. Any name is
// accepted: a typed name that does not exist reaches the load, which reports it.
QFileDialog* MakeFileDialog(QWidget* parent, QFileDialog::AcceptMode mode, const QString& filter,
                            const QString& folder) {
    auto* dialog = new QFileDialog(parent);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(filter);
    dialog->setDirectory(folder);
    SettleFileDialog(dialog);
    return dialog;
}

} // namespace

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
    CreateMenuBar();
    layout->setMenuBar(MenuBar1);
    layout->addWidget(Panel1);
    layout->addWidget(PageControl1, 1);
    layout->addWidget(Panel5);

    measure_ = MakeTextMeasure(StringGrid1->font());
    CreateMenus();

    OpenDialog1 =
        MakeFileDialog(this, QFileDialog::AcceptOpen,
                       QStringLiteral("bases (*.csv *.txt *.xlsx *.ods *.xls)"), FirstOpenFolder());
    SaveDialog1 = MakeFileDialog(this, QFileDialog::AcceptSave, QStringLiteral("csv (*.csv)"),
                                 FirstOpenFolder());
    SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite);
    SaveDialog1->setNameFilters(
        {QStringLiteral("csv (*.csv)"), QString::fromUtf8(kWorkbookFilter)});
    SaveDialog1->setDefaultSuffix(QStringLiteral("csv"));
    // The name proposed follows the kind of file chosen.
    connect(SaveDialog1, &QFileDialog::filterSelected, this, [this](const QString& filter) {
        const bool workbook = filter == QString::fromUtf8(kWorkbookFilter);
        SaveDialog1->setDefaultSuffix(workbook ? QStringLiteral("xlsx") : QStringLiteral("csv"));
        if (QLineEdit* box = FileNameBox(SaveDialog1)) {
            box->setText(WithSaveSuffix(box->text(), workbook));
        }
    });

    preview_ = new PreviewRunner(this, [this](const MergePreviewCounts& counts) {
        StatusNote->setText(QString::fromStdString(MergePreviewText(counts)));
    });

    ConnectHandlers();
    SetTabOrder();
    ShowFocusRing(this);
    AcceptFileDrops(this);
    FormCreate();
}

TForm1::~TForm1() {
    // The preview reads the two tables, which go before the QObject children do.
    preview_->stop();
    // The views read the tables, which as members would be gone before QWidget deletes them.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void TForm1::AttachDialogs(TOKBottomDlg* ambiguityDialog, TOKBottomDlg1* entDialog) {
    ambiguityDialog_ = ambiguityDialog;
    entDialog_ = entDialog;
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

void TForm1::CreateMenuBar() {
    MenuBar1 = new QMenuBar(this);
    QMenu* edit = MenuBar1->addMenu(QStringLiteral("&Édition"));
    UndoAction = edit->addAction(QStringLiteral("Annuler"));
    UndoAction->setShortcut(QKeySequence::Undo);
    RedoAction = edit->addAction(QStringLiteral("Rétablir"));
    // Ctrl+Y on every system, as the office programs of Windows have it, and the system's own;
    // each key once, since a key bound twice is ambiguous and does nothing.
    QList<QKeySequence> redoKeys{QKeySequence(Qt::CTRL | Qt::Key_Y)};
    for (const QKeySequence& keys : QKeySequence::keyBindings(QKeySequence::Redo)) {
        if (!redoKeys.contains(keys)) {
            redoKeys << keys;
        }
    }
    RedoAction->setShortcuts(redoKeys);
    for (QAction* action : {UndoAction, RedoAction}) {
        // Also while the focus is in a dialog-free corner of the window, such as a grid.
        action->setShortcutContext(Qt::WindowShortcut);
        action->setEnabled(false);
        addAction(action);
    }
    QMenu* settings = MenuBar1->addMenu(QStringLiteral("&Réglages"));
    ResetSettingsAction = settings->addAction(QStringLiteral("Réinitialiser les réglages"));
}

void TForm1::SetTabOrder() {
    // The six steps in order: both loads, both field lists, the fields compared and their
    // options, "Démarrer"; then the pages.
    const std::array<QWidget*, 15> chain{SpeedButton1, SpeedButton2, CheckListBox1, CheckListBox2,
                                         StringGrid1,  StringGrid2,  SpeedButton20, SpeedButton22,
                                         CheckBox1,    CheckBox2,    CheckBox3,     SpeedButton3,
                                         StringGrid5,  StringGrid6,  SpeedButton21};
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        setTabOrder(chain[i], chain[i + 1]);
    }
    setTabOrder(SpeedButton21, StringGrid3);
    // The slot grid only shows; its clear buttons are reached after it with the mouse, and by
    // Tab once the steps are behind.
    StringGrid4->setFocusPolicy(Qt::NoFocus);
}

void TForm1::CreateMenus() {
    const QString save = QStringLiteral("Sauver");
    const QString copy = QStringLiteral("Copier le tableau");
    PopupMenu1 = CreateTableMenu(QStringLiteral("initial gauche"), false, save, copy,
                                 &TForm1::Sauver1Click, &TForm1::Copierletableau2Click);
    PopupMenu2 = CreateTableMenu(QStringLiteral("initial droite"), false, save, copy,
                                 &TForm1::Sauver2Click, &TForm1::Copierletableau3Click);
    PopupMenu3 = CreateTableMenu(QStringLiteral("fusionné"), false, save, copy,
                                 &TForm1::Sauver3Click, &TForm1::CopierleTableau4Click);
    PopupMenu5 = CreateTableMenu(QStringLiteral("non fusionné gauche"), false, save, copy,
                                 &TForm1::Sauver5Click, &TForm1::Copierletableau5Click);
    PopupMenu6 = CreateTableMenu(QStringLiteral("non fusionné droite"), true, save, copy,
                                 &TForm1::Sauver6Click, &TForm1::CopierleTableau6Click);
    PopupMenu5->addSeparator();
    connect(PopupMenu5->addAction(QStringLiteral("Proposer des correspondances...")),
            &QAction::triggered, this, [this] { Guarded(&TForm1::ProposeMatchesClick); });
    // The keyboard's and the menu's way to what a double-click on a column does.
    PopupMenu1->addSeparator();
    CompareField1 = PopupMenu1->addAction(QStringLiteral("Comparer ce champ"));
    connect(CompareField1, &QAction::triggered, this,
            [this] { Guarded(&TForm1::StringGrid1DblClick); });
    PopupMenu2->addSeparator();
    CompareField2 = PopupMenu2->addAction(QStringLiteral("Comparer ce champ"));
    connect(CompareField2, &QAction::triggered, this,
            [this] { Guarded(&TForm1::StringGrid2DblClick); });
    // Decisions about the unmerged rows: two rows that are not one person, and the decisions
    // kept to or taken from a file.
    RefusePair = new QAction(QStringLiteral("Pas la même personne"), this);
    connect(RefusePair, &QAction::triggered, this, [this] { Guarded(&TForm1::RefusePairClick); });
    auto* decisions = new QMenu(QStringLiteral("Décisions"), this);
    connect(decisions->addAction(QStringLiteral("Enregistrer les décisions...")),
            &QAction::triggered, this, [this] { Guarded(&TForm1::SaveDecisionsClick); });
    connect(decisions->addAction(QStringLiteral("Charger des décisions...")), &QAction::triggered,
            this, [this] { Guarded(&TForm1::LoadDecisionsClick); });
    for (QMenu* menu : {PopupMenu5, PopupMenu6}) {
        menu->addSeparator();
        menu->addAction(RefusePair);
        menu->addMenu(decisions);
    }
    // Undo and redo where the results are handled.
    for (QMenu* menu : {PopupMenu3, PopupMenu5, PopupMenu6}) {
        menu->addSeparator();
        menu->addAction(UndoAction);
        menu->addAction(RedoAction);
    }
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
    connect(UndoAction, &QAction::triggered, this, [this] { Guarded(&TForm1::UndoClick); });
    connect(RedoAction, &QAction::triggered, this, [this] { Guarded(&TForm1::RedoClick); });
    connect(ResetSettingsAction, &QAction::triggered, this,
            [this] { Guarded(&TForm1::ResetSettingsClick); });
    for (GridView* grid : {StringGrid5, StringGrid6}) {
        connect(grid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this] { UpdateJoinButton(true); });
    }
    for (QListWidget* fieldList : {CheckListBox1, CheckListBox2}) {
        fieldList->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(fieldList, &QWidget::customContextMenuRequested, this,
                [this, fieldList](const QPoint& pos) { ShowFieldMenu(fieldList, pos); });
    }
    for (QCheckBox* option : {CheckBox1, CheckBox2, CheckBox3}) {
        connect(option, &QCheckBox::toggled, this, [this] { RequestPreview(); });
    }
    // A column of the merged table moved by dragging is a step that can be undone.
    StringGrid3->setColumnMover([this](int from, int to) {
        {
            const GridView::Change change(StringGrid3);
            History.moveColumn(MergeResult::Merged, from, to);
        }
        FollowHistory();
    });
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

void TForm1::closeEvent(QCloseEvent* event) {
    if (MergedTableUnsaved && !ConfirmQuitWithUnsavedMerge(this)) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}
