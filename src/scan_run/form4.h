#pragma once
// The run settings window ("Set Read"): start time, stop time, interval and
// count of the next run. The settings live only in these controls; "Start"
// hands them to the run as they stand (Settings). "OK" hides the window so the
// values stay for the following runs.
#include <cstdint>

#include "common/vbform.h"
#include "scan_run/run_settings.h"

class QCheckBox;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimeEdit;

class Form4 : public VbForm {
    Q_OBJECT
public:
    Form4();
    void Form_Load() override;

    // ---- controls ----
    QCheckBox* at_time = nullptr;
    QDateTimeEdit* StartTime = nullptr;
    QCheckBox* stop_time = nullptr;
    QDateTimeEdit* StopTime = nullptr;
    QCheckBox* per_scan_interval = nullptr;
    QTimeEdit* PerSan = nullptr;             // the interval, as a time of day
    QCheckBox* stop_after_n_scan = nullptr;
    QLineEdit* N_SCAN = nullptr;             // the count, as text
    QSpinBox* UpDown1 = nullptr;             // steps the count
    QPushButton* Command1 = nullptr;         // OK

    void per_scan_interval_Click();
    void stop_after_n_scan_Click();
    void UpDown1_Change();
    // Sets KeyAscii to 0 to drop the key.
    void N_SCAN_KeyPress(std::int16_t& KeyAscii);
    void Command1_Click();

    // The settings as the controls hold them now.
    RunSettings Settings() const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The spinner's maximum, without its own value change rewriting the count.
    void SetSpinnerMax(int max);
};
