/*
 * Holds the browser's file-type rows and the wildcard matching behind them. The rows are built
 * once and take the modern formats into row 0 and "Other Audio Files". A pattern is split at ";"
 * and each wildcard in it is tried in turn.
 */
#include "browser/filepattern.h"

#include "platform/playableformats.h"

#include <QStringList>

namespace {

// Extensions "a" and "b" give "*.a;*.b"; no extensions give an empty text.
QString Wildcards(const QStringList& extensions) {
  QStringList wildcards;
  for (const QString& extension : extensions) {
    wildcards.append("*." + extension);
  }
  return wildcards.join(';');
}

QVector<MediaTypeRow> BuildRows() {
  const QString modern =
      Wildcards(playableformats::Extensions(playableformats::FormatFamily::Modern));
  // Row 0's list ends in ";" before the modern wildcards; if there are none, the empty part this
  // leaves is skipped by MatchesPattern.
  return {
      {"Media Files (All Types)",
       "*.wav;*.snd;*.au;*.aif;*.aifc;*.aiff;*.mid;*.rmi;*.mp3;*.m3u;*.m1v;*.mp2;*.mpa;*.mpe;"
       "*.mpeg;*.mov;*.qt;*.ra;*.rm;*.ram;*.rmm;*.avi;*.asf;*.asx;*.pls;" +
           modern},
      {"Audio Files (*.wav;*.snd;*.au;*.aif;*.aifc;*.aiff)",
       "*.wav;*.snd;*.au;*.aif;*.aifc;*.aiff"},
      {"MIDI Files (*.mid;*.rmi)", "*.mid;*.rmi"},
      {"MP3 Files (*.mp3;*.m3u)", "*.mp3;*.m3u"},
      {"MPEG Files (*.m1v;*.mp2;*.mpa;*.mpe;*.mpeg)", "*.m1v;*.mp2;*.mpa;*.mpe;*.mpeg"},
      {"Quick Time Files (*.mov;*.qt)", "*.mov;*.qt"},
      {"RealMedia Files (*.ra;*.rm;*.ram;*.rmm)", "*.ra;*.rm;*.ram;*.rmm"},
      {"Video Files (*.avi)", "*.avi"},
      {"Windows Media Files (*.asf;*.asx)", "*.asf;*.asx"},
      {"Play Lists (*.m3u;*.pls)", "*.m3u;*.pls"},
      {"Other Audio Files (" + modern + ")", modern},
      {"All Files (*.*)", "*.*"},
  };
}

// Matches name from position n against the wildcard from position w, backtracking over "*".
bool MatchesWildcard(const QString& name, const QString& wildcard) {
  // starW and starN remember the last "*" and where it began to match; each mismatch lets that
  // star take one more character. For "song.mp3" against "*.mp3", the star grows until n reaches
  // the dot, and then ".mp3" matches.
  qsizetype n = 0, w = 0, starW = -1, starN = 0;
  while (n < name.size()) {
    if (w < wildcard.size() && wildcard[w] == '*') {
      starW = w++;
      starN = n;
    } else if (w < wildcard.size() &&
               (wildcard[w] == '?' || wildcard[w].toCaseFolded() == name[n].toCaseFolded())) {
      ++w;
      ++n;
    } else if (starW >= 0) {
      w = starW + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  // Stars left at the end match an empty rest, so "abc" matches "abc*".
  while (w < wildcard.size() && wildcard[w] == '*') {
    ++w;
  }
  return w == wildcard.size();
}

}  // namespace

const QVector<MediaTypeRow>& TypePatterns() {
  static const QVector<MediaTypeRow> kRows = BuildRows();
  return kRows;
}

bool MatchesPattern(const QString& fileName, const QString& pattern) {
  for (const QString& part : pattern.split(';', Qt::SkipEmptyParts)) {
    const QString wildcard = part.trimmed();
    // "*.*" is accepted here because the matcher itself would need a dot in the name.
    if (wildcard == "*.*" || MatchesWildcard(fileName, wildcard)) {
      return true;
    }
  }
  return false;
}
