/*
 * Turns the grid into CSV. CsvField quotes one cell, and WriteGridCsv builds each row below row 0
 * from those fields, writes the row whole and returns the first error text it meets.
 */
#include "record_review/record_csv.h"

#include <QFile>

#include "common/flexgrid.h"

namespace review {

QByteArray CsvField(const QString& text) {
    QByteArray out = text.toUtf8();
    // Example: say "hi" becomes "say ""hi""" once the outer quotes are added.
    out.replace('"', "\"\"");
    return '"' + out + '"';
}

QString WriteGridCsv(const FlexGrid& grid, const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return f.errorString();
    const int cols = grid.Cols();
    for (int r = 1; r < grid.Rows(); ++r) {
        QByteArray line;
        for (int c = 0; c < cols; ++c) {
            line += CsvField(grid.TextMatrix(r, c));
            line += c < cols - 1 ? QByteArrayLiteral(",") : QByteArrayLiteral("\r\n");
        }
        if (f.write(line) != line.size()) {
            const QString why = f.errorString();
            f.close();
            return why;
        }
    }
    // A full disc may only show when the buffer goes out.
    if (!f.flush()) return f.errorString();
    f.close();
    if (f.error() != QFileDevice::NoError) return f.errorString();
    return {};
}

}  // namespace review
