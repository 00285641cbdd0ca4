#pragma once
// The chart printout: the chart's image on one landscape page, at its own
// size, in the top left corner of the printable area, on the default printer
// and without a dialog.
#include <QImage>
#include <functional>
#include <memory>

#include "live_display/print_queue.h"

class QPrinter;

// Prints the image. No printer, a queue that refuses jobs, a print system that
// cannot be asked, or a job the printer refuses, is told to the operator in a
// message; false then.
bool PrintChartImage(const QImage& image);

// Where printouts go: a new printer for each job, or nullptr for none. The
// default is the system's default printer; tests print to PDF files.
using ChartPrinterFactory = std::function<std::unique_ptr<QPrinter>()>;
// nullptr goes back to the default printer.
void SetChartPrinterFactory(ChartPrinterFactory f);

// What the print system says of its default queue, asked before each job on a
// thread of its own, and taken as NoAnswer when it has not come within
// kPrintQueueLimitMs. The default asks CUPS; tests answer for it.
using ChartPrintQueue = std::function<PrintQueueAnswer()>;
// nullptr goes back to asking CUPS.
void SetChartPrintQueue(ChartPrintQueue q);
