#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Playlist files: Korvel writes PLS and reads PLS, M3U and M3U8.

// "[playlist]", "File1=<path>" ... in row order, "NumberOfEntries=<n>". The paths must hold no
// line break. A path with blanks at either end is written in double quotes, so it reads back
// whole.
QByteArray FormatPls(const QStringList& paths);

// The songs a playlist file names, in its order. PLS (a "[playlist]" header or a name ending in
// "pls") gives its FileN= values by N; anything else is read as M3U, whose entries are its
// non-empty lines that are no "#" comment (indented or not). Entries are trimmed of blanks and
// of the double quotes around them. A file:// URL becomes its path, any other URL is left out
// (never fetched) and a relative path is taken from the playlist file's folder.
QStringList ParsePlaylistFile(const QByteArray& content, const QString& playlistPath);
