// Feeds arbitrary bytes to the tag reader, as any file in a user's collection may hold: whatever
// TagLib makes of them (any kind it recognises from the content), reading must neither crash nor
// hang, and what it gives must be what a song record can hold.
#include "library/songtags.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (const std::optional<SongTags> tags = ReadSongTagsFromBytes(content)) {
    const bool lines = !tags->title.contains(u'\n') && !tags->artist.contains(u'\n') &&
                       !tags->album.contains(u'\n') && !tags->genre.contains(u'\n');
    if (!lines || tags->year < 0 || tags->beatsPerMinute < 0 || tags->beatsPerMinute >= 1000) {
      std::abort();
    }
  }
  return 0;
}
