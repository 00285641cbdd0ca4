#include "live_display/chart_printout.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include "common/msgbox.h"
#include "common/twips.h"

namespace {

ChartPrinterFactory& factory() {
    static ChartPrinterFactory f;
    return f;
}

ChartPrintQueue& queue() {
    static ChartPrintQueue q;
    return q;
}

const QString kNoPrinter = QStringLiteral("There is no default printer, so the chart was not printed.");
const QString kRefused = QStringLiteral("The printer did not accept the chart, so it was not printed.");
const QString kNoAnswer =
    QStringLiteral("The print system could not be asked for the default printer, so the chart was not printed.");

std::unique_ptr<QPrinter> DefaultPrinter() {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) return nullptr;
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

}  // namespace

bool PrintChartImage(const QImage& image) {
    const ChartPrintQueue ask = queue();
    switch (AskWithin(ask ? ask : ChartPrintQueue(AskDefaultPrintQueue), kPrintQueueLimitMs)) {
    case PrintQueueAnswer::Refusing: MsgBox(kRefused); return false;
    case PrintQueueAnswer::NoDefault: MsgBox(kNoPrinter); return false;
    case PrintQueueAnswer::NoAnswer: MsgBox(kNoAnswer); return false;
    case PrintQueueAnswer::Accepting:
    case PrintQueueAnswer::NoPrintSystem: break;
    }
    const ChartPrinterFactory make = factory();
    std::unique_ptr<QPrinter> printer = make ? make() : DefaultPrinter();
    if (!printer) {
        MsgBox(kNoPrinter);
        return false;
    }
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
    if (!ok || printer->printerState() == QPrinter::Error) {
        MsgBox(kRefused);
        return false;
    }
    return true;
}

void SetChartPrinterFactory(ChartPrinterFactory f) { factory() = std::move(f); }

void SetChartPrintQueue(ChartPrintQueue q) { queue() = std::move(q); }
