// The run settings window: its load-time values, the enabling rules of the
// options, the count check of "OK", the key filter and its life cycle.
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>

#include "app/forms.h"
#include "scan_run/form4.h"
#include "support/program_fixture.h"
#include "support/record_helpers.h"

namespace {

class Form4Test : public ProgramTest {
protected:
    // The first call in a test loads the window; after close() the next call yields a fresh one
    // with load-time defaults.
    Form4& W() { return forms::get<Form4>(); }
};

// The five values the enabling rules change, compared as one so a failure shows the whole state.
struct Options {
    bool stopTimeOn, stopTimeTicked, stopPickerOn;
    QString countCaption;
    int spinnerMax;
    bool operator==(const Options&) const = default;
};

// Lets gtest print a mismatched Options: the three flags run together as 0/1, then the caption and
// the spinner maximum.
std::ostream& operator<<(std::ostream& os, const Options& o) {
    return os << o.stopTimeOn << o.stopTimeTicked << o.stopPickerOn << " "
              << o.countCaption.toStdString() << " " << o.spinnerMax;
}

// Fields are read in the order Options declares them, so the braced expectations below line up.
Options Read(Form4& w) {
    return {w.stop_time->isEnabled(), w.stop_time->isChecked(),
            w.StopTime->isEnabled(), w.stop_after_n_scan->text(), w.UpDown1->maximum()};
}

TEST_F(Form4Test, LoadsWithNothingTickedAndTheClockTimeInTwentyFourHourForm) {
    // A fixed epoch value plus 15:04:05 and 678 ms; the pickers are expected to hold the clock
    // time with the milliseconds dropped.
    clock.set(1797206400000LL + (15 * 3600 + 4 * 60 + 5) * 1000LL + 678);
    Form4& w = W();
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(clock.nowMs() - 678);
    EXPECT_EQ(w.windowTitle(), "Set Read");
    for (QCheckBox* b : {w.at_time, w.stop_time, w.per_scan_interval, w.stop_after_n_scan})
        EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
    EXPECT_EQ(w.at_time->text(), "At Time");
    EXPECT_EQ(w.stop_time->text(), "Stop Time");
    EXPECT_EQ(w.per_scan_interval->text(), "Per Scan Interval");
    EXPECT_EQ(w.N_SCAN->text(), "1");
    EXPECT_EQ(w.PerSan->time(), QTime(0, 0, 0));
    EXPECT_EQ(w.StartTime->dateTime(), now);
    EXPECT_EQ(w.StopTime->dateTime(), now);
    // Before any tick the stop time is disabled, the count caption is "Scan Count" and the spinner
    // tops out at 2000.
    EXPECT_EQ(Read(w), (Options{false, false, false, "Scan Count", 2000}));
    EXPECT_EQ(w.Command1->text(), "OK");

    // Afternoon hours are shown and set as such.
    EXPECT_EQ(w.StartTime->displayFormat(), "yyyy/MM/dd  HH:mm:ss");
    EXPECT_EQ(w.PerSan->displayFormat(), "HH:mm:ss");
    w.StartTime->setDateTime(QDateTime(QDate(2027, 3, 4), QTime(21, 30, 15)));
    // HH keeps 21 as 21 rather than a twelve-hour form.
    EXPECT_EQ(w.StartTime->text(), "2027/03/04  21:30:15");
    EXPECT_EQ(w.StartTime->minimumDate(), QDate(2010, 7, 1));
    EXPECT_EQ(w.StartTime->maximumDate(), QDate(2050, 7, 9));
    // The two pickers have different date ranges: the stop picker starts later and reaches far
    // further.
    EXPECT_EQ(w.StopTime->minimumDate(), QDate(2010, 7, 9));
    EXPECT_EQ(w.StopTime->maximumDate(), QDate(5000, 12, 31));
}

TEST_F(Form4Test, StopTimeIsOfferedOnlyWithTheIntervalAndWithoutTheCount) {
    Form4& w = W();
    w.per_scan_interval->setChecked(true);
    // Ticking the interval enables the stop-time box and picker, renames the count box and lifts
    // the spinner maximum to 65536.
    EXPECT_EQ(Read(w), (Options{true, false, true, "Stop after N scan", 65536}));

    w.stop_time->setChecked(true);
    w.stop_after_n_scan->setChecked(true);
    // Ticking the count disables the stop time and also unticks it, though it had just been
    // ticked.
    EXPECT_EQ(Read(w), (Options{false, false, false, "Stop after N scan", 65536}));

    w.stop_after_n_scan->setChecked(false);
    // Unticking the count re-enables the stop time but does not restore its tick.
    EXPECT_EQ(Read(w), (Options{true, false, true, "Stop after N scan", 65536}));

    w.stop_time->setChecked(true);
    w.per_scan_interval->setChecked(false);
    // Dropping the interval disables and unticks the stop time again and restores the caption and
    // the 2000 maximum.
    EXPECT_EQ(Read(w), (Options{false, false, false, "Scan Count", 2000}));

    // With the count ticked first, the interval does not offer the stop time.
    w.stop_after_n_scan->setChecked(true);
    w.per_scan_interval->setChecked(true);
    // The maximum stays 2000 here although the interval is on: the result depends on the order of
    // the ticks.
    EXPECT_EQ(Read(w), (Options{false, false, false, "Stop after N scan", 2000}));
}

TEST_F(Form4Test, OkKeepsTheCountWithinOneTo2000WithoutTheInterval) {
    const struct {
        bool interval;
        QString typed, kept;
        int messages;
    } cases[] = {
        {false, "0", "1", 1},       {false, "2500", "2000", 1}, {false, "", "1", 1},
        {false, "abc", "1", 1},     {false, "2000", "2000", 0}, {false, "1", "1", 0},
        {false, "-3", "1", 1},      {true, "5000", "5000", 0},  {true, "0", "0", 0},
    };
    // Without the interval, OK clamps the text into 1 to 2000 with one message; empty, letters and
    // negatives become 1. With it, even 0 and 5000 pass unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + (c.interval ? " with interval" : ""));
        messages.clear();
        Form4& w = W();
        w.per_scan_interval->setChecked(c.interval);
        w.N_SCAN->setText(c.typed);  // as pasted: no key filter
        // Shown first, so the not-visible check after OK proves OK hides the window.
        w.show();
        w.Command1->click();
        EXPECT_EQ(w.N_SCAN->text(), c.kept);
        EXPECT_EQ(messages.size(), c.messages);
        for (const QString& m : messages) EXPECT_EQ(m, "Scan count range is 1 to 2000");
        // OK hides but keeps the window loaded, so each iteration's W() returns the same window
        // and its settings carry over.
        EXPECT_TRUE(forms::isLoaded<Form4>());
        EXPECT_FALSE(w.isVisible());
    }
}

TEST_F(Form4Test, CountBoxTakesOnlyDigitsAndBackspace) {
    Form4& w = W();
    w.N_SCAN->setFocus();
    // Moves the cursor to the end without selecting, so keys append to the load-time "1".
    w.N_SCAN->end(false);
    // Of "a-5.x 0" only 5 and 0 get through, giving "150".
    QTest::keyClicks(w.N_SCAN, "a-5.x 0");
    EXPECT_EQ(w.N_SCAN->text(), "150");
    QTest::keyClick(w.N_SCAN, Qt::Key_Backspace);
    EXPECT_EQ(w.N_SCAN->text(), "15");
    QTest::keyClick(w.N_SCAN, Qt::Key_Return);
    EXPECT_EQ(w.N_SCAN->text(), "15");
}

TEST_F(Form4Test, CountBoxRefusesAPasteThatIsNotDigitsOnly) {
    Form4& w = W();
    w.N_SCAN->setText(QStringLiteral("1"));
    // Each paste is refused whole unless every character is a digit, even " 7" with one leading
    // space; "25" is then appended to give "125".
    for (const char* text : {"2.5", "-5", "1e999", " 7"}) {
        QGuiApplication::clipboard()->setText(QString::fromLatin1(text));
        w.N_SCAN->end(false);
        w.N_SCAN->paste();
        EXPECT_EQ(w.N_SCAN->text(), "1") << text;
    }
    QGuiApplication::clipboard()->setText(QStringLiteral("25"));
    w.N_SCAN->end(false);
    w.N_SCAN->paste();
    EXPECT_EQ(w.N_SCAN->text(), "125");
}

TEST_F(Form4Test, SpinnerWritesTheCountAndStepsOnFromATypedOne) {
    Form4& w = W();
    w.UpDown1->stepUp();
    EXPECT_EQ(w.N_SCAN->text(), "2");
    w.N_SCAN->setText("50");
    // The spinner steps from the typed 50, not from its last own value.
    w.UpDown1->stepUp();
    EXPECT_EQ(w.N_SCAN->text(), "51");

    // A smaller maximum does not rewrite the count behind the operator's back;
    // "OK" corrects it and says so.
    w.per_scan_interval->setChecked(true);
    // With the interval on, the spinner may reach 3000.
    w.UpDown1->setValue(3000);
    EXPECT_EQ(w.N_SCAN->text(), "3000");
    w.per_scan_interval->setChecked(false);
    // Lowering the maximum to 2000 leaves the text at 3000; only OK clamps it, with one message.
    EXPECT_EQ(w.N_SCAN->text(), "3000");
    w.Command1->click();
    EXPECT_EQ(w.N_SCAN->text(), "2000");
    EXPECT_EQ(messages, QStringList{"Scan count range is 1 to 2000"});
}

TEST_F(Form4Test, OkKeepsTheValuesForLaterRunsAndTheCloseBoxDropsThem) {
    // The callback acts on the modal window while showModal waits, ticking, typing and pressing
    // OK.
    WhenModal([](QWidget* m) {
        auto* w = qobject_cast<Form4*>(m);
        ASSERT_TRUE(w);
        w->at_time->setChecked(true);
        w->N_SCAN->setText("25");
        w->PerSan->setTime(QTime(0, 0, 10));
        w->Command1->click();
    });
    // Returns once the callback's OK hides the window, which stays loaded with the values entered.
    forms::showModal<Form4>();
    ASSERT_TRUE(forms::isLoaded<Form4>());
    Form4& w = W();
    EXPECT_TRUE(w.at_time->isChecked());
    EXPECT_EQ(w.N_SCAN->text(), "25");
    EXPECT_EQ(w.PerSan->time(), QTime(0, 0, 10));

    // close(), unlike OK, unloads the window, so the next W() starts from the defaults.
    w.close();
    EXPECT_FALSE(forms::isLoaded<Form4>());
    Form4& again = W();
    EXPECT_FALSE(again.at_time->isChecked());
    EXPECT_EQ(again.N_SCAN->text(), "1");
    EXPECT_EQ(again.PerSan->time(), QTime(0, 0, 0));
}

}  // namespace

namespace {

// Escape must not unload the window: unloading resets count, interval and
// times for the next run.
TEST_F(Form4Test, EscapeKeepsTheWindowAndItsSettings) {
    Form4& w = W();
    w.stop_after_n_scan->click();
    w.N_SCAN->setText(QStringLiteral("25"));
    w.per_scan_interval->click();
    w.PerSan->setTime(QTime(0, 0, 7));
    // Shown modeless so the test keeps running while the window is on screen; waiting for exposure
    // lets the key events reach it.
    forms::showModeless<Form4>();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    // Escape goes to the window and to the count box, since either may hold the focus.
    for (QWidget* target : {static_cast<QWidget*>(&w), static_cast<QWidget*>(w.N_SCAN)}) {
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Escape);
    }

    // The window must still be loaded and shown, with the count, its tick and the interval all
    // unchanged.
    ASSERT_TRUE(forms::isLoaded<Form4>());
    EXPECT_TRUE(W().isVisible());
    EXPECT_EQ(W().N_SCAN->text(), "25");
    EXPECT_TRUE(W().stop_after_n_scan->isChecked());
    EXPECT_EQ(W().PerSan->time(), QTime(0, 0, 7));
}

}  // namespace
