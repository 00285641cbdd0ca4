/*
 * Records what a screen reader would be told: a handler installed by the constructor logs each
 * accessibility event except table model changes, and keeps, per grid, the id of the cell its last
 * focus event named. The constructor switches platform accessibility on and clears both records
 * first; the destructor restores the previous handler.
 */
#include "support/screen_reader.h"

#include <QHash>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

namespace {

QHash<QObject*, QAccessible::Id> g_focus;
QStringList g_heard;

void Listen(QAccessibleEvent* e) {
    if (e->type() == QAccessible::TableModelChanged) return;
    if (e->type() == QAccessible::Focus && e->child() >= 0)
        if (QAccessibleInterface* cell = e->accessibleInterface()) g_focus[e->object()] = QAccessible::uniqueId(cell);
    const QObject* o = e->object();
    g_heard << QStringLiteral("0x%1 of %2")
                   .arg(int(e->type()), 0, 16)
                   .arg(o ? (o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName())
                          : QStringLiteral("?"));
}

}  // namespace

ListeningReader::ListeningReader() {
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
    g_focus.clear();
    g_heard.clear();
    // Kept so the destructor can put the earlier handler back.
    previous_ = QAccessible::installUpdateHandler(Listen);
}

ListeningReader::~ListeningReader() {
    QAccessible::installUpdateHandler(previous_);
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(false);
}

QString ListeningReader::Focused(QObject* grid) {
    QAccessibleInterface* cell = g_focus.contains(grid) ? QAccessible::accessibleInterface(g_focus[grid]) : nullptr;
    return cell ? cell->text(QAccessible::Name) : QStringLiteral("(no focus)");
}

QStringList ListeningReader::Heard() {
    QStringList heard;
    // Swapping empties the log, so each call returns only events since the last one.
    heard.swap(g_heard);
    return heard;
}
