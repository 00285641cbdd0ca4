/*
 * Gives each test a fresh program. The virtual clock, window registry, a temporary program folder
 * and the default simulated instruments are set up, and every outward-facing hook (message boxes,
 * notices, colour dialogs, URLs, printing, program end) is redirected into fields the test can
 * read or answer through. TearDown waits for printouts, destroys the windows while the handlers
 * are still in place, then unhooks everything so nothing points at the finished fixture. WhenModal
 * polls the event loop for the next modal window.
 */
#include "support/program_fixture.h"

#include <QApplication>
#include <QDir>
#include <QPrinter>
#include <QTimer>
#include <chrono>
#include <thread>

#include "app/forms.h"
#include "common/color_dialog.h"
#include "common/open_url.h"
#include "live_display/chart_printout.h"
#include "common/program_env.h"
#include "common/tables.h"
#include "common/vbcombo.h"

void ProgramTest::SetUp() {
    // The clock goes in first, so windows made later read the virtual time.
    platform::setClock(&clock);
    forms::RegisterWindows();
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath(QStringLiteral("db"));
    SetProgramFolderForTesting(dir.path());
    // Ending the program throws, which unwinds out of the program's call back into the test.
    SetEndProgramHandler([] { throw ProgramEnded{}; });
    SetMsgBoxHandler([this](const QString& text, MsgButtons b, const QString& title) {
        messages << text;
        messageTitles << title;
        if (b == MsgButtons::Notice) {
            notices << text;
            openNotices << text;
        }
        // When the test has set `answer`, it decides every box; otherwise Yes/No boxes get Yes and
        // all others get OK.
        if (answer) return answer(text, b);
        return b == MsgButtons::YesNo ? MsgResult::Yes : MsgResult::Ok;
    });
    // Each close must match a notice that is still open; closing one twice or closing an unknown
    // text fails the test.
    SetNoticeCloseHandler([this](const QString& text) { EXPECT_TRUE(openNotices.removeOne(text)) << text.toStdString(); });
    SetColorDialogHandler([this](std::uint32_t initial) -> std::optional<std::uint32_t> {
        colorDialogs.push_back(initial);
        if (colorAnswer) return colorAnswer(initial);
        // nullopt stands for a cancelled dialog.
        return std::nullopt;
    });
    SetOpenUrlHandler([this](const QUrl& url) {
        openedUrls << url;
        return true;
    });
    // No test reaches a real print system; the printout's tests bring their own.
    SetChartPrintQueue([] { return PrintQueueAnswer::NoDefault; });
    SetChartPrinterFactory([] { return std::unique_ptr<QPrinter>(); });
    ResetSharedTables();
    // The default pair of instruments is installed: one with a 20-channel card and one with a
    // 10-channel card.
    InstallInstruments({20, 10});
}

void ProgramTest::TearDown() {
    // A printout thread still running could call this test's print system.
    WaitForPrintouts();
    // Windows are destroyed while this test's handlers are still installed; the handlers are
    // removed afterwards.
    forms::destroyAll();
    ResetSharedTables();
    SetMsgBoxHandler(nullptr);
    SetNoticeCloseHandler(nullptr);
    SetColorDialogHandler(nullptr);
    SetChartPrinterFactory(nullptr);
    SetChartPrintQueue(nullptr);
    SetOpenUrlHandler(nullptr);
    SetEndProgramHandler(nullptr);
    SetProgramFolderForTesting(QString());
    platform::setClock(nullptr);
}

std::vector<visa::sim::Instrument*> ProgramTest::InstallInstruments(const std::vector<int>& cards) {
    instruments = visa::sim::install(cards);
    return instruments;
}

Form1& ProgramTest::F() { return forms::main(); }

void ProgramTest::WaitForPrintouts() {
    // 1000 polls of 10 ms each give the 10-second limit.
    for (int i = 0; ChartPrintsUnderway() > 0 && i < 1000; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ChartPrintsUnderway(), 0) << "a printout thread is still running";
}

QString ProgramTest::DbFolder() const { return dir.path() + QStringLiteral("/db"); }

namespace {

// One look for a modal window, and the next one scheduled when there is none.
// Each look owns only f: nothing holds itself, so nothing outlives the test.
void LookForModal(std::function<void(QWidget*)> f, int tries) {
    if (QWidget* w = QApplication::activeModalWidget()) {
        f(w);
        return;
    }
    // 200 timer shots of 5 ms each give roughly a one-second limit before the test fails.
    if (tries >= 200) {
        ADD_FAILURE() << "no modal window opened";
        return;
    }
    QTimer::singleShot(5, [f = std::move(f), tries]() mutable { LookForModal(std::move(f), tries + 1); });
}

}  // namespace

void ProgramTest::WhenModal(std::function<void(QWidget*)> f) {
    // A zero-delay shot runs once events are processed, which for a modal window is inside its own
    // event loop.
    QTimer::singleShot(0, [f = std::move(f)]() mutable { LookForModal(std::move(f), 0); });
}

QStringList Entries(const VbCombo* combo) {
    QStringList list;
    for (int i = 0; i < combo->ListCount(); ++i) list << combo->List(i);
    return list;
}
