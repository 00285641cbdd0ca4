#include "app/form1.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QTabWidget>
#include <QToolButton>

#include "app/forms.h"
#include "app/main_window_names.h"
#include "common/button_keys.h"
#include "common/flexgrid.h"
#include "common/function_codes.h"
#include "common/menu_bar.h"
#include "common/numtext.h"
#include "common/program_env.h"
#include "common/twips.h"
#include "common/vbcolor.h"
#include "common/vbcombo.h"
#include "instrument_link/transport.h"
#include "live_display/button_pictures.h"
#include "live_display/chart_picture.h"
#include "live_display/data_table.h"
#include "platform/recorddb/recorddb.h"
#include "record_review/record_access.h"

namespace {

QToolButton* PictureButton(QWidget* parent, const QString& objectName, const QPixmap& picture,
                           const QString& hint, double left, double top, double width, double height) {
    auto* b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setIcon(QIcon(picture));
    b->setIconSize(picture.size());
    b->setToolTip(hint);
    Place(b, left, top, width, height);
    return b;
}

}  // namespace

// The run's view of this window.
class Form1::RunControls final : public RunWindow {
public:
    explicit RunControls(Form1& f) : f_(f) {}

    FlexGrid* ValueGrid(const std::int16_t& slot) override { return Shown(slot) ? f_.MSFlexGrid1[slot] : nullptr; }
    FlexGrid* ScanLog(const std::int16_t& slot) override { return Shown(slot) ? f_.MSFlexGrid2[slot] : nullptr; }
    QListWidget* SweepStamps(const std::int16_t& slot) override { return Shown(slot) ? f_.ListFetchTime[slot] : nullptr; }
    FlexGrid* DataTableGrid(const std::int16_t& slot) override {
        return Shown(slot) ? forms::get<DATA_Table>().MSFlexGrid1[slot] : nullptr;
    }
    void ShowDeviceTab(const std::int16_t& slot) override {
        f_.SSTab1->setTabVisible(slot, true);
        f_.SSTab1->setCurrentIndex(slot);
        f_.SSTab1->setTabText(slot, f_.Combo1->List(slot));
    }
    void ShowFirstTab() override { f_.SSTab1->setCurrentIndex(0); }

    void Stop() override { f_.Command4_Click(); }
    void DisableControls() override { f_.DisableControls(); }
    void EnableViewOnly() override { f_.EnableViewOnly(); }
    void EnterRunControls() override {
        // Stop, See Value and the channel table on, the rest off, set at once;
        // the focus goes straight to Stop and rests there for the run, before
        // anything it might be on goes off.
        f_.exit_item->setEnabled(false);
        f_.SetRunControls({false, false, false, false, true, true, true, false}, f_.Command4);
        f_.Command5->setEnabled(false);
    }
    void SetInstrumentCommandsEnabled(bool enabled) override { f_.SetInstrumentCommandsEnabled(enabled); }

    void ResetTrace(const std::int16_t& slot) override { f_.ResetTrace(slot); }
    void RedrawLiveChart() override { f_.RedrawLiveChart(); }

private:
    // The window shows devices 0 to 3.
    static bool Shown(const std::int16_t& slot) { return slot >= 0 && slot < 4; }
    Form1& f_;
};

Form1::Form1() {
    // No close button: "Exit" is the way out.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowMinimizeButtonHint);
    setWindowTitle(QStringLiteral("TAMBRIX MAIN"));
    BuildControls();
    chart_ = std::make_unique<LiveChart>(*draw_pic, *pic_end);
    runWindow_ = std::make_unique<RunControls>(*this);
    run_ = std::make_unique<ScanRun>(*runWindow_);
}

Form1::~Form1() {
    // The transport must not call into a window that is gone.
    SetLostDeviceHandler(nullptr);
}

void Form1::BuildControls() {
    // Menus: the captions with their Alt letters.
    auto* bar = new MenuBar(this);
    setMenuBar(bar);
    configuration = bar->addMenu(QStringLiteral("&Configuration"));
    set_sc = configuration->addAction(QStringLiteral("Set &Scanner Card "));
    set_read = configuration->addAction(QStringLiteral("Set &read"));
    set_draw = configuration->addAction(QStringLiteral("Set &draw"));
    configuration->addSeparator();
    Connected_to_Instrument = configuration->addAction(QStringLiteral("&Connect to Instrument"));
    view = bar->addMenu(QStringLiteral("&View"));
    Record_View = view->addAction(QStringLiteral("Record &View"));
    Record_Draw = view->addAction(QStringLiteral("Record &Draw"));
    help = bar->addMenu(QStringLiteral("&Help"));
    About = help->addAction(QStringLiteral("&About"));
    exit_item = bar->addAction(QStringLiteral("E&xit"));

    auto* client = new QWidget(this);
    setCentralWidget(client);
    client->setFixedSize(Tw(15510), Tw(10455));

    Command3 = PictureButton(client, "Command3", StartPicture(), "Start", 480, 0, 1180, 420);
    Command4 = PictureButton(client, "Command4", StopPicture(), "Stop", 1680, 0, 400, 420);
    Command6 = PictureButton(client, "Command6", SeeValuePicture(), "See Value .", 2400, 0, 400, 420);
    Command8 = PictureButton(client, "Command8", ChannelTablePicture(), "", 2880, 0, 400, 420);
    Command10 = PictureButton(client, "Command10", DiskPicture(), "", 3600, 0, 400, 420);
    Command7 = PictureButton(client, "Command7", OpenFolderPicture(), "Open Record", 4080, 0, 400, 420);
    Command9 = PictureButton(client, "Command9", CurvePicture(), "", 4560, 0, 400, 420);
    Command5 = PictureButton(client, "Command5", PrinterPicture(), "Printer", 5280, 0, 400, 420);
    Command1 = PictureButton(client, "Command1", ArrowUpPicture(), "", 14520, 3960, 375, 550);
    Command2 = PictureButton(client, "Command2", ArrowDownPicture(), "", 14520, 4680, 375, 550);
    Command6->setEnabled(false);

    draw_pic = new ChartPicture(client);
    draw_pic->setObjectName("draw_pic");
    Place(draw_pic, 480, 480, 13950, 7565);
    draw_pic_Top = 480;

    row_stat = new QLabel(client);
    row_stat->setObjectName("row_stat");
    row_stat->setPixmap(MarkerPicture());
    row_stat_Height = 285;
    row_stat_Top = 0;
    Place(row_stat, 120, 0, 180, 285);

    QFont axisFont = font();
    axisFont.setPointSize(12);
    axisFont.setBold(true);
    pic_start = new QLabel(QStringLiteral("1"), client);
    pic_start->setFont(axisFont);
    pic_start->move(Tw(480), Tw(8160));
    pic_end = new QLabel(QStringLiteral("160"), client);
    pic_end->setFont(axisFont);
    pic_end->move(Tw(14040), Tw(8160));

    SSTab1 = new QTabWidget(client);
    SSTab1->setObjectName("SSTab1");
    Place(SSTab1, 120, 8520, 15255, 1815);
    for (int k = 0; k < 4; ++k) {
        auto* page = new QWidget;
        SSTab1->addTab(page, QStringLiteral("Device %1").arg(k + 1));
        auto* g = new FlexGrid(page);
        g->setObjectName(QStringLiteral("MSFlexGrid1_%1").arg(k));
        g->setRows(4);
        g->setCols(10);
        g->setFixedRows(0);
        g->setFixedCols(0);
        // Four rows of a quarter of the height fill it exactly: no frame to steal from them.
        g->setFrameShape(QFrame::NoFrame);
        Place(g, 0, 0, 15150, 1335);
        MSFlexGrid1[k] = g;
    }

    // Hidden stores: never shown.
    Combo1 = new VbCombo(client);
    Combo1->setObjectName("Combo1");
    Combo1->hide();
    for (int k = 0; k < 4; ++k) {
        auto* g = new FlexGrid(client);
        g->setObjectName(QStringLiteral("MSFlexGrid2_%1").arg(k));
        g->setRows(2);
        g->setCols(23);
        g->setFixedRows(1);
        g->setFixedCols(1);
        g->hide();
        MSFlexGrid2[k] = g;
        auto* l = new QListWidget(client);
        l->setObjectName(QStringLiteral("ListFetchTime_%1").arg(k));
        l->hide();
        ListFetchTime[k] = l;
    }

    connect(set_sc, &QAction::triggered, this, &Form1::set_sc_Click);
    connect(set_read, &QAction::triggered, this, &Form1::set_read_Click);
    connect(set_draw, &QAction::triggered, this, &Form1::set_draw_Click);
    connect(Connected_to_Instrument, &QAction::triggered, this, &Form1::Connected_to_Instrument_Click);
    connect(Record_View, &QAction::triggered, this, &Form1::Record_View_Click);
    connect(Record_Draw, &QAction::triggered, this, &Form1::Record_Draw_Click);
    connect(About, &QAction::triggered, this, &Form1::About_Click);
    connect(exit_item, &QAction::triggered, this, &Form1::exit_item_Click);
    connect(Command1, &QToolButton::clicked, this, &Form1::Command1_Click);
    connect(Command2, &QToolButton::clicked, this, &Form1::Command2_Click);
    connect(Command3, &QToolButton::clicked, this, &Form1::Command3_Click);
    connect(Command4, &QToolButton::clicked, this, &Form1::Command4_Click);
    connect(Command5, &QToolButton::clicked, this, &Form1::Command5_Click);
    connect(Command6, &QToolButton::clicked, this, &Form1::Command6_Click);
    connect(Command7, &QToolButton::clicked, this, &Form1::Command7_Click);
    connect(Command8, &QToolButton::clicked, this, &Form1::Command8_Click);
    connect(Command9, &QToolButton::clicked, this, &Form1::Command9_Click);
    connect(Command10, &QToolButton::clicked, this, &Form1::Command10_Click);
    connect(Combo1, &VbCombo::Change, this, &Form1::Combo1_Change);
    connect(Combo1, &VbCombo::Click, this, &Form1::Combo1_Click);

    NameMainWindowControls(*this);
}

void Form1::Form_Load() {
    // Default colour table, red in the lowest byte.
    ColorTable = {32768u,    8421376u,  128u,      8388736u,  32896u,    12632256u, 8421504u,
                  65280u,    16776960u, 255u,      16711935u, 65535u,    8947908u,  8421631u,
                  4227327u,  16756576u, 16744576u, 12615935u, 16744703u, 8454143u};
    // The window was made without a close command (see the constructor).
    // A failed instrument read stops the run before the operator is told.
    SetLostDeviceHandler([this] { Command4_Click(); });
    DisableControls();
    run_->Load();
    chart_->BaseDivision = 8;
    FillFunctionLists();
    // Cell sizes of the live value grids, from the grid's outer size.
    for (int k = 0; k < 4; ++k) {
        FlexGrid* g = MSFlexGrid1[k];
        for (int j = 0; j < 10; ++j) {
            g->setColWidth(j, static_cast<int>(RoundHalfEven(static_cast<float>(g->WidthTwips()) / 10.1f)));
            if (j < 4) g->setRowHeight(j, static_cast<int>(RoundHalfEven(static_cast<float>(g->HeightTwips()) / 4.0f)));
        }
    }
    // Defaults of the shared tables.
    for (int d = 0; d < 4; ++d) {
        DeviceDatabase[d] = QStringLiteral("0");
        ScanModeCommand[d] = QStringLiteral("SCAN");
        for (int c = 0; c < 20; ++c) {
            ChannelDivision[d][c] = QStringLiteral("1");
            ChannelOffset[d][c] = QStringLiteral("0");
            ChannelColor[d][c] = ColorTable[c];
            ShuntResistance[d][c] = 1.0;
            CurrentOffset[d][c] = 0.0;
        }
    }
    // The zero-line marker beside the chart, tip on grid row 8.
    const float h = static_cast<float>(draw_pic->HeightTwips());
    row_stat_Top = h / 14.0f * 7.0f + draw_pic_Top + row_stat_Height / 2.0f;
    row_stat->move(Tw(120), Tw(row_stat_Top));
    // The record windows ask before deleting a record whether a run is writing it.
    review::SetRecordWriterCheck([this](const QString& p) { ScanRun& r = run(); for (int d = 0; d < kSlots; ++d) if (r.RunInProgress && r.RecordDb[d] && QFileInfo(r.DbPath[d]) == QFileInfo(p)) return true; return false; });
}

void Form1::DisableControls() { SetRunControls({false, false, false, false, false, false, false, false}); }

void Form1::EnableViewOnly() { SetRunControls({false, false, false, false, false, true, false, true}); }

void Form1::EnableControls() { SetRunControls({true, true, true, true, true, true, true, true}); }

void Form1::SetRunControls(const RunControlStates& on, QToolButton* focusTo) {
    // While a run holds them, "Start" and "Set Scanner Card " stay off; what
    // is meant for them here comes back when it ends.
    startWanted_ = on.start;
    setScWanted_ = on.setSc;
    set_draw->setEnabled(on.setDraw);
    set_read->setEnabled(on.setRead);
    set_sc->setEnabled(on.setSc && !instrumentsHeld_);
    SetButtonsEnabled({{Command3, on.start && !instrumentsHeld_},
                       {Command4, on.stop},
                       {Command6, on.seeValue},
                       {Command8, on.channelTable},
                       {Command10, on.recordChoice}},
                      focusTo);
}

void Form1::SetButtonsEnabled(std::initializer_list<std::pair<QToolButton*, bool>> states, QToolButton* focusTo) {
    // Qt moves the focus off a button as it goes off, to the next one in the
    // tab chain, and on again as that one goes off in its turn: a screen
    // reader hears every move. So the buttons that come on come on first, the
    // focus goes to focusTo when that one is on, and a focused button that
    // goes off goes off last, after the others, so that Qt moves its focus
    // once, to a control that stays on.
    for (const auto& [button, on] : states)
        if (on) button->setEnabled(true);
    if (focusTo && focusTo->isEnabled()) focusTo->setFocus(Qt::OtherFocusReason);
    QToolButton* focused = nullptr;
    for (const auto& [button, on] : states) {
        if (on) continue;
        if (button == focusWidget()) focused = button;
        else button->setEnabled(false);
    }
    if (focused) focused->setEnabled(false);
}

void Form1::SetInstrumentCommandsEnabled(bool enabled) {
    if (enabled == !instrumentsHeld_) return;
    instrumentsHeld_ = !enabled;
    set_sc->setEnabled(enabled && setScWanted_);
    // The run is over: the focus it rested on Stop goes back to Start.
    SetButtonsEnabled({{Command3, enabled && startWanted_}}, enabled && focusWidget() == Command4 ? Command3 : nullptr);
    // A new search would close the sessions under the running scan.
    Connected_to_Instrument->setEnabled(enabled);
}

void Form1::Command4_Click() {
    Command5->setEnabled(true);
    run_->StopFlag = True_;
    EnableControls();
    exit_item->setEnabled(true);
}

void Form1::MoveZeroLine(int rows) {
    const double h = draw_pic->HeightTwips();
    row_stat_Top = static_cast<float>(row_stat_Top + rows * h / livechart::kGridRows);
    chart_->BaseDivision = static_cast<std::int16_t>(chart_->BaseDivision + rows);
    row_stat->move(row_stat->x(), Tw(row_stat_Top));
}

void Form1::Command1_Click() {
    if (row_stat_Top > draw_pic_Top) MoveZeroLine(-1);
    chart_->ResetTraces();
}

void Form1::Command2_Click() {
    const double h = draw_pic->HeightTwips();
    if (static_cast<float>(draw_pic_Top + h) > static_cast<float>(row_stat_Top + row_stat_Height / 2)) MoveZeroLine(1);
    chart_->ResetTraces();
}

void Form1::CloseInstrumentHandles() {
    VisaStatus = viClose(FindList);
    VisaStatus = viClose(DefaultRM);
    for (ViUInt32 i = 0; i < FoundCount && i < static_cast<ViUInt32>(kResources); ++i)
        VisaStatus = viClose(InstrSession[i]);
}

void Form1::Form_Unload() {
    if (shutDown_) return;
    shutDown_ = true;
    Command4_Click();
    // A run may still hold record databases open (Exit is usable again once
    // Stop was pressed): close them so the files are complete.
    run_->CloseRecordDatabases();
    CloseInstrumentHandles();
}

void Form1::exit_item_Click() {
    Form_Unload();
    EndProgram();
}

void Form1::keyPressEvent(QKeyEvent* e) {
    if (!PressFocusedButton(this, e)) QMainWindow::keyPressEvent(e);
}

void Form1::closeEvent(QCloseEvent* e) {
    // The window offers no close command; a window manager may still ask.
    e->accept();
    Form_Unload();
    EndProgram();
}
