// The chart printout: one landscape page with the chart's image at its own
// size in the top left corner, and a message instead of a printout when
// there is no printer, the queue refuses jobs, the print system cannot be
// asked or the job fails.
#include <QDir>
#include <QPaintEngine>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QToolButton>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>

#include "app/form1.h"
#include "common/vbcolor.h"
#include "live_display/chart_picture.h"
#include "live_display/chart_printout.h"
#include "support/program_fixture.h"

namespace {

constexpr std::uint32_t kBlue = VbRGB(0, 0, 255);

class ChartPrintout : public ProgramTest {
protected:
    // Every job becomes the next PDF file in the test's folder.
    void PrintToPdf() {
        SetChartPrinterFactory([this] {
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            pdfs << dir.filePath(QStringLiteral("job%1.pdf").arg(pdfs.size() + 1));
            printer->setOutputFileName(pdfs.last());
            return printer;
        });
    }
    // The pages of a PDF file as 96-dpi pictures (pdftoppm), or none when it failed.
    QList<QImage> Pages(const QString& pdf) {
        const QString prefix = pdf + QStringLiteral("-page");
        if (QProcess::execute(QStringLiteral("pdftoppm"), {"-r", "96", "-png", pdf, prefix}) != 0) return {};
        QList<QImage> pages;
        const QFileInfo info(prefix);
        for (const QString& name : QDir(info.path()).entryList({info.fileName() + "-*.png"}, QDir::Files, QDir::Name))
            pages << QImage(info.path() + "/" + name);
        return pages;
    }
    // The smallest rectangle holding every pixel that is not near white.
    static QRect Inked(const QImage& img) {
        QRect box;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                if (c.red() < 200 || c.green() < 200 || c.blue() < 200) box |= QRect(x, y, 1, 1);
            }
        return box;
    }
    QStringList pdfs;
};

TEST_F(ChartPrintout, PrintsTheChartOnOneLandscapePageAtItsOwnSizeTopLeft) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    Form1& f = F();
    f.show();  // the chart takes its size when shown, as in the program
    // A broad blue band: 9 one-pixel traces from x 3000 to 6000 twips, around y 2000.
    std::vector<ChartSegment> band;
    for (int k = 0; k < 9; ++k) band.push_back({3000, 1940.0f + k * 15, 6000, 1940.0f + k * 15});
    f.draw_pic->Lines(band, kBlue);
    SetChartPrintQueue([] { return PrintQueueAnswer::Accepting; });
    PrintToPdf();
    f.Command5->click();
    f.Command5->click();  // twice: two documents
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    ASSERT_EQ(pdfs.size(), 2);
    for (const QString& pdf : pdfs) {
        SCOPED_TRACE(pdf.toStdString());
        const QList<QImage> pages = Pages(pdf);
        ASSERT_EQ(pages.size(), 1);
        const QImage& page = pages[0];
        EXPECT_GT(page.width(), page.height());  // landscape
        const QRect chart = Inked(page);
        // At its own size (930 x 504 screen pixels), in the corner of the printable area.
        EXPECT_NEAR(chart.width(), f.draw_pic->image().width(), 2);
        EXPECT_NEAR(chart.height(), f.draw_pic->image().height(), 2);
        EXPECT_LT(chart.left(), 96);
        EXPECT_LT(chart.top(), 96);
        // The band where the chart has it, and plain grid ground beside it.
        const QColor band = page.pixelColor(chart.left() + 300, chart.top() + 133);
        EXPECT_GT(band.blue(), 200);
        EXPECT_LT(band.red(), 80);
        const QColor ground = page.pixelColor(chart.left() + 300, chart.top() + 160);
        EXPECT_GT(ground.red(), 200);
        EXPECT_GT(ground.blue(), 200);
    }
    // Printing leaves the chart as it was.
    EXPECT_EQ(f.draw_pic->image().pixel(300, 133), qRgb(0, 0, 255));
}

TEST_F(ChartPrintout, WhatThePrintSystemSaysDecidesWhetherAJobIsMadeAndIsTold) {
    const QString noPrinter = QStringLiteral("There is no default printer, so the chart was not printed.");
    const QString refused = QStringLiteral("The printer did not accept the chart, so it was not printed.");
    const QString noAnswer =
        QStringLiteral("The print system could not be asked for the default printer, so the chart was not printed.");
    const QString unwritable = dir.filePath(QStringLiteral("no-such-folder/job.pdf"));
    struct Case {
        const char* what;
        PrintQueueAnswer queue;
        bool printerMissing;
        bool jobFails;
        QString message;  // empty: printed
        bool printerAsked;
    };
    const std::vector<Case> cases = {
        {"accepting queue", PrintQueueAnswer::Accepting, false, false, {}, true},
        {"queue refusing jobs", PrintQueueAnswer::Refusing, false, false, refused, false},
        {"no default queue", PrintQueueAnswer::NoDefault, false, false, noPrinter, false},
        {"print system not answering", PrintQueueAnswer::NoAnswer, false, false, noAnswer, false},
        {"no print system, no printer", PrintQueueAnswer::NoPrintSystem, true, false, noPrinter, true},
        {"no print system, a printer", PrintQueueAnswer::NoPrintSystem, false, false, {}, true},
        {"accepting queue, failing job", PrintQueueAnswer::Accepting, false, true, refused, true},
        // The system named its default queue, then failed to give it.
        {"accepting queue, no printer found", PrintQueueAnswer::Accepting, true, false, noAnswer, true},
    };
    Form1& f = F();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        const QString pdf = dir.filePath(QStringLiteral("%1.pdf").arg(c.what));
        int jobs = 0;  // printers asked for
        SetChartPrintQueue([&c] { return c.queue; });
        SetChartPrinterFactory([&]() -> std::unique_ptr<QPrinter> {
            ++jobs;
            if (c.printerMissing) return nullptr;
            auto printer = std::make_unique<QPrinter>();
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(c.jobFails ? unwritable : pdf);
            return printer;
        });
        f.Command5->click();
        EXPECT_EQ(messages.join("|").toStdString(), c.message.toStdString());
        EXPECT_EQ(jobs, c.printerAsked ? 1 : 0);
        EXPECT_EQ(QFileInfo(pdf).size() > 0, c.message.isEmpty());
        EXPECT_TRUE(f.Command5->isEnabled());
    }
    EXPECT_FALSE(QFile::exists(unwritable));
}

// A print system that answers its first `answers` calls and then stops
// answering. Its calls, in order: the question about the default queue, the
// printer, the end of the job. A call it does not answer waits until the
// test lets it go, and then gives the late answer (an accepting queue, a
// printer, a finished job); or, long after any limit a window could be held
// for, it gives up as libcups does after its own waits (no answer, no
// printer, a failed job).
class StallingPrintSystem {
public:
    explicit StallingPrintSystem(int answers) : s_(std::make_shared<State>(answers)) {}
    ChartPrintQueue Queue() const {
        return [s = s_] { return s->Call() ? PrintQueueAnswer::Accepting : PrintQueueAnswer::NoAnswer; };
    }
    ChartPrinterFactory Printers() const {
        return [s = s_]() -> std::unique_ptr<QPrinter> {
            if (!s->Call()) return nullptr;
            return std::make_unique<JobPrinter>([s] { return s->Call(); });
        };
    }
    int Calls() const { return s_->calls; }
    bool Stuck() const { return s_->stuck; }
    void Release() { s_->release.set_value(); }

private:
    static constexpr auto kGivesUpAfter = std::chrono::seconds(20);
    struct State {
        explicit State(int n) : answers(n), released(release.get_future().share()) {}
        // True when answered, at once or late.
        bool Call() {
            if (++calls <= answers) return true;
            stuck = true;
            const bool late = released.wait_for(kGivesUpAfter) == std::future_status::ready;
            stuck = false;
            return late;
        }
        const int answers;
        std::atomic<int> calls{0};
        std::atomic<bool> stuck{false};
        std::promise<void> release;
        std::shared_future<void> released;
    };
    // Paints nothing; the end of its document is a call to the print system.
    class JobEngine : public QPaintEngine {
    public:
        explicit JobEngine(std::function<bool()> end) : end_(std::move(end)) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return end_(); }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        Type type() const override { return User; }

    private:
        std::function<bool()> end_;
    };
    class JobPrinter : public QPrinter {
    public:
        // Not a CUPS queue's printer: the job's end alone answers for it.
        explicit JobPrinter(std::function<bool()> end) : engine_(std::move(end)) { setOutputFormat(PdfFormat); }
        QPaintEngine* paintEngine() const override { return &engine_; }

    private:
        mutable JobEngine engine_;
    };
    std::shared_ptr<State> s_;
};

// A print system that stops answering at any step holds the window only for
// the program's own limit, and is told as not answering; a late answer then
// sends nothing more.
TEST_F(ChartPrintout, APrintSystemThatStopsAnsweringIsToldWithinTheLimit) {
    const struct {
        const char* what;
        int answers;
    } cases[] = {
        {"never answers", 0},
        {"answers the question, then never again", 1},
        {"answers the question and gives the printer, then never again", 2},
    };
    Form1& f = F();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        StallingPrintSystem system(c.answers);
        SetChartPrintQueue(system.Queue());
        SetChartPrinterFactory(system.Printers());
        const std::int64_t pressed = clock.nowMs();
        f.Command5->click();
        const std::int64_t waited = clock.nowMs() - pressed;
        // The window did not wait for the call that was not answered.
        EXPECT_TRUE(system.Stuck());
        EXPECT_EQ(system.Calls(), c.answers + 1);
        system.Release();
        EXPECT_EQ(messages.join("|").toStdString(),
                  "The print system could not be asked for the default printer, so the chart was not printed.");
        EXPECT_GE(waited, kPrintLimitMs);
        EXPECT_LT(waited, kPrintLimitMs + 500);
        EXPECT_TRUE(f.Command5->isEnabled());
        WaitForPrintouts();
        EXPECT_EQ(system.Calls(), c.answers + 1);
    }
    EXPECT_LE(kPrintLimitMs, 10000);  // a few seconds
}

// CUPS's destination list as the program reads it; 0x0502 is what the list
// request ends with on a machine whose scheduler is not running.
TEST(PrintQueueAnswerOf, TheDefaultQueueAndWhetherTheSystemAnswered) {
    struct Case {
        const char* what;
        CupsDestinations list;
        PrintQueueAnswer answer;
    };
    const std::vector<Case> cases = {
        {"default accepting", {2, true, "true", 0x0000}, PrintQueueAnswer::Accepting},
        {"default refusing", {2, true, "false", 0x0000}, PrintQueueAnswer::Refusing},
        {"default refusing, later request trouble", {1, true, "false", 0x0502}, PrintQueueAnswer::Refusing},
        {"default without accepting state", {1, true, nullptr, 0x0000}, PrintQueueAnswer::Accepting},
        {"queues, none default", {3, false, nullptr, 0x0000}, PrintQueueAnswer::NoDefault},
        {"no queues", {0, false, nullptr, 0x0000}, PrintQueueAnswer::NoDefault},
        {"no queues: not found", {0, false, nullptr, 0x0406}, PrintQueueAnswer::NoDefault},
        {"scheduler not running", {0, false, nullptr, 0x0502}, PrintQueueAnswer::NoAnswer},
        {"scheduler failing", {0, false, nullptr, 0x0500}, PrintQueueAnswer::NoAnswer},
        {"not allowed to ask", {0, false, nullptr, 0x0401}, PrintQueueAnswer::NoAnswer},
        {"a default from local settings only", {1, true, nullptr, 0x0502}, PrintQueueAnswer::NoAnswer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(QueueAnswerOf(c.list), c.answer);
    }
}

// What CUPS last answered, taken as its answer to the job just sent.
TEST(PrintJobAnswerOf, TakenRefusedOrNotAnswered) {
    struct Case {
        const char* what;
        int status;
        PrintJobAnswer answer;
    };
    const std::vector<Case> cases = {
        {"ok", 0x0000, PrintJobAnswer::Taken},
        {"ok, attributes ignored", 0x0001, PrintJobAnswer::Taken},
        {"not authorised", 0x0401, PrintJobAnswer::Refused},
        {"forbidden", 0x0403, PrintJobAnswer::Refused},
        {"queue gone", 0x0406, PrintJobAnswer::Refused},
        {"not accepting jobs", 0x0506, PrintJobAnswer::Refused},
        {"no password given", 0x1000, PrintJobAnswer::Refused},
        {"connection lost", 0x0500, PrintJobAnswer::NoAnswer},
        {"scheduler not running", 0x0502, PrintJobAnswer::NoAnswer},
        {"busy", 0x0507, PrintJobAnswer::NoAnswer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(JobAnswerOf(c.status), c.answer);
    }
}

}  // namespace
