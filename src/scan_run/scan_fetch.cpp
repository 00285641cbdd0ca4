#include "scan_run/scan_fetch.h"

#include <algorithm>
#include <cmath>

#include "common/numtext.h"

namespace scanfetch {

QString CountRefusal(const QString& text, bool scanCountMode) {
    const QString digits = TrimBlanks(text);
    bool whole = !digits.isEmpty();
    for (const QChar ch : digits) whole = whole && ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
    if (scanCountMode) {
        if (whole && LeadingNumber(digits) >= 1 && LeadingNumber(digits) <= 2000) return {};
        return QStringLiteral("Scan count range is 1 to 2000");
    }
    return whole ? QString() : QStringLiteral("Scan count must be a whole number");
}

QString CleanReading(const QString& part) {
    QString s = part;
    s.remove(QLatin1Char('\n'));
    return TrimBlanks(s);
}

std::optional<double> ScanStateCount(const QString& reply) {
    const qsizetype end = reply.indexOf(QLatin1Char('\n'));
    if (end < 0) return std::nullopt;
    QString text = reply.left(end);
    text.remove(QLatin1Char(' ')).remove(QLatin1Char('\t'));
    // A sign or a point may lead, but a digit must follow.
    qsizetype i = 0;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) ++i;
    if (i < text.size() && text[i] == QLatin1Char('.')) ++i;
    if (i >= text.size() || text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9')) return std::nullopt;
    const double n = LeadingNumber(text);
    if (!std::isfinite(n)) return std::nullopt;
    return n;
}

int StampIndex(int readings, int active, int stamps) {
    if (active <= 0 || stamps <= 0) return -1;
    const int sweep = (std::max(readings, 1) + active - 1) / active - 1;
    return std::clamp(sweep, 0, stamps - 1);
}

ReadingDealer::ReadingDealer(const DeviceLayout& layout, QString* values) : layout_(layout), values_(values) {
    layout_.channels = std::clamp(layout_.channels, 0, kChannels);
    for (int c = 0; c < layout_.channels; ++c)
        if (!layout_.none[c]) order_[active_++] = c;
    row_.fill(QStringLiteral(" "));
}

void ReadingDealer::Chunk(const QString& text, bool more, const RowFn& onRow) {
    if (ended_) return;
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\n')) {
            // The last reading ends with the reply; a reply of nothing but
            // its line feed holds no reading.
            if (anyPart_ || !TrimBlanks(part_).isEmpty()) Reading(part_, onRow);
            part_.clear();
            ended_ = true;
            if (rowOpen() && layout_.partialLastRow) CompleteRow(onRow);
            return;
        }
        if (ch == QLatin1Char(',')) {
            Reading(part_, onRow);
            part_.clear();
            anyPart_ = true;
        } else {
            part_ += ch;
        }
    }
    // A reply that stops without its line feed: the reading in hand is
    // dropped, and the open row with it.
    if (!more) part_.clear();
}

void ReadingDealer::Reading(const QString& part, const RowFn& onRow) {
    // A device without an active channel has nowhere to put a reading.
    if (active_ == 0) return;
    const QString v = CleanReading(part);
    row_[order_[pos_]] = v.isEmpty() ? QStringLiteral(" ") : v;
    ++m_;
    if (++pos_ == active_) CompleteRow(onRow);
}

void ReadingDealer::CompleteRow(const RowFn& onRow) {
    for (int c = 0; c < kChannels; ++c) values_[c] = row_[c];
    row_.fill(QStringLiteral(" "));
    pos_ = 0;
    stored_ = m_;
    ++rows_;
    if (onRow) onRow(m_);
}

}  // namespace scanfetch
