/*
 * Lets the operator pick, for each of up to four device slots, which record file receives its scan
 * rows. The grid lists the devices in column 0, and Form_Load lays one combo over column 1 of each
 * slot's row. Every change or click runs ChooseDeviceRecord, which writes the choice straight into
 * DeviceDatabase, or "0" when the name is refused or already taken; ShowRecordState then marks the
 * row. A refused name is reported once, when editing ends.
 */
#include "scan_run/db_set.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "app/form1.h"
#include "app/forms.h"
#include "common/box_label.h"
#include "common/flexgrid.h"
#include "common/msgbox.h"
#include "common/numtext.h"
#include "common/tables.h"
#include "common/twips.h"
#include "common/vbcombo.h"
#include "scan_run/record_database.h"

namespace {
constexpr double kGridLeft = 0;
constexpr double kGridTop = 120;
// This is the combo text while a slot records nowhere. ShowRecordState does not mark a row that
// shows it.
const QString kPrompt = QStringLiteral("Please choice a datebase");

// A name with "Record" that cannot be a record file name: the operator meant
// a record and has to be told it will not be one.
bool IsRefusedRecordName(const QString& t) { return t.contains(QStringLiteral("Record")) && !IsRecordName(t); }
}  // namespace

DB_SET::DB_SET() {
    setWindowTitle(QString());
    // No caption, but a screen reader still says what the window is.
    setAccessibleName(QStringLiteral("Record database choice"));
    setFixedSize(Tw(5220), Tw(2790));

    MSFlexGrid1 = new FlexGrid(this);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    MSFlexGrid1->setAccessibleName(QStringLiteral("Record databases"));
    MSFlexGrid1->setCols(2);
    MSFlexGrid1->setFixedRows(1);
    MSFlexGrid1->setFixedCols(1);
    MSFlexGrid1->setGeometry(Tw(kGridLeft), Tw(kGridTop), Tw(5175), Tw(1815));

    for (int i = 0; i < 4; ++i) {
        auto* c = new VbCombo(this);
        c->setObjectName(QStringLiteral("Combo1_%1").arg(i));
        LabelBox(c, QStringLiteral("Device %1 DataBase").arg(i + 1));
        c->setText(QStringLiteral("Combo1"));
        c->resize(c->width(), Tw(315));
        Combo1[i] = c;
        connect(c, &VbCombo::Change, this, [this, i] { Combo1_Change(i); });
        connect(c, &VbCombo::Click, this, [this, i] { Combo1_Click(i); });
        connect(c->lineEdit(), &QLineEdit::editingFinished, this, [this, i] { Combo1_EditingFinished(i); });
    }

    OK = new QPushButton(QStringLiteral("OK"), this);
    OK->setObjectName(QStringLiteral("OK"));
    OK->setGeometry(0, Tw(2160), Tw(5175), Tw(495));
    connect(OK, &QPushButton::clicked, this, &DB_SET::OK_Click);

    RunNote = new QLabel(QStringLiteral("Running: changes apply from the next run."), this);
    RunNote->setObjectName(QStringLiteral("RunNote"));
    // A screen reader says what the note shows, then the whole story.
    RunNote->setAccessibleDescription(
        QStringLiteral("A run is in progress: it records into the records chosen at its start; changes apply from the next run."));
    // The note fills the strip between the grid's bottom (120 + 1815 = 1935 twips) and the OK
    // button at 2160, so it is 225 twips high.
    RunNote->setGeometry(0, Tw(kGridTop + 1815), Tw(5175), Tw(2160 - kGridTop - 1815));
    RunNote->setVisible(false);
}

void DB_SET::Form_Load() {
    const Form1& main = forms::main();
    // Only as many slots as the main window's device list holds, at most four, get a row and a
    // combo.
    const int n = std::min(main.Combo1->ListCount(), 4);
    FlexGrid* g = MSFlexGrid1;

    g->setRows(n + 1);
    // Both columns get half the grid's width, rounded half to even.
    const int half = static_cast<int>(RoundHalfEven(g->WidthTwips() / 2.0));
    g->setColWidth(0, half);
    g->setColWidth(1, half);
    g->setTextMatrix(0, 0, QStringLiteral("Device"));
    g->setTextMatrix(0, 1, QStringLiteral("DataBase"));
    g->setColAlignmentLeft(0);

    for (std::int16_t i = 0; i < n; ++i) {
        VbCombo* c = Combo1[i];
        g->setTextMatrix(i + 1, 0, main.Combo1->List(i));
        // Each row is as tall as the combo, so the combos stacked over column 1 line up with the
        // rows.
        g->setRowHeight(i + 1, static_cast<int>(RoundHalfEven(TwipsOf(c->height()))));
        LabelBox(c, main.Combo1->List(i) + QStringLiteral(" DataBase"));
        c->setVisible(true);
        FillRecordCombo(i);
        const double left = kGridLeft + g->ColWidth(0);
        // Slot 2 sits at 120 + header height + 2 × row height twips. This works only because every
        // data row has the same height, as the row heights set above make them.
        const double top = kGridTop + g->RowHeight(0) + i * g->RowHeight(1);
        c->setGeometry(Tw(left), Tw(top), Tw(g->ColWidth(1)), c->height());
        // Raising the combo draws it over the grid cell beneath it.
        c->raise();
    }
    for (int i = n; i < 4; ++i) Combo1[i]->setVisible(false);
    ShowRunInProgress(forms::main().run().RunInProgress);
}

void DB_SET::FillRecordCombo(const std::int16_t& row) {
    VbCombo* c = Combo1[row];
    c->Clear();
    for (int k = 1; k <= 10; ++k) c->AddItem(QStringLiteral("Record%1").arg(k));
    c->AddItem(QStringLiteral("NONE"));
    // A stored "0" shows the prompt instead.
    c->setText(DeviceDatabase[row] != QStringLiteral("0") ? DeviceDatabase[row] : kPrompt);
}

void ChooseDeviceRecord(const std::int16_t& slot, const QString& text, int devices) {
    if (!ValidSlot(slot)) return;
    // A text that cannot be a plain record file name is refused just like one
    // without "Record": it would otherwise name a file outside the record folder.
    if (!IsRecordName(text)) {
        DeviceDatabase[slot] = QStringLiteral("0");
        return;
    }
    // Each slot j among the first `devices` is compared. The first other slot holding the same
    // record ends the loop with the refusal: slot 1 choosing Record3 while slot 0 holds Record3
    // gets a message and "0".
    for (int j = 0; j < devices && j < kSlots; ++j) {
        DeviceDatabase[slot] = text;
        if (j != slot && DeviceDatabase[j] == DeviceDatabase[slot]) {
            MsgBox(QStringLiteral("Please select other Record."));
            DeviceDatabase[slot] = QStringLiteral("0");
            break;
        }
    }
}

void DB_SET::Combo1_Change(int Index) {
    const QString t = Combo1[Index]->Text();
    // A new text forgets the earlier refusal, so it can be reported again if it is refused too.
    if (t != toldRefused_[Index]) toldRefused_[Index].clear();
    ChooseDeviceRecord(Index, t, std::min(forms::main().Combo1->ListCount(), kSlots));
    ShowRecordState(Index);
}

void DB_SET::Combo1_EditingFinished(int Index) {
    const QString t = Combo1[Index]->Text();
    // Once per refused text: the box itself takes the focus and ends the edit again.
    if (!IsRefusedRecordName(t) || toldRefused_[Index] == t) return;
    toldRefused_[Index] = t;
    MsgBox(QStringLiteral("\"%1\" cannot be a record name: a record name is one plain file name, without "
                          "\"/\", \"\\\", \"..\", a leading \".\" or control characters, of at most 200 bytes.\n"
                          "%2 will not be recorded.")
               .arg(t, forms::main().Combo1->List(Index)));
}

void DB_SET::ShowRecordState(int Index) {
    FlexGrid* g = MSFlexGrid1;
    // Slots without a grid row are skipped.
    if (Index + 1 >= g->Rows()) return;
    const QString t = Combo1[Index]->Text();
    // A refused or duplicate name stores "0" while the combo still shows it, so the row reads
    // "(not recorded)". NONE and the prompt are not marked.
    const bool notRecorded = DeviceDatabase[Index] == QStringLiteral("0") && t != QStringLiteral("NONE") && t != kPrompt;
    const QString device = forms::main().Combo1->List(Index);
    g->setTextMatrix(Index + 1, 0, notRecorded ? device + QStringLiteral(" (not recorded)") : device);
}

void DB_SET::ShowRunInProgress(bool running) { RunNote->setVisible(running); }

void DB_SET::Combo1_Click(int Index) { Combo1_Change(Index); }

void DB_SET::Form_Activate() {
    // No highlighted text, and the start of each name in view.
    for (VbCombo* c : Combo1) {
        c->lineEdit()->deselect();
        c->lineEdit()->setCursorPosition(0);
    }
}

void DB_SET::OK_Click() { forms::unload<DB_SET>(); }

void DB_SET::changeEvent(QEvent* e) {
    VbForm::changeEvent(e);
    // Form_Activate runs each time the window becomes active.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) Form_Activate();
}
