/*
 * Builds the "Set Read" run settings dialog and keeps its controls consistent with one another.
 * Each tick box sits beside its value control. The stop-time pair is enabled only while "Per Scan
 * Interval" is ticked and "Stop after N scan" is not. The spinner's maximum is 65536 only in that
 * same case and 2000 otherwise. The count lives as text in N_SCAN, and the spinner and the text
 * mirror each other, with a signal blocker on the spinner so neither update loops back. Keys typed
 * into N_SCAN go through eventFilter to N_SCAN_KeyPress, which drops non-digits, and OK clamps the
 * count to 1..2000 when no interval is ticked.
 */
#include "scan_run/form4.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimeEdit>
#include <algorithm>

#include "common/fit_caption.h"
#include "common/msgbox.h"
#include "common/numtext.h"
#include "common/twips.h"
#include "scan_run/scan_fetch.h"

namespace {

// 24-hour clock: a start or stop time may lie at any hour of the day.
const QString kPickerFormat = QStringLiteral("yyyy/MM/dd  HH:mm:ss");

// Builds a picker in the shared format whose range runs from midnight of `earliest` to 23:59:59 of
// `latest`, so every second of the last day can be chosen.
QDateTimeEdit* Picker(QWidget* parent, const char* name, QDate earliest, QDate latest) {
    auto* p = new QDateTimeEdit(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->setDisplayFormat(kPickerFormat);
    p->setDateTimeRange(QDateTime(earliest, QTime(0, 0, 0)), QDateTime(latest, QTime(23, 59, 59)));
    return p;
}

// Count range without an interval, used both for the spinner maximum and for OK's clamp.
constexpr int kCountLimit = 2000;
// Spinner maximum while an interval is ticked and the count box is not.
constexpr int kIntervalCountLimit = 65536;

}  // namespace

Form4::Form4() {
    setWindowTitle(QStringLiteral("Set Read"));
    setFixedSize(Tw(4680), Tw(3105));

    at_time = new QCheckBox(QStringLiteral("At Time"), this);
    at_time->setObjectName(QStringLiteral("at_time"));
    Place(at_time, 240, 240, 1695, 255);
    StartTime = Picker(this, "StartTime", QDate(2010, 7, 1), QDate(2050, 7, 9));
    Place(StartTime, 2040, 120, 2415, 375);

    stop_time = new QCheckBox(QStringLiteral("Stop Time"), this);
    stop_time->setObjectName(QStringLiteral("stop_time"));
    Place(stop_time, 240, 840, 1815, 255);
    StopTime = Picker(this, "StopTime", QDate(2010, 7, 9), QDate(5000, 12, 31));
    Place(StopTime, 2040, 840, 2415, 375);

    per_scan_interval = new QCheckBox(QStringLiteral("Per Scan Interval"), this);
    per_scan_interval->setObjectName(QStringLiteral("per_scan_interval"));
    Place(per_scan_interval, 240, 1440, 1695, 375);
    PerSan = new QTimeEdit(this);
    PerSan->setObjectName(QStringLiteral("PerSan"));
    PerSan->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    PerSan->setTime(QTime(0, 0, 0));
    Place(PerSan, 2040, 1440, 2415, 375);

    stop_after_n_scan = new QCheckBox(QStringLiteral("Stop after N scan"), this);
    stop_after_n_scan->setObjectName(QStringLiteral("stop_after_n_scan"));
    Place(stop_after_n_scan, 240, 2160, 1695, 255);
    // Starts at "1", matching the spinner's initial value, so the two agree before any edit.
    N_SCAN = new QLineEdit(QStringLiteral("1"), this);
    N_SCAN->setObjectName(QStringLiteral("N_SCAN"));
    Place(N_SCAN, 2040, 2040, 2145, 375);
    // Digits only, pasted as well as typed: a paste that holds anything else
    // is refused whole.
    N_SCAN->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), N_SCAN));
    UpDown1 = new QSpinBox(this);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    // The lower bound 1 keeps the spinner from ever showing 0; only the maximum changes later,
    // through SetSpinnerMax.
    UpDown1->setRange(1, kCountLimit);
    UpDown1->setValue(1);
    UpDown1->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    Place(UpDown1, 4186, 2040, 255, 375);

    Command1 = new QPushButton(QStringLiteral("OK"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Place(Command1, 240, 2640, 4095, 375);
    // The pickers start at 2040 twips: the captions may use the room up to them.
    for (QWidget* box : {static_cast<QWidget*>(at_time), static_cast<QWidget*>(stop_time),
                         static_cast<QWidget*>(per_scan_interval), static_cast<QWidget*>(stop_after_n_scan)})
        FitCaption(box, Tw(2040 - 240 - 30));

    // What a screen reader calls the boxes beside the tick boxes.
    StartTime->setAccessibleName(QStringLiteral("Start time"));
    StopTime->setAccessibleName(QStringLiteral("Stop time"));
    PerSan->setAccessibleName(QStringLiteral("Scan interval"));
    N_SCAN->setAccessibleName(QStringLiteral("Number of scans"));
    UpDown1->setAccessibleName(QStringLiteral("Step the number of scans"));

    // Tab order visits the four tick boxes first, then their value controls top to bottom, then
    // the spinner and OK.
    setTabOrder(at_time, stop_time);
    setTabOrder(stop_time, per_scan_interval);
    setTabOrder(per_scan_interval, stop_after_n_scan);
    setTabOrder(stop_after_n_scan, StartTime);
    setTabOrder(StartTime, StopTime);
    setTabOrder(StopTime, PerSan);
    setTabOrder(PerSan, N_SCAN);
    setTabOrder(N_SCAN, UpDown1);
    setTabOrder(UpDown1, Command1);

    // Key presses reach eventFilter before the line edit handles them.
    N_SCAN->installEventFilter(this);
    connect(per_scan_interval, &QCheckBox::toggled, this, &Form4::per_scan_interval_Click);
    connect(stop_after_n_scan, &QCheckBox::toggled, this, &Form4::stop_after_n_scan_Click);
    // UpDown1_Change writes the value into N_SCAN, which fires textChanged; the lambda there
    // blocks the spinner's signals, so the round trip stops after one step.
    connect(UpDown1, &QSpinBox::valueChanged, this, &Form4::UpDown1_Change);
    connect(Command1, &QPushButton::clicked, this, &Form4::Command1_Click);
    // The spinner steps on from the count as typed.
    connect(N_SCAN, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QSignalBlocker quiet(UpDown1);
        // Clamped into 1..maximum: with maximum 2000, typing "5000" sets the spinner to 2000 while
        // the text keeps "5000", and a count below 1 sets it to 1.
        UpDown1->setValue(static_cast<int>(std::clamp<double>(LeadingNumber(text), 1, UpDown1->maximum())));
    });
}

// Both pickers start at the current time truncated to the second; the stop-time pair starts
// disabled and the caption and maximum match the unticked-interval state.
void Form4::Form_Load() {
    StartTime->setDateTime(scanfetch::NowToTheSecond());
    StopTime->setDateTime(scanfetch::NowToTheSecond());
    stop_time->setEnabled(false);
    StopTime->setEnabled(false);
    stop_after_n_scan->setText(QStringLiteral("Scan Count"));
    SetSpinnerMax(kCountLimit);
}

// Lowering the maximum below the current value clamps the value; with signals blocked, that change
// does not reach UpDown1_Change, so N_SCAN keeps its text (e.g. "3000" when dropping to 2000).
void Form4::SetSpinnerMax(int max) {
    const QSignalBlocker quiet(UpDown1);
    UpDown1->setMaximum(max);
}

// The caption follows the interval box; whenever the stop-time pair is disabled it is also
// unticked, so a stop time that cannot be edited is not left in effect.
void Form4::per_scan_interval_Click() {
    const bool interval = per_scan_interval->isChecked();
    stop_after_n_scan->setText(interval ? QStringLiteral("Stop after N scan") : QStringLiteral("Scan Count"));
    if (interval && !stop_after_n_scan->isChecked()) {
        stop_time->setEnabled(true);
        StopTime->setEnabled(true);
        SetSpinnerMax(kIntervalCountLimit);
    } else {
        stop_time->setEnabled(false);
        StopTime->setEnabled(false);
        stop_time->setChecked(false);
        SetSpinnerMax(kCountLimit);
    }
}

// Same enable rule as per_scan_interval_Click, but the caption and the spinner maximum are left as
// they are.
void Form4::stop_after_n_scan_Click() {
    if (per_scan_interval->isChecked() && !stop_after_n_scan->isChecked()) {
        stop_time->setEnabled(true);
        StopTime->setEnabled(true);
    } else {
        stop_time->setEnabled(false);
        StopTime->setEnabled(false);
        stop_time->setChecked(false);
    }
}

// Writing the text fires N_SCAN's textChanged, whose lambda sets the spinner back to this same
// value with signals blocked.
void Form4::UpDown1_Change() { N_SCAN->setText(QString::number(UpDown1->value())); }

void Form4::N_SCAN_KeyPress(std::int16_t& KeyAscii) {
    // 8 is Backspace; Backspace and '0' to '9' are kept and every other code becomes 0, e.g. 'a'
    // (97) becomes 0.
    if (KeyAscii != 8 && (KeyAscii < '0' || KeyAscii > '9')) KeyAscii = 0;
}

// Converts the key to a character code, lets N_SCAN_KeyPress judge it, and consumes the event only
// when that code came back as 0; all other events go to the base filter.
bool Form4::eventFilter(QObject* watched, QEvent* e) {
    if (watched == N_SCAN && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // The filter sees typed characters and Backspace. Shortcuts (copy,
        // paste, undo) and keys that type nothing pass: Tab moves on, Return
        // reaches the OK button.
        if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
        std::int16_t code = 0;
        if (k->key() == Qt::Key_Backspace)
            code = 8;
        else if (!k->text().isEmpty() && k->text().at(0).isPrint())
            code = static_cast<std::int16_t>(k->text().at(0).unicode());
        else
            return false;
        N_SCAN_KeyPress(code);
        // Returning true swallows the key, so a rejected character never reaches the line edit.
        return code == 0;
    }
    return VbForm::eventFilter(watched, e);
}

// Only without an interval: "2500" becomes "2000" and "0" becomes "1", each with a message. The
// second test reads the text after the first may have rewritten it. With an interval ticked, any
// text is kept as it is.
void Form4::Command1_Click() {
    if (!per_scan_interval->isChecked()) {
        if (LeadingNumber(N_SCAN->text()) > kCountLimit) {
            N_SCAN->setText(QStringLiteral("2000"));
            MsgBox(QStringLiteral("Scan count range is 1 to 2000"));
        }
        if (LeadingNumber(N_SCAN->text()) < 1) {
            N_SCAN->setText(QStringLiteral("1"));
            MsgBox(QStringLiteral("Scan count range is 1 to 2000"));
        }
    }
    // Hiding rather than closing keeps the values for later runs.
    hide();
}
