#pragma once

#include <QString>
#include <QVector>

// The file types the browser offers, and how a name is matched against a pattern.

// One row of the "Files of Type:" list.
struct MediaTypeRow {
  QString text;     // what the list shows
  QString pattern;  // wildcards separated by ";"
};

// The rows in list order: the media types the console has always played, today's formats in row
// 0 and in "Other Audio Files", then "All Files (*.*)" last.
const QVector<MediaTypeRow>& TypePatterns();

// True when the file name matches any wildcard of the pattern (wildcards separated by ";"), case
// ignored: "*" stands for any run of characters, "?" for one, and "*.*" matches every name, names
// without a dot included. Blanks around a wildcard are not part of it.
bool MatchesPattern(const QString& fileName, const QString& pattern);
