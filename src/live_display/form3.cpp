/*
 * Builds the chart settings window and keeps its boxes in step with the shared channel tables.
 * Choosing a device refills the record and channel lists, then loads the chosen channel's colour,
 * division and offset into the boxes. After that, each keystroke in the division or offset box is
 * written straight back to the tables. A colour is written once the colour dialog returns one.
 * CurrentDevice, taken from the device list's index, and the channel list's index together pick
 * the table cell, and every handler checks them through CurrentChannel before it touches the
 * tables. OK and closing both end in NormaliseChartSettings.
 */
#include "live_display/form3.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

#include "common/color_dialog.h"
#include "common/connected_devices.h"
#include "common/fit_caption.h"
#include "common/tables.h"
#include "common/twips.h"
#include "common/vbcolor.h"
#include "common/vbcombo.h"
#include "common/window_registry.h"
#include "live_display/chart_scale.h"
#include "live_display/live_chart.h"
#include "live_display/window_pictures.h"
#include "scan_run/db_set.h"

namespace {

// Places a Latin-1 caption with the same twip geometry the controls are placed with.
QLabel* Caption(QWidget* parent, const char* text, double left, double top, double width, double height) {
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    Place(l, left, top, width, height);
    return l;
}

}  // namespace

Form3::Form3() {
    setWindowTitle(QStringLiteral("Set Draw"));
    setFixedSize(Tw(4785), Tw(3360));

    Label1 = Caption(this, "Device", 120, 120, 855, 255);
    Combo_dev = new VbCombo(this);
    Combo_dev->setObjectName(QStringLiteral("Combo_dev"));
    Place(Combo_dev, 1080, 120, 3615, 315);

    Label2 = Caption(this, "Channal", 120, 600, 735, 255);
    Combo_chan = new VbCombo(this);
    Combo_chan->setObjectName(QStringLiteral("Combo_chan"));
    Combo_chan->setText(QStringLiteral("Combo1"));
    Place(Combo_chan, 1080, 600, 3615, 315);

    Label3 = Caption(this, "Color", 120, 1080, 855, 255);
    color_text = new QLineEdit(this);
    color_text->setObjectName(QStringLiteral("color_text"));
    color_text->setAutoFillBackground(true);
    Place(color_text, 1080, 1080, 3015, 375);
    Command3 = new QToolButton(this);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command3->setIcon(QIcon(PalettePicture()));
    Command3->setIconSize(QSize(32, 32));
    Place(Command3, 4200, 1080, 510, 450);

    Label4 = Caption(this, "Division", 120, 1560, 855, 255);
    division_text = new QLineEdit(QStringLiteral("1"), this);
    division_text->setObjectName(QStringLiteral("division_text"));
    Place(division_text, 1080, 1560, 3615, 405);

    Label5 = Caption(this, "offset", 120, 2040, 855, 255);
    offset_text = new QLineEdit(QStringLiteral("0"), this);
    offset_text->setObjectName(QStringLiteral("offset_text"));
    Place(offset_text, 1080, 2040, 3615, 375);

    // Captions were sized for a narrower font: never cut one off.
    for (QLabel* l : {Label1, Label2, Label3, Label4, Label5}) FitCaption(l, Tw(1080 - 120 - 30));

    Command1 = new QPushButton(QStringLiteral("OK"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setAutoDefault(false);
    Place(Command1, 120, 2760, 4575, 375);

    // Below the client area: never seen.
    Combo_db = new VbCombo(this);
    Combo_db->setObjectName(QStringLiteral("Combo_db"));
    Combo_db->setText(QStringLiteral("1Please choice a datebase"));
    Place(Combo_db, 720, 4200, 3615, 315);
    Combo_db->hide();

    // What a screen reader calls them: the captions, the colour button by its
    // purpose. The captions also label their boxes (the way combo boxes are
    // named on this desktop).
    Label1->setBuddy(Combo_dev);
    Label2->setBuddy(Combo_chan);
    Label3->setBuddy(color_text);
    Label4->setBuddy(division_text);
    Label5->setBuddy(offset_text);
    Combo_dev->setAccessibleName(QStringLiteral("Device"));
    Combo_chan->setAccessibleName(QStringLiteral("Channel"));
    color_text->setAccessibleName(QStringLiteral("Color"));
    Command3->setAccessibleName(QStringLiteral("Choose color"));
    division_text->setAccessibleName(QStringLiteral("Division"));
    offset_text->setAccessibleName(QStringLiteral("Offset"));
    Combo_db->setAccessibleName(QStringLiteral("Record"));

    // Change and Click of the device list both lead to Combo_dev_Change. Division and offset
    // follow every text change, so each keystroke, and each setText from Combo_chan_Click, reaches
    // the tables.
    connect(Combo_dev, &VbCombo::Change, this, &Form3::Combo_dev_Change);
    connect(Combo_dev, &VbCombo::Click, this, &Form3::Combo_dev_Click);
    connect(Combo_chan, &VbCombo::Click, this, &Form3::Combo_chan_Click);
    connect(division_text, &QLineEdit::textChanged, this, &Form3::division_text_Change);
    connect(offset_text, &QLineEdit::textChanged, this, &Form3::offset_text_Change);
    connect(Command3, &QToolButton::clicked, this, &Form3::Command3_Click);
    connect(Command1, &QPushButton::clicked, this, &Form3::Command1_Click);
    connect(Combo_db, &VbCombo::Click, this, &Form3::Combo_db_Click);
}

// Copies the connected devices' names in order, so list index d matches device slot d. With no
// devices the list stays empty and nothing is selected.
void Form3::Form_Load() {
    Combo_dev->Clear();
    const VbCombo* devices = &connectedDevices->Connected();
    for (int i = 0; i < devices->ListCount(); ++i) Combo_dev->AddItem(devices->List(i));
    if (Combo_dev->ListCount() > 0) Combo_dev->setListIndex(0);
}

// An index of -1 (text matching no entry) leaves the boxes as they are. The channel list is filled
// before Combo_chan_Click so that its index 0 is already valid there.
void Form3::Combo_dev_Change() {
    CurrentDevice = static_cast<std::int16_t>(Combo_dev->ListIndex());
    if (CurrentDevice == -1) return;
    FillRecordList();
    FillChannelList();
    // The list index can exceed the tables' kSlots rows, and only slots inside them hold a
    // database name. A stored "0" shows the prompt instead.
    if (CurrentDevice >= 0 && CurrentDevice < kSlots)
        Combo_db->setText(DeviceDatabase[CurrentDevice] != QStringLiteral("0") ? DeviceDatabase[CurrentDevice]
                                                                                : QStringLiteral("Please choice a datebase"));
    Combo_chan_Click();
}

void Form3::Combo_dev_Click() { Combo_dev_Change(); }

// Always the same eleven entries: Record1 to Record10, then NONE.
void Form3::FillRecordList() {
    Combo_db->Clear();
    for (int k = 1; k <= 10; ++k) Combo_db->AddItem(QStringLiteral("Record%1").arg(k));
    Combo_db->AddItem(QStringLiteral("NONE"));
}

void Form3::FillChannelList() {
    Combo_chan->Clear();
    // For a device with 4 channels the list reads Ch 1 to Ch 4, and list index i is channel i.
    const int n = ChannelsOf(CurrentDevice);
    for (int i = 0; i < n; ++i) Combo_chan->AddItem(QStringLiteral("Ch %1").arg(i + 1));
    Combo_chan->setListIndex(0);
}

// A device with 4 channels and list index 4, or no selection (-1), gives -1, so callers leave the
// tables untouched.
int Form3::CurrentChannel() const {
    const int c = Combo_chan->ListIndex();
    if (CurrentDevice < 0 || c < 0 || c >= ChannelsOf(CurrentDevice)) return -1;
    return c;
}

void Form3::Combo_chan_Click() {
    const int c = CurrentChannel();
    if (c < 0) return;
    const int d = CurrentDevice;
    // Filling the two text boxes fires their change handlers, which write the same texts back into
    // the tables.
    SetColorBox(ChannelColor[d][c]);
    division_text->setText(ChannelDivision[d][c]);
    offset_text->setText(ChannelOffset[d][c]);
}

void Form3::division_text_Change() {
    const int c = CurrentChannel();
    if (c >= 0) ChannelDivision[CurrentDevice][c] = division_text->text();
}

void Form3::offset_text_Change() {
    const int c = CurrentChannel();
    if (c >= 0) ChannelOffset[CurrentDevice][c] = offset_text->text();
}

// The colour is kept only in the box's Base palette entry, which ColorBoxColor reads back.
void Form3::SetColorBox(std::uint32_t vbColor) {
    QPalette pal = color_text->palette();
    pal.setColor(QPalette::Base, VbToQColor(vbColor));
    color_text->setPalette(pal);
    // Told, not only shown: the colour of the trace this channel draws.
    color_text->setAccessibleDescription(VbColorText(vbColor));
}

std::uint32_t Form3::ColorBoxColor() const { return QColorToVb(color_text->palette().color(QPalette::Base)); }

void Form3::Command3_Click() {
    if (CurrentChannel() < 0) return;
    const std::optional<std::uint32_t> chosen = ColorDialog(ColorBoxColor(), this);
    // The dialog may have run the event loop: read the choice of channel afresh.
    const int c = CurrentChannel();
    // A cancelled dialog, or a channel no longer chosen, changes neither the box nor the table.
    if (!chosen || c < 0) return;
    SetColorBox(*chosen);
    ChannelColor[CurrentDevice][c] = *chosen;
    // Refreshes all three boxes from the tables for the channel chosen now.
    Combo_chan_Click();
}

// Normalises every channel of every device slot below both DeviceCount and kSlots, not only the
// one shown. Each call gets the device's name from Combo_dev and the chart's current row height.
void Form3::NormaliseChartSettings() {
    for (int d = 0; d < DeviceCount && d < kSlots; ++d) {
        const int n = ChannelsOf(d);
        for (int c = 0; c < n; ++c) NormaliseChannelScale(d, c, Combo_dev->List(d), liveChart->RowHeight());
    }
}

// Normalising comes before unloading, so the chart next reads the settings in normal form.
void Form3::Command1_Click() {
    NormaliseChartSettings();
    forms::unload<Form3>();
}

// Closing the window by any route takes the same path as OK.
void Form3::Form_Unload() { Command1_Click(); }

// Hands the chosen record's text, NONE included, to ChooseDeviceRecord together with the current
// device slot.
void Form3::Combo_db_Click() { ChooseDeviceRecord(CurrentDevice, Combo_db->Text(), DeviceCount); }
