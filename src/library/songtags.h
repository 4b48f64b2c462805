#pragma once

#include "library/songrecord.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The names a media file carries in its own tags (ID3v1 and ID3v2, Vorbis comments, MP4 atoms,
// APE, ASF), read with TagLib. Any file content is safe to read: a broken, truncated or lying
// tag, or one that claims more than 16 MB, gives no tags, never a crash. Each text is one line
// of at most kMaxTagTextLength characters without control or direction-changing characters.
// Reading touches the disk, so it belongs off the user-interface thread.
constexpr int kMaxTagTextLength = 1024;

struct SongTags {
  QString title;
  QString artist;
  QString album;
  QString genre;
  int16_t year = 0;          // 0: not tagged
  float beatsPerMinute = 0;  // 0: not tagged
  QString comment;
  int lengthMs = 0;  // 0: not read (TagReading::TagsOnly) or not stated by the file
};

// Whether a read also takes the song's length from the file's audio properties (a quick
// estimate from its headers); the tags alone are found far quicker.
enum class TagReading { TagsOnly, TagsAndLength };

// The tags of the file at path (a name as FileNameFromBytes gives it); nothing when it is no
// regular file or holds no tag TagLib reads. A FIFO or device is never waited for.
std::optional<SongTags> ReadSongTags(const QString& path,
                                     TagReading reading = TagReading::TagsOnly);

// The tags of a file's content held in memory, its kind found from the content alone.
std::optional<SongTags> ReadSongTagsFromBytes(const QByteArray& content);

// Every tag that is set replaces the song's field; the fields the tags leave empty keep what
// they held (the names taken from the file name).
void FillFromTags(const SongTags& tags, SongRecord& song);
