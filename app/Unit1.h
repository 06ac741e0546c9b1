// SPDX-License-Identifier: GPL-3.0-or-later
// The main window of Jumelix: the six steps of a merge, the tables it shows, and the handlers
// that gather the user's choices, call the core and show what changed.
#pragma once

#include "app/GridView.h"
#include "merge/CompareSlots.h"
#include "merge/DecisionsFile.h"
#include "merge/DecisionsReplay.h"
#include "merge/MergePreview.h"
#include "merge/MergeRun.h"
#include "merge/ResultHistory.h"
#include "table/TableGrid.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class PreviewRunner;
class QAction;
class QCheckBox;
class QFileDialog;
class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QTabWidget;
class TOKBottomDlg;
class TOKBottomDlg1;
class TSuggestionsDlg;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    /// The two dialogs created after the window; the window asks them during a merge and while
    /// an ENT export is loaded.
    void AttachDialogs(TOKBottomDlg* ambiguityDialog, TOKBottomDlg1* entDialog);

    // Handlers, named after their control and event; each says what it does.
    void FormCreate();            // empty slots, slot grid headed, first page shown
    void SpeedButton1Click();     // "Charger la table 1": loads table 1 (step 1)
    void SpeedButton2Click();     // "Charger la table 2": loads table 2 (step 2)
    void SpeedButton20Click();    // "Ajouter entête": a generic header row on table 1
    void SpeedButton22Click();    // "Ajouter entête": a generic header row on table 2
    void StringGrid1DblClick();   // table 1's current column into a slot (step 5)
    void StringGrid2DblClick();   // table 2's current column into a slot (step 5)
    void SpeedButton3Click();     // "Démarrer": runs the merge, shows its counts (step 6)
    void SpeedButton21Click();    // merges the two selected unmerged rows by hand
    void ProposeMatchesClick();   // "Proposer des correspondances...": ticked pairs merged
    void Sauver1Click();          // PopupMenu1 "Sauver": saves table 1
    void Sauver2Click();          // PopupMenu2 "Sauver": saves table 2
    void Sauver3Click();          // PopupMenu3 "Sauver": saves the merged table
    void Sauver5Click();          // PopupMenu5 "Sauver": saves table 1's unmerged rows
    void Sauver6Click();          // PopupMenu6 "Sauver": saves table 2's unmerged rows
    void Copierletableau2Click(); // PopupMenu1 "Copier le tableau": copies table 1
    void Copierletableau3Click(); // PopupMenu2 "Copier le tableau": copies table 2
    void CopierleTableau4Click(); // PopupMenu3 "Copier le tableau": copies the merged table
    void Copierletableau5Click(); // PopupMenu5: copies table 1's unmerged rows
    void CopierleTableau6Click(); // PopupMenu6: copies table 2's unmerged rows
    void UndoClick();             // "Annuler" (Ctrl+Z): takes the last result step back
    void RedoClick();             // "Rétablir" (Ctrl+Y): does the last step undone again
    void ResetSettingsClick();    // "Réinitialiser les réglages": forgets what was remembered
    void RefusePairClick();       // "Pas la même personne": the picked rows are two people
    void SaveDecisionsClick();    // "Enregistrer les décisions...": to a file the user picks
    void LoadDecisionsClick();    // "Charger des décisions...": from a file the user picks

    /// Reads a table chosen in OpenDialog1 into a grid and rebuilds its field list.
    void LoadTable(GridView* grid, QListWidget* fieldList);
    /// The load itself, for a path chosen in the dialog, dropped on a grid or given at start-up:
    /// a file that cannot be opened changes nothing, nor does a load cancelled from its progress
    /// dialog; slots follow their columns by header text.
    void LoadTableFromPath(GridView* grid, QListWidget* fieldList, const std::string& path);
    /// Enables "Démarrer" once a table is loaded and slot 1 is named on both sides.
    void UpdateStartButton();
    /// Whether the preview of the status strip is being counted.
    [[nodiscard]] bool PreviewRunning() const;
    /// The row of an unmerged grid the user picked (selected, not only current), or 0.
    [[nodiscard]] int PickedRow(GridView* grid);

    // Window-level state.
    bool TableLoaded = false;
    CompareSlots Slots;
    /// A merge ran and its merged table was neither saved nor copied since: closing asks.
    bool MergedTableUnsaved = false;
    /// Rows of the last run put to the ambiguity question, shown with the result counts.
    int RunAmbiguousRows = 0;
    /// The path each table was loaded from (empty before its first load, or for a table added
    /// otherwise).
    QString Table1File;
    QString Table2File;

    // The tables behind the grids.
    TableGrid Table1;
    TableGrid Table2;
    TableGrid MergedTable;
    TableGrid SlotTable;
    TableGrid Unmerged1;
    TableGrid Unmerged2;
    /// What the user decided about pairs of rows on this pair of table layouts, kept in the
    /// user's data folder and replayed when the same layouts are merged again.
    DecisionList Decisions;
    /// Every step that changes the three result tables after a run, for undo and redo.
    ResultHistory History{MergeResults{MergedTable, Unmerged1, Unmerged2}};

    // The controls keep the numbered names of the window's design (the tests and the handlers
    // name them so); each says what it is.
    // Menu bar above the top panel.
    QMenuBar* MenuBar1 = nullptr;           // "Édition" (undo, redo) and "Réglages"
    QAction* UndoAction = nullptr;          // "Annuler", Ctrl+Z; also in the result grids' menus
    QAction* RedoAction = nullptr;          // "Rétablir", Ctrl+Y; also in the result grids' menus
    QAction* ResetSettingsAction = nullptr; // "Réinitialiser les réglages"

    // Top panel.
    QFrame* Panel1 = nullptr;             // the top panel holding the six steps
    QPushButton* SpeedButton1 = nullptr;  // "Charger la table 1": loads table 1 (step 1)
    QLabel* Label5 = nullptr;             // "<- Etape 1" beside SpeedButton1
    QPushButton* SpeedButton2 = nullptr;  // "Charger la table 2": loads table 2 (step 2)
    QLabel* Label6 = nullptr;             // "<- Etape 2" beside SpeedButton2
    QCheckBox* CheckBox3 = nullptr;       // key option: stop at the first space
    QLabel* Label1 = nullptr;             // "Champs comparés" over the slot grid
    GridView* StringGrid4 = nullptr;      // the four compared-field slots, table 1 | table 2
    QPushButton* SpeedButton4 = nullptr;  // clears slot 1 of table 1
    QPushButton* SpeedButton5 = nullptr;  // clears slot 2 of table 1
    QPushButton* SpeedButton6 = nullptr;  // clears slot 3 of table 1
    QPushButton* SpeedButton7 = nullptr;  // clears slot 4 of table 1
    QPushButton* SpeedButton17 = nullptr; // clears slot 1 of table 2
    QPushButton* SpeedButton16 = nullptr; // clears slot 2 of table 2
    QPushButton* SpeedButton18 = nullptr; // clears slot 3 of table 2
    QPushButton* SpeedButton19 = nullptr; // clears slot 4 of table 2
    QLabel* Label2 = nullptr;             // "Champs à ajouter" over table 1's field list
    QLabel* Label7 = nullptr;             // "Etape 3" beside Label2
    QListWidget* CheckListBox1 = nullptr; // table 1's fields, ticked to appear in the merged table
    QLabel* Label3 = nullptr;             // "Champs à ajouter" over table 2's field list
    QLabel* Label8 = nullptr;             // "Etape 4" beside Label3
    QListWidget* CheckListBox2 = nullptr; // table 2's fields, ticked to appear in the merged table
    QFrame* Panel2 = nullptr;             // the box of the comparison options
    QLabel* Label4 = nullptr;             // "options de comparaison" heading Panel2
    QCheckBox* CheckBox1 = nullptr;       // key option: remove spaces
    QCheckBox* CheckBox2 = nullptr;       // key option: replace special characters
    QPushButton* SpeedButton3 = nullptr;  // "Démarrer": runs the merge (step 6)
    QLabel* Label10 = nullptr;            // "<- Etape 6" beside SpeedButton3
    QProgressBar* ProgressBar1 = nullptr; // progress of a file read and of the ENT passes

    // Pages.
    QTabWidget* PageControl1 = nullptr;   // the three pages below the top panel
    QWidget* TabSheet1 = nullptr;         // page "Tables initiales": the two loaded tables
    QFrame* Panel4 = nullptr;             // the button strip above the two loaded tables
    QPushButton* SpeedButton20 = nullptr; // "Ajouter entête": adds a generic header row to table 1
    QLabel* Label9 = nullptr;             // "Etape 5": double-click the fields to compare
    QPushButton* SpeedButton22 = nullptr; // "Ajouter entête": adds a generic header row to table 2
    GridView* StringGrid1 = nullptr;      // table 1
    GridView* StringGrid2 = nullptr;      // table 2
    QWidget* TabSheet2 = nullptr;         // page "Données non fusionnées": the unmerged rows
    QFrame* Panel3 = nullptr;             // the button strip above the unmerged rows
    QPushButton* SpeedButton21 = nullptr; // merges the two selected unmerged rows by hand
    GridView* StringGrid5 = nullptr;      // table 1's unmerged rows
    GridView* StringGrid6 = nullptr;      // table 2's unmerged rows
    QWidget* TabSheet3 = nullptr;         // page "Table fusionnée"
    GridView* StringGrid3 = nullptr;      // the merged table

    // Status strip.
    QFrame* Panel5 = nullptr;     // the status strip at the bottom
    QLabel* StatusText = nullptr; // the status strip's text
    /// The status strip's note: the preview, the two rows a manual merge joins, where a table
    /// was saved.
    QLabel* StatusNote = nullptr;

    // Context menus.
    QMenu* PopupMenu1 = nullptr;      // right-click menu of table 1: save, copy
    QMenu* PopupMenu2 = nullptr;      // right-click menu of table 2: save, copy
    QMenu* PopupMenu3 = nullptr;      // right-click menu of the merged table: save, copy
    QMenu* PopupMenu5 = nullptr;      // right-click menu of table 1's unmerged rows: save, copy
    QMenu* PopupMenu6 = nullptr;      // right-click menu of table 2's unmerged rows: save, copy
    QAction* CompareField1 = nullptr; // PopupMenu1 "Comparer ce champ": as a double-click
    QAction* CompareField2 = nullptr; // PopupMenu2 "Comparer ce champ": as a double-click
    QAction* RefusePair = nullptr;    // PopupMenu5 and 6 "Pas la même personne"

    // File dialogs, one object each for the whole run so they reopen on the last path.
    QFileDialog* OpenDialog1 = nullptr; // chooses a table to load
    QFileDialog* SaveDialog1 = nullptr; // chooses where a table is saved

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateMenuBar();
    void SetTabOrder();
    void CreateTopPanel();
    void CreatePages();
    void CreateStatusStrip();
    void CreateMenus();
    void ConnectHandlers();
    QMenu* CreateTableMenu(const QString& tableName, bool emptySecondItem,
                           const QString& saveCaption, const QString& copyCaption,
                           void (TForm1::*save)(), void (TForm1::*copy)());

    void AddHeaderRow(GridView* grid, QListWidget* fieldList);
    void ChooseField(Side side, GridView* grid);
    void ClearField(Side side, int slot);
    void ShowSlots();
    /// Returns whether the grid was written (false when the dialog was cancelled). The dialog
    /// starts in the last folder saved to, else beside `besideFile`, with `name` proposed.
    bool SaveGrid(const TableGrid& grid, const QString& name, const QString& besideFile);
    /// The loaded file's name of a table, or `otherwise` when it has none.
    [[nodiscard]] QString OwnFileName(const QString& file, const QString& otherwise) const;
    /// The result tables or their history changed: the unsaved-merge flag, undo and redo, the
    /// manual merge's button follow, and the counts are shown as the tables now stand (or
    /// taken away, after a reload).
    void FollowHistory(bool showCounts = true);
    /// Enables the manual merge's button while a row is picked on each side, naming both in its
    /// hint, and in the status strip when `announce` (the user's pick changed).
    void UpdateJoinButton(bool announce = false);
    /// "DURAND Élodie (ligne 4)": the compared fields of a picked unmerged row and its number.
    [[nodiscard]] QString RowLabel(Side side, int row) const;
    /// Counts what "Démarrer" would give, off the window's thread, once each used slot names a
    /// field on both sides; otherwise clears the preview.
    void RequestPreview();
    /// Stops the preview before either loaded table changes.
    void StopPreview();
    /// The settings of the pair of layouts loaded, once both tables are: the choices made on
    /// it are remembered at each run and put back when the pair is loaded again.
    void RememberLayoutChoices();
    void RestoreLayoutChoices();
    /// The menu of a field-list item: "Identifiant" marks the field as one that names a person
    /// for good (at most two per table), which the decisions are then keyed on.
    void ShowFieldMenu(QListWidget* fieldList, const QPoint& pos);
    /// Reads the decisions kept for the pair of layouts loaded, once both tables are.
    void OpenLayoutDecisions();
    /// Records a decision about row1 of table1 (or the unmerged-left table) and row2 of the
    /// other, and keeps the decisions file up to date.
    void RecordDecision(Verdict verdict, DecidedBy how, const TableGrid& table1, int row1,
                        const TableGrid& table2, int row2);
    /// Before a run: whether remembered decisions apply and the user wants them; the replay
    /// to use then.
    [[nodiscard]] std::unique_ptr<DecisionReplay> AskReplay(const MergeInputs& inputs);
    /// The status strip's text followed by the counts the result tables now hold.
    void ShowRunCounts();
    void CopyGrid(const TableGrid& grid);
    /// Runs a handler inside the window's error boundary.
    void Guarded(void (TForm1::*handler)());

    TOKBottomDlg* ambiguityDialog_ = nullptr;
    TOKBottomDlg1* entDialog_ = nullptr;
    TSuggestionsDlg* suggestionsDialog_ = nullptr;
    TextMeasure measure_;
    PreviewRunner* preview_ = nullptr;
    // The history position the merged table was last saved or copied at, none since the run.
    std::optional<uint64_t> savedPosition_;
    // A run filled the result tables (even one that failed midway): closing may lose them.
    bool mergeRan_ = false;
    // Which tables were loaded from a file, for the layouts remembered.
    bool loaded1_ = false;
    bool loaded2_ = false;
    // The pair of layouts whose choices were last put back or met: loading it again keeps what
    // the user has chosen since.
    QString shownLayout_;
    // The decisions file of the layouts loaded (empty before both are), the lines of it that
    // could not be read (kept when it is written again), and whether it may be written.
    QString decisionsFile_;
    std::vector<std::string> decisionsDamaged_;
    bool decisionsWritable_ = true;
    // The fields the last run compared, as its decisions name them.
    std::optional<DecisionFields> runFields_;
};

/// Fills a field list with one unticked item per name (Windows-1252 bytes).
void FillFieldList(QListWidget* fieldList, const std::vector<std::string>& names);
/// The columns (from 1) of the items of a field list marked "Identifiant".
[[nodiscard]] std::vector<int> IdentifierColumns(const QListWidget* fieldList);
/// The items of a field list with their ticks, as the merge reads them.
[[nodiscard]] std::vector<FieldItem> FieldItems(const QListWidget* fieldList);
