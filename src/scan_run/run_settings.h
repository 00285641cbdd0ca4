#pragma once
// The run settings as Start hands them to the run: what the run settings
// window's controls held when "Start" was pressed.
#include <QDateTime>
#include <QString>
#include <QTime>

struct RunSettings {
    bool atTime = false;    // "At Time": wait for the start time
    QDateTime startTime;
    bool stopTime = false;  // "Stop Time": end after the stop time
    QDateTime stopTimeAt;
    bool interval = false;  // "Per Scan Interval": one pass per interval
    QTime perScan;          // the interval, as a time of day
    bool count = false;     // "Stop after N scan"
    QString countText;      // the count, as typed
};
