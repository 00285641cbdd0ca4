// Fuzzes the reply dealer: any bytes as a "fetch?" reply, any card, NONE
// channels and cuts. Dealt whole and dealt in chunks, the reply must give the
// same rows; every stored text must be one the meter sent or the blank of no
// value; NONE channels and channels beyond the card must stay blank.
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "scan_run/scan_fetch.h"

namespace {

using scanfetch::DeviceLayout;
using scanfetch::ReadingDealer;

struct Dealt {
    std::vector<QStringList> rows;
    std::vector<int> at;
    int stored = 0;
    bool complete = false;
};

Dealt Deal(const DeviceLayout& layout, const QString& reply, const std::vector<int>& cuts) {
    QString values[kChannels];
    for (QString& v : values) v = QStringLiteral("stale");
    ReadingDealer dealer(layout, values);
    Dealt out;
    auto onRow = [&](int m) {
        QStringList row;
        for (const QString& v : values) row << v;
        out.rows.push_back(row);
        out.at.push_back(m);
    };
    int pos = 0;
    for (int cut : cuts) {
        if (cut <= pos || cut >= reply.size()) continue;
        dealer.Chunk(reply.mid(pos, cut - pos), true, onRow);
        pos = cut;
    }
    dealer.Chunk(reply.mid(pos), false, onRow);
    out.stored = dealer.stored();
    out.complete = dealer.complete();
    if (dealer.stored() > dealer.readings()) std::abort();
    return out;
}

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6) return 0;
    // Layout from the first four bytes, three cut points from the next two.
    DeviceLayout layout;
    layout.channels = data[0] & 1 ? 20 : 10;
    const std::uint32_t none = data[1] | (data[2] << 8) | ((data[3] & 0x0F) << 16);
    for (int c = 0; c < layout.channels; ++c) {
        layout.none[c] = (none >> c) & 1;
        if (!layout.none[c]) ++layout.active;
    }
    layout.partialLastRow = data[3] & 0x10;
    const QString reply = QString::fromLatin1(reinterpret_cast<const char*>(data + 6), static_cast<qsizetype>(size - 6));
    const int n = static_cast<int>(reply.size());
    const std::vector<int> cuts = n > 0 ? std::vector<int>{data[4] % (n + 1), (data[4] * 7 + data[5]) % (n + 1), 1024}
                                        : std::vector<int>{};

    const Dealt whole = Deal(layout, reply, {});
    const Dealt cut = Deal(layout, reply, cuts);
    Check(whole.rows == cut.rows && whole.at == cut.at && whole.stored == cut.stored && whole.complete == cut.complete);

    const QStringList sent = reply.section(QLatin1Char('\n'), 0, 0).split(QLatin1Char(','));
    QStringList cleaned;
    for (const QString& p : sent) cleaned << scanfetch::CleanReading(p);
    for (const QStringList& row : whole.rows) {
        for (int c = 0; c < kChannels; ++c) {
            const QString& v = row[c];
            if (c >= layout.channels || layout.none[c]) Check(v == QStringLiteral(" "));
            else Check(v == QStringLiteral(" ") || cleaned.contains(v));
        }
    }
    // Rows are whole sweeps, but for the last, partial one of a scan-count run.
    for (std::size_t r = 0; r < whole.at.size(); ++r)
        Check(whole.at[r] % layout.active == 0 || (layout.partialLastRow && r + 1 == whole.at.size() && whole.complete));
    return 0;
}
