#include "live_display/chart_printout.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <qpa/qplatformprintplugin.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include "common/msgbox.h"
#include "common/twips.h"
#include "platform/clock/clock.h"

namespace {

ChartPrinterFactory& factory() {
    static ChartPrinterFactory f;
    return f;
}

ChartPrintQueue& queue() {
    static ChartPrintQueue q;
    return q;
}

std::atomic<int> g_underway{0};

const QString kNoPrinter = QStringLiteral("There is no default printer, so the chart was not printed.");
const QString kRefused = QStringLiteral("The printer did not accept the chart, so it was not printed.");
const QString kNoAnswer =
    QStringLiteral("The print system could not be asked for the default printer, so the chart was not printed.");

enum class PrintOutcome { Printed, NoPrinter, Refused, NoAnswer };

std::unique_ptr<QPrinter> DefaultPrinter() {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) return nullptr;
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    // Qt asks the print system for the queue again, and keeps a printer
    // without one when that fails: its job would go nowhere, without a word.
    if (printer->printerName().isEmpty()) return nullptr;
    return printer;
}

// Everything said to the print system, on the printout's own thread. Once
// the window has given up waiting (`givenUp`), the operator has been told
// that nothing was printed, so nothing more is sent.
PrintOutcome Converse(const QImage& image, const ChartPrintQueue& ask, const ChartPrinterFactory& make,
                      const std::atomic<bool>& givenUp) {
    AskCupsNoPasswords();
    const PrintQueueAnswer answer = ask();
    switch (answer) {
    case PrintQueueAnswer::Refusing: return PrintOutcome::Refused;
    case PrintQueueAnswer::NoDefault: return PrintOutcome::NoPrinter;
    case PrintQueueAnswer::NoAnswer: return PrintOutcome::NoAnswer;
    case PrintQueueAnswer::Accepting:
    case PrintQueueAnswer::NoPrintSystem: break;
    }
    if (givenUp) return PrintOutcome::NoAnswer;
    std::unique_ptr<QPrinter> printer = make();
    // The print system has just named its default queue: not finding it now
    // is the system failing to answer, not a missing printer.
    if (!printer) return answer == PrintQueueAnswer::Accepting ? PrintOutcome::NoAnswer : PrintOutcome::NoPrinter;
    if (givenUp) return PrintOutcome::NoAnswer;
    printer->setPageOrientation(QPageLayout::Landscape);
    QPainter p;
    bool ok = p.begin(printer.get());
    if (ok) {
        // The image's own size: its pixels are screen pixels of 15 twips.
        const double sx = printer->logicalDpiX() * TwipsPerPixel / 1440.0;
        const double sy = printer->logicalDpiY() * TwipsPerPixel / 1440.0;
        p.drawImage(QRectF(0, 0, image.width() * sx, image.height() * sy), image);
        ok = p.end();
    }
    ok = ok && printer->printerState() != QPrinter::Error;
    // Qt drops what CUPS said to a job for its queue, also when it turned the
    // job down or could not be reached; the library keeps it for this thread.
    if (printer->outputFormat() == QPrinter::NativeFormat) {
        switch (LastCupsJobAnswer()) {
        case PrintJobAnswer::Taken: break;
        case PrintJobAnswer::Refused: return PrintOutcome::Refused;
        case PrintJobAnswer::NoAnswer: return PrintOutcome::NoAnswer;
        }
    }
    return ok ? PrintOutcome::Printed : PrintOutcome::Refused;
}

// Runs `work` on a thread of its own and waits for its outcome until
// `limitMs` have passed on the program's clock; nullopt then. The thread,
// which may never return, is left to end on its own: it holds nothing of
// the window's, touches no window, and the program's exit does not wait
// for it.
std::optional<PrintOutcome> WithinLimit(std::function<PrintOutcome(const std::atomic<bool>& givenUp)> work,
                                        std::int64_t limitMs) {
    struct Shared {
        std::promise<PrintOutcome> outcome;
        std::atomic<bool> givenUp{false};
    };
    auto shared = std::make_shared<Shared>();
    std::future<PrintOutcome> got = shared->outcome.get_future();
    ++g_underway;
    std::thread([work = std::move(work), shared]() mutable {
        {
            const auto w = std::move(work);
            shared->outcome.set_value(w(shared->givenUp));
        }
        --g_underway;
    }).detach();
    // The outcome is looked for in real time, so that one given at once is
    // taken at once whatever the clock; the limit counts on the program's
    // clock, which tests run in no time.
    constexpr auto kLook = std::chrono::milliseconds(20);
    constexpr std::int64_t kStepMs = 80;
    const std::int64_t start = platform::nowMs();
    for (;;) {
        if (got.wait_for(kLook) == std::future_status::ready) return got.get();
        if (platform::nowMs() - start >= limitMs) {
            shared->givenUp = true;
            return std::nullopt;
        }
        platform::sleepMs(kStepMs);
    }
}

}  // namespace

bool PrintChartImage(const QImage& image) {
    // Qt's CUPS support gives the thread it is made on a password dialog;
    // made here, where a dialog may open, it gives none to the printout's
    // thread. Making it asks the print system nothing.
    QPlatformPrinterSupportPlugin::get();
    const ChartPrintQueue ask = queue() ? queue() : ChartPrintQueue(AskDefaultPrintQueue);
    const ChartPrinterFactory make = factory() ? factory() : ChartPrinterFactory(DefaultPrinter);
    const std::optional<PrintOutcome> outcome = WithinLimit(
        [image, ask, make](const std::atomic<bool>& givenUp) { return Converse(image, ask, make, givenUp); },
        kPrintLimitMs);
    switch (outcome.value_or(PrintOutcome::NoAnswer)) {
    case PrintOutcome::Printed: return true;
    case PrintOutcome::NoPrinter: MsgBox(kNoPrinter); break;
    case PrintOutcome::Refused: MsgBox(kRefused); break;
    case PrintOutcome::NoAnswer: MsgBox(kNoAnswer); break;
    }
    return false;
}

void SetChartPrinterFactory(ChartPrinterFactory f) { factory() = std::move(f); }

void SetChartPrintQueue(ChartPrintQueue q) { queue() = std::move(q); }

int ChartPrintsUnderway() { return g_underway; }
