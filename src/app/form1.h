#pragma once
// The main window: start-up, shut-down, the run and the live display.
#include <QDateTime>
#include <QMainWindow>
#include <array>
#include <cstdint>
#include <memory>

#include "common/tables.h"

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QTabWidget;
class QToolButton;
class FlexGrid;
class VbCombo;
class ChartPicture;
namespace recorddb {
class Database;
class Recordset;
}  // namespace recorddb

// 16-bit flag values of the run.
inline constexpr std::int16_t True_ = -1;
inline constexpr std::int16_t False_ = 0;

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

    // ---- fields ----
    std::array<std::uint32_t, 20> ColorTable{};
    std::int16_t StopFlag = False_;
    std::array<double, kSlots> RowCount{};
    std::array<double, kSlots> ActiveCount{};
    // Wider than the 16 bits they once had: the scan-count loop keeps raising them.
    std::array<std::int32_t, kSlots> EndCount{};
    std::array<std::int32_t, kSlots> NextSweepCount{};
    QString ChannelValue[kSlots][kChannels];
    QDateTime ScanTime;
    std::int16_t BaseDivision = 8;

    // Record databases of the run.
    std::array<QString, kSlots> DbPath;
    std::array<std::unique_ptr<recorddb::Database>, kSlots> RecordDb;
    std::array<std::unique_ptr<recorddb::Recordset>, kSlots> RecordRs;
    std::array<double, kSlots> NumBase{};

    // Live chart.
    double ChartHistory[kSlots][kChannels][171] = {};
    std::array<double, kSlots> BaseY{};
    std::array<double, kSlots> PenX{};
    std::array<double, kSlots> PenY{};
    double XStep = 0;
    double YScale = 0;
    std::array<double, kSlots> TraceDy{};

    // True from Start until the run handler returns.
    bool RunInProgress = false;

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
    void ReadChannelFunctions(std::int16_t& slot);
    void ShowChannelLabels(std::int16_t& slot);

    // ---- the run ----
public slots:
    void Command3_Click();  // Start
public:
    void WaitForScan(std::int16_t& slot);
    void FetchReadings(std::int16_t& slot);
    void StampSweepTime(std::int16_t& slot);
    void StoreScanRow(std::int16_t& slot);
    void AppendDataTableRow(std::int16_t& slot);
    void CreateRecordDatabase(std::int16_t& slot);
    void OpenRecordDatabase(std::int16_t& slot);
    void CloseRecordDatabase(std::int16_t& slot);

    // ---- live chart ----
    void ResetTrace(std::int16_t d);
    void RedrawLiveChart();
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

private:
    void BuildControls();
    void CloseInstrumentHandles();
    bool shutDown_ = false;
};
