/*
 * The Record Draw window picks a record file and a channel, then plots that channel's stored
 * values sample by sample onto a RecordPicture. Combo_record_Click opens the record to count the
 * rows the renumbering will keep. Command1_Click checks the scale and the range and reopens the
 * record; DrawRecordChannel then runs the renumbering pass, reads rows in chunks through RowsByNum
 * and draws each step with PlotSample. The plot pumps events after every sample, so m_plotting
 * keeps a second plot or a record change from starting, and a close waits in m_unloadAfterPlot
 * until the loop ends. After a plot the slider spans the plotted NUMs, and ShowSliderSample
 * reopens the record at each position to show one stored value.
 */
#include "record_review/record_view_draw.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>
#include <climits>
#include <cmath>

#include "common/box_label.h"
#include "common/color_dialog.h"
#include "common/dialogs.h"
#include "common/fit_caption.h"
#include "common/msgbox.h"
#include "common/numtext.h"
#include "common/twips.h"
#include "common/vbcolor.h"
#include "common/vbcombo.h"
#include "common/window_registry.h"
#include "live_display/chart_scale.h"
#include "platform/recorddb/recorddb.h"
#include "record_review/record_access.h"
#include "record_review/record_picture.h"
#include "scan_run/record_database.h"

namespace {

// A value above this, or below its negative, is drawn as a jump of this many twips off the chart
// instead of at its scaled height.
constexpr double kOverRange = 9.9E8;
constexpr long long kChunkRows = 4096;  // rows read at once while plotting

// The field index among review::ShownFields() of "CH1" to "CH20" (exact,
// with case); -1 for any other text.
int ChannelField(const QString& chan) {
    // Returns c + 1 because ShownFields() starts with NUM and Time: CH1 is field 2 and CH20 is
    // field 21.
    for (int c = 1; c <= 20; ++c)
        if (chan == QStringLiteral("CH%1").arg(c)) return c + 1;
    return -1;
}

// Rounded to a whole number, halves away from zero, without decimals.
QString WholeNumberText(double v) {
    const double r = std::round(v);
    // Below 1e15 the value fits a long long exactly and prints without an exponent; a larger or
    // non-finite value falls back to GeneralNumberText.
    if (std::isfinite(r) && std::fabs(r) < 1e15) return QString::number(static_cast<long long>(r));
    return GeneralNumberText(r);
}

// Clamps before the cast, so a number beyond int gives INT_MIN or INT_MAX instead of overflowing.
int SliderBound(double v) { return static_cast<int>(std::clamp(v, double(INT_MIN), double(INT_MAX))); }

// The tail of the message for a record that cannot be opened or numbered for drawing; it is passed
// to RecordFailureText with the path and the error.
const QString kNotDrawn = QStringLiteral("cannot be drawn as a record; it was left unchanged.");

// Sets the object and accessible names, then hands the placement in twips to the global Place.
void Place(QWidget* w, const char* name, const QString& accessible, double l, double t, double wd, double h) {
    w->setObjectName(QLatin1String(name));
    w->setAccessibleName(accessible);
    ::Place(w, l, t, wd, h);
}

}  // namespace

// Moves the pen one step s to the right and returns the segment to draw, if any. A sample after a
// gap (" ") moves the pen to its height without a line, so the trace restarts there. An over-range
// value draws a segment kOverRange twips up or down from the pen, and a gap only moves x. Example:
// pen (0, 100), s = 10, prevText " ", text "5": the pen becomes (10, yv) and nothing is drawn.
std::optional<PlotLine> PlotSample(PlotPen& pen, const QString& prevText, const QString& text, double yv, double s) {
    const QString gap = QStringLiteral(" ");
    const double x = pen.x, y = pen.y;
    if (text != gap && prevText == gap) {
        pen = {x + s, yv};
        return std::nullopt;
    }
    const double v = LeadingNumber(text);
    // The restart test comes first, so a huge value right after a gap is placed at its scaled
    // height and not sent off the chart.
    if (v > kOverRange) {
        // The pen stays far off the chart, so the next ordinary sample draws a line back in from
        // there.
        pen = {x + s, y - kOverRange};
        return PlotLine{x, y, pen.x, pen.y};
    }
    if (v < -kOverRange) {
        pen = {x + s, y + kOverRange};
        return PlotLine{x, y, pen.x, pen.y};
    }
    if (text == gap) {
        pen.x = x + s;
        return std::nullopt;
    }
    pen = {x + s, yv};
    return PlotLine{x, y, pen.x, pen.y};
}

// Lays out every control at its design position in twips and wires up the buttons, the record list
// and the slider; Form_Load fills the lists.
Record_View_Draw::Record_View_Draw() {
    setWindowTitle(QStringLiteral("Record Draw"));
    setFixedSize(Tw(9285), Tw(8985));

    Frame1 = new QGroupBox(QStringLiteral("Setting"), this);
    Place(Frame1, "Frame1", QStringLiteral("Setting"), 240, 120, 7455, 2295);

    Combo_record = new VbCombo(Frame1);
    Place(Combo_record, "Combo_record", QStringLiteral("Record"), 120, 240, 3495, 315);
    Combo_record->setText(QStringLiteral("Please choice a record."));
    Combo_chan = new VbCombo(Frame1);
    Place(Combo_chan, "Combo_chan", QStringLiteral("Channel"), 3840, 240, 3495, 315);
    Combo_chan->setText(QStringLiteral("Please chocice a channel."));
    LabelBox(Combo_record, QStringLiteral("Record"));
    LabelBox(Combo_chan, QStringLiteral("Channel"));

    auto label = [this](const char* name, const QString& text, double l, double t, double w, double h) {
        auto* lb = new QLabel(text, Frame1);
        // A label is spoken by what it shows.
        Place(lb, name, QString(), l, t, w, h);
        return lb;
    };
    Label1 = label("Label1", QStringLiteral("Data Quantity :"), 120, 720, 1215, 255);
    Data_RecordCount = label("Data_RecordCount", QStringLiteral("0"), 1680, 720, 855, 255);
    // The count is spoken as shown; its caption says what it counts.
    Label1->setBuddy(Data_RecordCount);
    Label2 = label("Label2", QStringLiteral("Color Print :"), 3960, 720, 975, 255);

    color_box = new QPushButton(Frame1);
    Place(color_box, "color_box", QStringLiteral("Trace colour"), 5040, 600, 2175, 375);
    color_box->setAutoDefault(false);
    color_box->setFlat(true);
    color_box->setAutoFillBackground(true);
    SetTraceColor(VbRGB(255, 0, 0));

    draw_all = new QRadioButton(QStringLiteral("Drawing with all."), Frame1);
    Place(draw_all, "draw_all", QStringLiteral("Drawing with all."), 120, 1200, 3375, 255);
    draw_all->setChecked(true);
    Label4 = label("Label4", QStringLiteral("Offset :"), 3960, 1200, 735, 255);
    offset_box = new QLineEdit(QStringLiteral("0"), Frame1);
    Place(offset_box, "offset_box", QStringLiteral("Offset"), 5040, 1080, 2175, 405);

    // The twenty blanks leave room for draw_start, which sits over the caption between "from" and
    // "to" (at 1800 twips); draw_stop starts at 2880.
    draw_limit = new QRadioButton(QStringLiteral("Drawing data from") + QString(20, QLatin1Char(' ')) +
                                      QStringLiteral("to"),
                                  Frame1);
    Place(draw_limit, "draw_limit", QStringLiteral("Drawing data from a range"), 120, 1680, 3495, 375);
    draw_start = new QLineEdit(Frame1);
    Place(draw_start, "draw_start", QStringLiteral("Drawing data from"), 1800, 1680, 735, 375);
    draw_stop = new QLineEdit(Frame1);
    Place(draw_stop, "draw_stop", QStringLiteral("Drawing data to"), 2880, 1680, 735, 375);
    // Raised so that the boxes lie above the radio button they overlap and take the clicks.
    draw_start->raise();
    draw_stop->raise();
    // The filter lets only digits be typed into the range boxes; see eventFilter.
    draw_start->installEventFilter(this);
    draw_stop->installEventFilter(this);

    Label3 = label("Label3", QStringLiteral("Division :"), 3960, 1800, 735, 255);
    // Our font is wider than the one the captions were laid out for.
    FitCaption(Label1, Tw(1680 - 120 - 45));
    for (QLabel* l : {Label2, Label3, Label4}) FitCaption(l, Tw(5040 - 3960 - 45));
    // "Drawing data from" has to end before the start box covering the blanks.
    {
        QFont f = draw_limit->font();
        const int indicator = draw_limit->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                              draw_limit->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing);
        // Shrinks the font half a point at a time, not below 6 points, until the indicator and
        // "Drawing data from" fit within 2 pixels less than the 1680 twips before the start box.
        while (QFontMetrics(f).horizontalAdvance(QStringLiteral("Drawing data from")) + indicator > Tw(1800 - 120) - 2 &&
               f.pointSizeF() > 6)
            f.setPointSizeF(f.pointSizeF() - 0.5);
        draw_limit->setFont(f);
    }
    division_box = new QLineEdit(QStringLiteral("1"), Frame1);
    Place(division_box, "division_box", QStringLiteral("Division"), 5040, 1680, 2175, 405);

    auto button = [this](const char* name, const QString& caption, double l, double t, double w, double h) {
        auto* b = new QPushButton(caption, this);
        Place(b, name, caption, l, t, w, h);
        b->setAutoDefault(false);
        return b;
    };
    Command1 = button("Command1", QStringLiteral("Draw"), 7800, 240, 1335, 495);
    Command2 = button("Command2", QStringLiteral("Clean"), 7800, 960, 1335, 495);
    Command3 = button("Command3", QStringLiteral("Exit"), 7800, 1920, 1335, 495);

    draw_pic = new RecordPicture(this);
    Place(draw_pic, "draw_pic", QStringLiteral("Record chart"), 240, 2640, 8775, 5010);

    Slider1 = new QSlider(Qt::Horizontal, this);
    Place(Slider1, "Slider1", QStringLiteral("Sample"), 120, 7800, 9015, 255);
    Slider1->setEnabled(false);
    Text1 = new QLineEdit(QStringLiteral("1"), this);
    Place(Text1, "Text1", QStringLiteral("Sample number"), 360, 8160, 375, 285);
    {
        // The box was sized for three digits; a sample number can have ten.
        QStyleOptionFrame opt;
        opt.initFrom(Text1);
        const int frame = Text1->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, Text1);
        // Room for the widest int text (ten digits), both frame widths and a small margin.
        const int need = QFontMetrics(Text1->font()).horizontalAdvance(QString::number(INT_MAX)) + 2 * frame + 8;
        if (Text1->width() < need) Text1->resize(need, Text1->height());
    }
    {
        QPalette p = Text1->palette();
        p.setColor(QPalette::Base, VbToQColor(VbButtonFace));
        Text1->setPalette(p);
    }
    show_value = new QLineEdit(this);
    Place(show_value, "show_value", QStringLiteral("Stored value"), 240, 8520, 8775, 375);

    // Tab order of the design.
    const QList<QWidget*> order = {Command1,  Command2,   Command3,     Combo_record, draw_all,
                                   draw_limit, draw_start, draw_stop,   color_box,    division_box,
                                   Combo_chan, offset_box, Text1,       show_value,   Slider1};
    // Each widget is chained to the next one in the list, pair by pair.
    for (int i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);

    connect(Combo_record, &VbCombo::Click, this, &Record_View_Draw::Combo_record_Click);
    connect(color_box, &QPushButton::clicked, this, &Record_View_Draw::color_box_Click);
    connect(Command1, &QPushButton::clicked, this, &Record_View_Draw::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Record_View_Draw::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Record_View_Draw::Command3_Click);
    connect(Slider1, &QSlider::valueChanged, this, &Record_View_Draw::ShowSliderSample);
    connect(Slider1, &QSlider::sliderReleased, this, &Record_View_Draw::ForwardSliderEvent);
}

// Releases the recordset and the database if a plot or a lookup left them open.
Record_View_Draw::~Record_View_Draw() { CloseRecord(); }

void Record_View_Draw::Form_Load() {
    SetTraceColor(VbRGB(255, 0, 0));
    for (const QString& e : review::ListRecordFiles()) Combo_record->AddItem(e);
    for (int c = 1; c <= 20; ++c) Combo_chan->AddItem(QStringLiteral("CH%1").arg(c));
    Slider1->setMinimum(1);
    // Until a record is plotted the slider spans 1 to 11; it stays disabled until a plot ends.
    Slider1->setMaximum(11);
}

void Record_View_Draw::SetTraceColor(std::uint32_t vbColor) {
    // Only the low 24 bits are kept: red, green and blue, with red in the lowest byte.
    m_traceColor = vbColor & 0xFFFFFF;
    const QColor c = VbToQColor(m_traceColor);
    color_box->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 1px solid palette(mid); }")
                                 .arg(c.name()));
    // The box has no caption, so its colour is also given as text for screen readers.
    color_box->setAccessibleDescription(VbColorText(m_traceColor));
}

void Record_View_Draw::CloseRecord() {
    // The recordset is released before the database it was opened from.
    RecRs.reset();
    review::CloseQuietly(RecDb);
}

std::optional<QString> Record_View_Draw::RecordPathOfCombo() {
    const QString name = Combo_record->Text();
    const std::optional<QString> path = review::RecordPathOf(name);
    // Any combo text that RecordPathOf refuses, such as the initial prompt, is reported and yields
    // nothing.
    if (!path) MsgBox(QStringLiteral("\"%1\" is not a record file of the db folder.").arg(name));
    return path;
}

bool Record_View_Draw::OpenRecordTable(const QString& path) {
    // A record still open from before is closed first, so at most one is open at a time.
    CloseRecord();
    try {
        RecDb = review::OpenRecord(path);
        // If either step fails, whatever was opened is closed again and one message is shown.
        RecRs = RecDb->openRecordset("data");
        return true;
    } catch (const recorddb::Error& e) {
        CloseRecord();
        MsgBox(RecordFailureText(path, e, kNotDrawn));
        return false;
    }
}

void Record_View_Draw::Combo_record_Click() {
    if (m_plotting) {
        // The running plot keeps its record, and the list keeps showing it.
        Combo_record->setText(m_plotRecordText);
        return;
    }
    const std::optional<QString> path = RecordPathOfCombo();
    if (!path || !OpenRecordTable(*path)) return;
    long long n = 0;
    try {
        // The rows the plot will find: those the renumbering keeps.
        n = review::RowsAfterNumbering(*RecDb, *path);
    } catch (const recorddb::Error& e) {
        CloseRecord();
        MsgBox(RecordFailureText(*path, e, kNotDrawn));
        return;
    }
    // An empty record is closed again, since nothing can be drawn from it.
    if (n == 0) {
        Data_RecordCount->setText(QStringLiteral("0"));
        MsgBox(QStringLiteral("The Record is NULL."));
        CloseRecord();
        return;
    }
    Data_RecordCount->setText(QString::number(n));
    // Up to 25000 rows may be drawn whole. A larger record forces a range, which Command1_Click
    // limits to a span of under 25001.
    if (n <= 25000) {
        draw_all->setEnabled(true);
        draw_all->setChecked(true);
    } else {
        draw_all->setEnabled(false);
        draw_limit->setChecked(true);
    }
}

void Record_View_Draw::color_box_Click() {
    // Cancel keeps the colour the trace had.
    if (const std::optional<std::uint32_t> c = ColorDialog(m_traceColor, this)) SetTraceColor(*c);
}

bool Record_View_Draw::eventFilter(QObject* watched, QEvent* e) {
    if ((watched == draw_start || watched == draw_stop) && e->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(e)->text();
        // Typed characters: digits and Backspace only. Control chords
        // (copy, paste, cursor keys) are not typed characters.
        if (!text.isEmpty() && text.at(0).isPrint() && !(text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9')))
            return true;
    }
    return VbForm::eventFilter(watched, e);
}

// Clears only the picture; the record, the slider and the value box stay as they were.
void Record_View_Draw::Command2_Click() { draw_pic->Cls(); }

void Record_View_Draw::Command3_Click() {
    if (m_plotting) {
        // The plot ends at its next sample and the window unloads then.
        m_unloadAfterPlot = true;
        return;
    }
    CloseRecord();
    // The record is closed before forms::unload drops this window.
    forms::unload<Record_View_Draw>();
}

void Record_View_Draw::closeEvent(QCloseEvent* e) {
    if (m_plotting) {
        // The close is refused while a plot runs; the plot loop unloads the window once it sees
        // m_unloadAfterPlot.
        e->ignore();
        m_unloadAfterPlot = true;
        return;
    }
    CloseRecord();
    VbForm::closeEvent(e);
}

void Record_View_Draw::Command1_Click() {
    if (m_plotting) return;  // one plot at a time, through the record it holds

    // A division or an offset that would put the trace at no number becomes
    // 1 or 0, as a division of 0 or less does.
    const ChannelScale scale = ReadChannelScale(division_box->text(), offset_box->text(), draw_pic->HeightTwips() / 10);
    division_box->setText(GeneralNumberText(scale.division));
    offset_box->setText(GeneralNumberText(scale.offset));

    // A loose check: any channel text containing "CH" and any record text containing "Rec" pass
    // here. RecordPathOfCombo and ChannelField decide the rest.
    if (!Combo_chan->Text().contains(QStringLiteral("CH")) || !Combo_record->Text().contains(QStringLiteral("Rec"))) {
        MsgBox(QStringLiteral("Please select a Record or Channel"));
        return;
    }

    // The range is fixed up before it is checked: a start below 1 becomes 1, and a stop beyond the
    // counted rows becomes that count. Example: start 0, stop 30000 with 20000 rows gives 1 to
    // 20000, which is accepted.
    if (draw_limit->isChecked()) {
        if (LeadingNumber(draw_start->text()) < 1) draw_start->setText(QStringLiteral("1"));
        if (LeadingNumber(Data_RecordCount->text()) < LeadingNumber(draw_stop->text()))
            draw_stop->setText(Data_RecordCount->text());
        const double a = LeadingNumber(draw_start->text());
        const double b = LeadingNumber(draw_stop->text());
        // The start must be below the stop and the span under 25001: 1 to 25001 passes and 1 to
        // 25002 does not. A range of one sample is refused, so a single sample is drawn only
        // through Drawing with all.
        if (!(a < b && b - a < 25001)) {
            if (b - a >= 25001)
                MsgBox(QStringLiteral(" The range should be set from 1 to 25000."));
            else
                MsgBox(QStringLiteral("Please setting a correct range."));
            return;
        }
    }
    // Both boxes are rewritten as whole numbers even when drawing all, in which case
    // DrawRecordChannel does not use them.
    draw_start->setText(WholeNumberText(LeadingNumber(draw_start->text())));
    draw_stop->setText(WholeNumberText(LeadingNumber(draw_stop->text())));

    const std::optional<QString> path = RecordPathOfCombo();
    if (!path || !OpenRecordTable(*path)) return;
    // The path and the channel are kept for the slider, which reads them after the plot even if
    // the combos change.
    RecPath = *path;
    DrawChan = Combo_chan->Text();
    m_plotRecordText = Combo_record->Text();
    const bool read = DrawRecordChannel();
    // A close asked for during the plot is carried out only now, after the loop has let go of the
    // record.
    if (m_unloadAfterPlot) {
        CloseRecord();
        forms::unload<Record_View_Draw>();
        return;
    }
    // A record the plot could not read has been told once; the cursor would
    // only fail on it again.
    if (read)
        ShowSliderSample();
    else
        ShowSliderText(QString());
}

bool Record_View_Draw::DrawRecordChannel() {
    // Set first, so the events pumped during the plot cannot start a plot or change the record
    // this loop relies on.
    m_plotting = true;
    Slider1->setEnabled(false);
    const double W = draw_pic->WidthTwips();
    const double H = draw_pic->HeightTwips();
    // The vertical scale comes from the division box alone; the offset is read afresh at each
    // sample.
    const double k = ReadChannelScale(division_box->text(), QString(), H / 10).yScale;
    const QString path = RecPath;
    bool read = true;
    std::optional<long long> count;
    try {
        // The pass lines the NUMs up with rows for the lookups below, and its row count bounds the
        // plotted range.
        count = review::NumberRecord(*RecDb, path);
    } catch (const recorddb::Error& e) {
        // Nothing is plotted from a record whose numbering could not be made.
        read = false;
        MsgBox(RecordFailureText(path, e, kNotDrawn));
    }
    // What is shown, checked and slid over is the record as the pass left it.
    if (count) Data_RecordCount->setText(QString::number(*count));
    bool plot = count && *count > 0;
    // count is empty after a failure, so this message only appears for a record the pass left with
    // no rows.
    if (count == 0) MsgBox(QStringLiteral("The Record is NULL."));
    if (plot && draw_limit->isChecked()) {
        StartNum = LeadingNumber(draw_start->text());
        StopNum = LeadingNumber(draw_stop->text());
        // The pass may have dropped rows since the range was checked, so the stop is cut down to
        // the new count.
        if (StopNum > static_cast<double>(*count)) {
            StopNum = static_cast<double>(*count);
            draw_stop->setText(QString::number(*count));
        }
        if (StartNum > StopNum) {
            MsgBox(QStringLiteral("Please setting a correct range."));
            plot = false;
        }
    } else if (plot) {
        StartNum = 1;
        StopNum = static_cast<double>(*count);
    }
    try {
        if (plot) {
            Slider1->setMaximum(SliderBound(StopNum));
            Slider1->setMinimum(SliderBound(StartNum));

            // One sample has no step: it is one point at the left edge.
            const bool single = StopNum == StartNum;
            // Example: samples 1 to 101 across an 8775-twip picture give s = 87.75 twips per
            // sample.
            const double s = single ? 0 : W / (StopNum - StartNum);
            const double m = H / 2;
            // The pen starts one step left of the edge at mid height, so the first sample lands at
            // x = 0 with a segment coming in from off the left edge.
            PlotPen pen{-s, m};
            // An offset typed during the plot counts from the next sample; one
            // that would put the trace at no number leaves the last one in force.
            double offset = 0;
            const QString gap = QStringLiteral(" ");
            // prev starts empty, not as a gap, so the first sample draws a segment instead of
            // restarting the trace.
            QString prev, cur;
            std::vector<std::optional<review::RecordRow>> rows;
            long long rowsFirst = 0;
            for (CurNum = StartNum; CurNum <= StopNum; CurNum += 1) {
                const auto n = static_cast<long long>(CurNum);
                // A new chunk is fetched when n leaves the rows held; it starts at n and ends
                // kChunkRows - 1 later or at StopNum, whichever comes first.
                if (rows.empty() || n < rowsFirst || n >= rowsFirst + static_cast<long long>(rows.size())) {
                    rowsFirst = n;
                    rows = review::RowsByNum(*RecDb, path, n,
                                             std::min(n + kChunkRows - 1, static_cast<long long>(StopNum)));
                }
                // Read from the combo at every sample, not from DrawChan, so a channel picked
                // during the plot takes effect at once.
                const int field = ChannelField(Combo_chan->Text());
                const auto& row = rows[std::size_t(n - rowsFirst)];
                // A missing row or an unknown channel leaves cur unchanged, so the trace carries
                // on at the previous value.
                if (field >= 0 && row) {
                    // A field without any value is a gap, like one without a reading.
                    const auto& v = (*row)[std::size_t(field)];
                    cur = v ? QString::fromStdString(*v) : gap;
                }
                if (const std::optional<double> o = UsableOffset(offset_box->text(), k)) offset = *o;
                // Example: with H = 5010 twips, m = 2505; a value of 3 with offset 1 and k = 501
                // gives yv = 2505 - 2 * 501 = 1503, above the centre line.
                const double yv = m - (LeadingNumber(cur) - offset) * k;
                if (single) {
                    // A lone sample becomes a point at the left edge unless it is a gap.
                    if (cur != gap) draw_pic->Point(0, yv, m_traceColor);
                } else if (const std::optional<PlotLine> line = PlotSample(pen, prev, cur, yv, s)) {
                    draw_pic->Line(line->x1, line->y1, line->x2, line->y2, m_traceColor);
                }
                prev = cur;
                // Events are pumped after every sample, so the window repaints and Exit or a close
                // can set m_unloadAfterPlot.
                QCoreApplication::processEvents();
                if (m_unloadAfterPlot) break;
            }
        }
    } catch (const recorddb::Error& e) {
        // A read failure ends the plot where it stands; what has been drawn stays on the picture.
        read = false;
        MsgBox(RecordFailureText(path, e, QStringLiteral("could not be read to the end of the plot.")));
    }
    // The slider is enabled after any plot attempt, whether or not it failed.
    Slider1->setEnabled(true);
    m_plotting = false;
    return read;
}

void Record_View_Draw::ShowSliderSample() {
    // Nothing is read while a plot's own loop holds the record, or before any record has been
    // chosen for drawing.
    if (m_plotting || RecPath.isEmpty()) return;
    QString value;
    // Each position opens the record afresh and closes it at the end, so no record stays open
    // between slider moves.
    CloseRecord();
    try {
        RecDb = review::OpenRecord(RecPath);
        RecRs = RecDb->openRecordset("data");
        const int field = ChannelField(DrawChan);
        const long long n = Slider1->value();
        if (field >= 0) {
            // A one-row lookup by NUM; a missing row or a Null field leaves the value box empty.
            const auto rows = review::RowsByNum(*RecDb, RecPath, n, n);
            if (rows[0] && (*rows[0])[std::size_t(field)]) value = QString::fromStdString(*(*rows[0])[std::size_t(field)]);
        }
        // A successful read forgets the last failure, so the next failure is shown even if it
        // repeats the earlier one.
        m_lastCursorFailure.clear();
    } catch (const recorddb::Error& e) {
        // Once per failure, not at every step of a drag.
        const QString why = RecordFailureText(RecPath, e, QStringLiteral("cannot be read."));
        if (why != m_lastCursorFailure) {
            m_lastCursorFailure = why;
            MsgBox(why);
        }
    }
    CloseRecord();
    ShowSliderText(value);
}

void Record_View_Draw::ShowSliderText(const QString& value) {
    // Text1 shows the slider position, whether or not a row with that NUM exists.
    CurNum = Slider1->value();
    Text1->setText(GeneralNumberText(CurNum));
    show_value->setText(value);
}

void Record_View_Draw::ForwardSliderEvent() { ShowSliderSample(); }
