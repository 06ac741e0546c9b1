// The main window of Jumelix: the six steps of a merge, the tables it shows, and the handlers
// that gather the user's choices, call the core and show what changed.
#pragma once

#include "app/GridView.h"
#include "merge/CompareSlots.h"
#include "table/TableGrid.h"

#include <QWidget>

#include <optional>
#include <string>

class QCheckBox;
class QFileDialog;
class QFrame;
class QLabel;
class QListWidget;
class QMenu;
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

    // Handlers, named after their control and event.
    void FormCreate();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton20Click();
    void SpeedButton22Click();
    void StringGrid1DblClick();
    void StringGrid2DblClick();
    void SpeedButton3Click();
    void SpeedButton21Click();
    /// "Proposer des correspondances...": ticked suggestions merged as by hand.
    void ProposeMatchesClick();
    void Sauver1Click();
    void Sauver2Click();
    void Sauver3Click();
    void Sauver5Click();
    void Sauver6Click();
    void Copierletableau2Click();
    void Copierletableau3Click();
    void CopierleTableau4Click();
    void Copierletableau5Click();
    void CopierleTableau6Click();

    /// Reads a table chosen in OpenDialog1 into a grid and rebuilds its field list.
    void LoadTable(GridView* grid, QListWidget* fieldList);
    /// Enables "Démarrer" once a table is loaded and slot 1 is named on both sides.
    void UpdateStartButton();

    // Window-level state.
    bool TableLoaded = false;
    CompareSlots Slots;

    // The tables behind the grids.
    TableGrid Table1;
    TableGrid Table2;
    TableGrid MergedTable;
    TableGrid SlotTable;
    TableGrid Unmerged1;
    TableGrid Unmerged2;

    // Top panel.
    QFrame* Panel1 = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QLabel* Label5 = nullptr;
    QPushButton* SpeedButton2 = nullptr;
    QLabel* Label6 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QLabel* Label1 = nullptr;
    GridView* StringGrid4 = nullptr;
    QPushButton* SpeedButton4 = nullptr;
    QPushButton* SpeedButton5 = nullptr;
    QPushButton* SpeedButton6 = nullptr;
    QPushButton* SpeedButton7 = nullptr;
    QPushButton* SpeedButton17 = nullptr;
    QPushButton* SpeedButton16 = nullptr;
    QPushButton* SpeedButton18 = nullptr;
    QPushButton* SpeedButton19 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label7 = nullptr;
    QListWidget* CheckListBox1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label8 = nullptr;
    QListWidget* CheckListBox2 = nullptr;
    QFrame* Panel2 = nullptr;
    QLabel* Label4 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QPushButton* SpeedButton3 = nullptr;
    QLabel* Label10 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

    // Pages.
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QFrame* Panel4 = nullptr;
    QPushButton* SpeedButton20 = nullptr;
    QLabel* Label9 = nullptr;
    QPushButton* SpeedButton22 = nullptr;
    GridView* StringGrid1 = nullptr;
    GridView* StringGrid2 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QFrame* Panel3 = nullptr;
    QPushButton* SpeedButton21 = nullptr;
    GridView* StringGrid5 = nullptr;
    GridView* StringGrid6 = nullptr;
    QWidget* TabSheet3 = nullptr;
    GridView* StringGrid3 = nullptr;

    // Status strip.
    QFrame* Panel5 = nullptr;
    QLabel* StatusText = nullptr;

    // Context menus.
    QMenu* PopupMenu1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QMenu* PopupMenu3 = nullptr;
    QMenu* PopupMenu5 = nullptr;
    QMenu* PopupMenu6 = nullptr;

    // File dialogs, one object each for the whole run so they reopen on the last path.
    QFileDialog* OpenDialog1 = nullptr;
    QFileDialog* SaveDialog1 = nullptr;

private:
    void CreateTopPanel();
    void CreatePages();
    void CreateStatusStrip();
    void CreateMenus();
    void ConnectHandlers();
    QMenu* CreateTableMenu(const QString& tableName, bool emptySecondItem,
                           const QString& saveCaption, const QString& copyCaption,
                           void (TForm1::*save)(), void (TForm1::*copy)());

    void AddHeaderRow(GridView* grid, QListWidget* fieldList);
    void ChooseField(int side, GridView* grid);
    void ClearField(int side, int slot);
    void ShowSlots();
    void SaveGrid(const TableGrid& grid);
    void CopyGrid(const TableGrid& grid);
    /// Runs a handler inside the window's error boundary.
    void Guarded(void (TForm1::*handler)());

    std::optional<std::string> AskOpenPath();
    std::optional<std::string> AskSavePath();

    TOKBottomDlg* ambiguityDialog_ = nullptr;
    TOKBottomDlg1* entDialog_ = nullptr;
    TSuggestionsDlg* suggestionsDialog_ = nullptr;
    TextMeasure measure_;
};

/// Fills a field list with one unticked item per name (Windows-1252 bytes).
void FillFieldList(QListWidget* fieldList, const std::vector<std::string>& names);
/// The items of a field list with their ticks, as the merge reads them.
[[nodiscard]] std::vector<FieldItem> FieldItems(const QListWidget* fieldList);
