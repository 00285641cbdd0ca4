#pragma once
// The page on screen as a CSV file: one line per grid row below the merged
// heading row, every cell in double quotes, comma-separated, CR LF endings,
// UTF-8 without byte-order mark.
#include <QByteArray>
#include <QString>

class FlexGrid;

namespace review {

// One field: the text in double quotes, a double quote inside doubled.
QByteArray CsvField(const QString& text);

// Writes rows 1 to the last of the grid to path, creating or emptying the
// file. Returns why it failed part-way or at all; empty on success. Lines
// written before a failure stay in the file.
QString WriteGridCsv(const FlexGrid& grid, const QString& path);

}  // namespace review
