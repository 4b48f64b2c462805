#pragma once

#include <QString>

// Time text: minutes, seconds and hundredths of a second, each with at least two digits, joined
// by colons ("01:01:50" is 61.5 s). Punch points, cue points and the preview's position display
// all use it, so the points a user sets are kept to the hundredth.

// The text of a time: the hundredths are cut down, never rounded up, so a point saved from its
// text lies at most 0.01 s below where it was set and never moves into the next second. Minutes
// of 100 or more take three or more digits; a negative time shows as 0.
QString FormatTime(double seconds);

// The seconds of a time text, read by its colons, so minutes of any length come back ("100:00:50"
// is 6000.5 s). A field that is not a number counts as 0; text without exactly three fields
// gives 0.
double ParseTime(const QString& text);
