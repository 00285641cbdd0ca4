// A recorded run looked at as the operator does: Record View from the main
// window, the page as CSV, then Record Draw and the sample cursor.
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QLineEdit>
#include <QTime>
#include <QToolButton>

#include "app/form1.h"
#include "app/forms.h"
#include "common/dialogs.h"
#include "common/flexgrid.h"
#include "common/vbcombo.h"
#include "record_review/record_view_draw.h"
#include "record_review/record_view_form.h"
#include "support/record_helpers.h"
#include "support/run_helpers.h"

namespace {

class ReviewSession : public RunTest {
protected:
    // The save handler set in the test captures a local by reference; clearing it here means it
    // can never be called after that local is gone.
    void TearDown() override {
        SetSaveFileHandler(nullptr);
        RunTest::TearDown();
    }
};

TEST_F(ReviewSession, ARecordedRunIsListedOpenedExportedAndDrawn) {
    InstallInstruments({10});
    ConnectAll();
    DeviceDatabase[0] = QStringLiteral("Record1");
    SetCount(true, "3");
    SetInterval(true, QTime(0, 0, 1));
    // A three-scan run into Record1, one scan per second; the only message is "End of Job.".
    Start();
    ASSERT_EQ(messages, QStringList{"End of Job."});
    // The three rows logged for the scans are the values the grid, the CSV and the cursor must
    // show.
    const QList<QStringList> log = ScanLog(0);
    ASSERT_EQ(log.size(), 3);

    Form1& f = F();
    f.Command7->click();
    Record_View_Form& view = forms::get<Record_View_Form>();
    ASSERT_EQ(view.List1->count(), 1);
    view.List1->setCurrentRow(0);
    view.Command2->click();
    ASSERT_EQ(view.MSFlexGrid1->Rows(), 5);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 12; ++c) EXPECT_EQ(view.MSFlexGrid1->TextMatrix(r + 2, c), log[r][c]) << r << "," << c;

    const QString csv = dir.filePath("run.csv");
    SetSaveFileHandler([&](const SaveFileDialogSpec&) { return std::optional<QString>(csv); });
    view.Command5->click();
    const QList<QByteArray> lines = FileBytes(csv).split('\n');
    ASSERT_EQ(lines.size(), 5);  // heading, three rows, nothing after the last CR LF
    // The second scan's line begins with its count, time and first channel value, each quoted.
    EXPECT_TRUE(lines[2].startsWith("\"2\",\"" + log[1][1].toUtf8() + "\",\"" + log[1][2].toUtf8() + "\""));
    view.Command4->click();

    QString shown;
    // The handler runs when a modal window opens during the click on Command9 below, and fails the
    // test unless that window is a Record_View_Draw.
    WhenModal([&](QWidget* w) {
        auto* d = qobject_cast<Record_View_Draw*>(w);
        ASSERT_NE(d, nullptr);
        d->Combo_record->setListIndex(d->Combo_record->findText("Record1.mdb"));
        d->Combo_chan->setListIndex(0);
        d->Command1->click();
        // Cursor position 2 must show the second scan's first channel value.
        d->Slider1->setValue(2);
        shown = d->show_value->text();
        d->Command3->click();
    });
    f.Command9->click();
    EXPECT_EQ(shown, log[1][2]);
    // The whole session adds no message beyond the run's own.
    EXPECT_EQ(messages, QStringList{"End of Job."});
}

}  // namespace
