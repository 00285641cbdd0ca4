#pragma once
// "fetch?" replies made of readings that are unique per number, so that a test
// can tell which reading landed in which channel.
#include <QString>

// A reading in the instruments' 15-character form.
QString Reading(int i);
// Readings 0 .. readings-1, comma-separated, ending in a line feed.
QString Reply(int readings);
