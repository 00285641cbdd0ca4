/*
 * Builds "fetch?" replies from readings whose value encodes their index; for example, Reading(5)
 * gives "+1.00005000E+01".
 */
#include "support/fetch_replies.h"

#include <QStringList>

QString Reading(int i) { return QStringLiteral("+%1E+01").arg(1.0 + i / 100000.0, 0, 'f', 8); }

QString Reply(int readings) {
    QStringList parts;
    for (int i = 0; i < readings; ++i) parts << Reading(i);
    return parts.join(QLatin1Char(',')) + QLatin1Char('\n');
}
