#pragma once
// The chart printout: the chart's image on one landscape page, at its own
// size, in the top left corner of the printable area, on the default printer
// and without a dialog.
#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>

#include "live_display/print_queue.h"

class QPrinter;

// How long a printout may hold the window: a scheduler that is stopped, or a
// server that takes the connection and never answers, would otherwise hold
// it for minutes on the library's own time-outs.
inline constexpr std::int64_t kPrintLimitMs = 5000;

// Prints the image. Everything said to the print system (the question about
// its default queue, the printer, the job) is said on a thread of its own,
// and the window waits for it at most kPrintLimitMs on the program's clock.
// No printer, a queue that refuses jobs, a print system that cannot be asked
// or stops answering, or a job the printer refuses, is told to the operator
// in a message; false then.
bool PrintChartImage(const QImage& image);

// Where printouts go: a new printer for each job, or nullptr for none. The
// default is the system's default printer; tests print to PDF files. Called
// on the printout's own thread.
using ChartPrinterFactory = std::function<std::unique_ptr<QPrinter>()>;
// nullptr goes back to the default printer.
void SetChartPrinterFactory(ChartPrinterFactory f);

// What the print system says of its default queue, asked first on the
// printout's own thread. The default asks CUPS; tests answer for it.
using ChartPrintQueue = std::function<PrintQueueAnswer()>;
// nullptr goes back to asking CUPS.
void SetChartPrintQueue(ChartPrintQueue q);

// Printout threads that have not ended yet, those the window stopped waiting
// for among them: tests wait for them before they end.
int ChartPrintsUnderway();
