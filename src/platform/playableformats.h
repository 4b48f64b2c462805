#pragma once
// Every kind of file Korvel plays, in one table: the engine opens what it lists, the library gives
// these files names and a volume, the browser's type list and the desktop entry offer them.
//
// Extensions are lower case and without the dot. A metafile (ram, rmm, asx) is a small text file
// naming the media to play; the engine follows it to the first entry it can open.

#include <QString>
#include <QStringList>

#include <vector>

namespace playableformats {

enum class FormatFamily {
  Classic,   // what the console has always played: wave, AIFF, MIDI, MPEG audio and video, ...
  Metafile,  // text files naming the media to play
  Modern,    // today's collections: FLAC, Ogg, Opus, MPEG-4 audio, WMA, WavPack, Matroska
};

struct PlayableFormat {
  const char* extension;
  FormatFamily family;
  const char* mimeType;  // the shared MIME database's type, for the desktop entry
};

// The whole table, in the order the browser lists extensions.
const std::vector<PlayableFormat>& Table();

// The extensions of one family, or of all of them.
QStringList Extensions(FormatFamily family);
QStringList AllExtensions();

// True when the file name's extension (any case) is in the table.
bool IsPlayableFile(const QString& fileName);

}  // namespace playableformats
