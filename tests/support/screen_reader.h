#pragma once
// A screen reader listening: Qt tells of changes only then (the offscreen
// platform never listens by itself). Keeps the cell each grid last gave the
// focus to, and what it would have to speak about.
#include <QAccessible>
#include <QObject>
#include <QStringList>

class ListeningReader {
public:
    ListeningReader();
    ~ListeningReader();
    ListeningReader(const ListeningReader&) = delete;
    ListeningReader& operator=(const ListeningReader&) = delete;

    // What the grid's focused cell reads now; "(no focus)" when it gave none.
    static QString Focused(QObject* grid);
    // Every event since the last call that a screen reader may speak on (all
    // but a table's model change, which only keeps its cells in order), as
    // "type of object-name", oldest first.
    static QStringList Heard();

private:
    QAccessible::UpdateHandler previous_ = nullptr;
};
