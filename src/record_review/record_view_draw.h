#pragma once
// The Record Draw window: plots one channel of a record over its samples and
// shows the stored value of the sample under the slider.
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "common/vbform.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class RecordPicture;
class VbCombo;
namespace recorddb {
class Database;
class Recordset;
}  // namespace recorddb

// The pen of a plot and the rules by which one sample moves it.
struct PlotPen {
    double x = 0, y = 0;
};
struct PlotLine {
    double x1, y1, x2, y2;
};
// Moves the pen one step s to the right for a sample whose value text is
// `text` (the previous sample's `prevText`) and whose point lies at height yv;
// returns the line to draw, if any. A value beyond 9.9E8 either way is drawn
// as a step of 9.9E8 in its own direction (up for large positive values).
std::optional<PlotLine> PlotSample(PlotPen& pen, const QString& prevText, const QString& text, double yv, double s);

class Record_View_Draw : public VbForm {
    Q_OBJECT
public:
    Record_View_Draw();
    ~Record_View_Draw() override;
    void Form_Load() override;

    // ---- controls ----
    QGroupBox* Frame1 = nullptr;
    VbCombo* Combo_record = nullptr;
    VbCombo* Combo_chan = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Data_RecordCount = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* color_box = nullptr;   // its colour is the trace colour
    QRadioButton* draw_all = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* offset_box = nullptr;
    QRadioButton* draw_limit = nullptr;
    QLineEdit* draw_start = nullptr;
    QLineEdit* draw_stop = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* division_box = nullptr;
    QPushButton* Command1 = nullptr;  // Draw
    QPushButton* Command2 = nullptr;  // Clean
    QPushButton* Command3 = nullptr;  // Exit
    RecordPicture* draw_pic = nullptr;
    QSlider* Slider1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLineEdit* show_value = nullptr;

    // ---- fields ----
    std::unique_ptr<recorddb::Database> RecDb;
    std::unique_ptr<recorddb::Recordset> RecRs;
    QString RecPath;
    QString DrawChan;
    double CurNum = 0, StartNum = 0, StopNum = 0;

    // The trace colour (red in the lowest byte), shown as color_box's background.
    std::uint32_t TraceColor() const { return m_traceColor; }
    void SetTraceColor(std::uint32_t vbColor);
    // True while a plot runs.
    bool Plotting() const { return m_plotting; }

    void Combo_record_Click();
    void color_box_Click();
    void Command1_Click();  // Draw
    void Command2_Click();  // Clean
    void Command3_Click();  // Exit
    void ShowSliderSample();
    void ForwardSliderEvent();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    // Opens the record into RecDb and RecRs; false (the operator told) when
    // the name is not a record file of the db folder or the file is no record.
    bool OpenRecordTable(const QString& path);
    std::optional<QString> RecordPathOfCombo();
    // The plot of the record in RecDb; false when the record could not be
    // read, which the operator has been told.
    bool DrawRecordChannel();
    // The sample number at the slider and the text stored for it.
    void ShowSliderText(const QString& value);
    void CloseRecord();

    std::uint32_t m_traceColor = 255;
    bool m_plotting = false;
    bool m_unloadAfterPlot = false;
    QString m_plotRecordText;  // the record list's text when the running plot started
    QString m_lastCursorFailure;
};
