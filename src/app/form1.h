#pragma once
// The main window: start-up, shut-down, the run and the live display.
#include <QMainWindow>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>

#include "common/tables.h"
#include "live_display/live_chart.h"
#include "scan_run/run_window.h"
#include "scan_run/scan_run.h"

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QTabWidget;
class QToolButton;
class FlexGrid;
class VbCombo;
class ChartPicture;
class Form1 : public QMainWindow {
    Q_OBJECT
public:
    Form1();
    ~Form1() override;

    // ---- controls ----
    QMenu* configuration = nullptr;
    QAction* set_sc = nullptr;
    QAction* set_read = nullptr;
    QAction* set_draw = nullptr;
    QAction* Connected_to_Instrument = nullptr;
    QMenu* view = nullptr;
    QAction* Record_View = nullptr;
    QAction* Record_Draw = nullptr;
    QMenu* help = nullptr;
    QAction* About = nullptr;
    QAction* exit_item = nullptr;

    QToolButton* Command1 = nullptr;   // zero line up
    QToolButton* Command2 = nullptr;   // zero line down
    QToolButton* Command3 = nullptr;   // Start
    QToolButton* Command4 = nullptr;   // Stop
    QToolButton* Command5 = nullptr;   // Printer
    QToolButton* Command6 = nullptr;   // See Value .
    QToolButton* Command7 = nullptr;   // Open Record
    QToolButton* Command8 = nullptr;   // channel table
    QToolButton* Command9 = nullptr;   // record plot
    QToolButton* Command10 = nullptr;  // record database choice

    ChartPicture* draw_pic = nullptr;
    QLabel* row_stat = nullptr;
    QLabel* pic_start = nullptr;
    QLabel* pic_end = nullptr;
    QTabWidget* SSTab1 = nullptr;
    std::array<FlexGrid*, 4> MSFlexGrid1{};   // live value grids
    // Hidden stores.
    VbCombo* Combo1 = nullptr;                // device list: entry i = slot i
    std::array<FlexGrid*, 4> MSFlexGrid2{};   // scan logs
    std::array<QListWidget*, 4> ListFetchTime{};  // sweep stamps

    // Positions kept in twips, as the marker arithmetic works in them.
    float row_stat_Top = 0;      // marker top, window coordinates
    float row_stat_Height = 285;
    float draw_pic_Top = 480;

    // Default channel colours, red in the lowest byte.
    std::array<std::uint32_t, 20> ColorTable{};

    // The run and the live chart, each the one owner of its state.
    ScanRun& run() { return *run_; }
    LiveChart& chart() { return *chart_; }

    // ---- life cycle, Stop, enable states ----
    void Form_Load();
    void Form_Unload();
    void DisableControls();
    void EnableViewOnly();
    void EnableControls();

public slots:
    void exit_item_Click();
    void Command4_Click();  // Stop

    // ---- device binding and labels ----
    void Connected_to_Instrument_Click();
public:
    void ReadChannelFunctions(const std::int16_t& slot) { run_->ReadChannelFunctions(slot); }
    void ShowChannelLabels(const std::int16_t& slot) { run_->ShowChannelLabels(slot); }

    // ---- the run ----
public slots:
    // Start, with the settings of the run settings window.
    void Command3_Click();
public:
    void FetchReadings(const std::int16_t& slot) { run_->FetchReadings(slot); }
    void StoreScanRow(const std::int16_t& slot) { run_->StoreScanRow(slot); }
    void AppendDataTableRow(const std::int16_t& slot) { run_->AppendDataTableRow(slot); }
    void CreateRecordDatabase(const std::int16_t& slot) { run_->CreateRecordDatabase(slot); }
    void OpenRecordDatabase(const std::int16_t& slot) { run_->OpenRecordDatabase(slot); }
    void CloseRecordDatabase(const std::int16_t& slot) { run_->CloseRecordDatabase(slot); }

    // ---- live chart ----
    void ResetTrace(const std::int16_t& d) { chart_->ResetTrace(d); }
    void RedrawLiveChart() { chart_->Redraw(run_->RowCount, run_->ChannelValue); }
public slots:
    void Command1_Click();  // zero line up
    void Command2_Click();  // zero line down

    // ---- commands of the menus and buttons ----
    void About_Click();
    void Command10_Click();
    void Command6_Click();
    void Command7_Click();
    void Record_View_Click();
    void Command9_Click();
    void Record_Draw_Click();
    void set_read_Click();
    void Command8_Click();
    void set_draw_Click();
    void set_sc_Click();
    void Command5_Click();
    void Combo1_Change();
    void Combo1_Click();

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    class RunControls;

    void BuildControls();
    void CloseInstrumentHandles();
    // Moves the zero line and its marker by `rows` grid rows (up when negative).
    void MoveZeroLine(int rows);

    bool shutDown_ = false;
    // The enable states of the eight run controls, in the order they are set.
    struct RunControlStates {
        bool setDraw, setRead, setSc, start, stop, seeValue, channelTable, recordChoice;
    };
    // Sets them all at once, the focus moving at most once; to `focusTo`
    // when it is given (see SetButtonsEnabled).
    void SetRunControls(const RunControlStates& on, QToolButton* focusTo = nullptr);
    void SetButtonsEnabled(std::initializer_list<std::pair<QToolButton*, bool>> states, QToolButton* focusTo = nullptr);
    // While a run is in progress "Start" and "Set Scanner Card " stay off;
    // the state the enable procedures last gave them comes back at its end.
    void SetInstrumentCommandsEnabled(bool enabled);
    bool instrumentsHeld_ = false;
    bool startWanted_ = false;
    bool setScWanted_ = false;
    std::unique_ptr<LiveChart> chart_;
    std::unique_ptr<RunWindow> runWindow_;
    std::unique_ptr<ScanRun> run_;
};
