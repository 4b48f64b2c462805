#include "library/songtags.h"

#include "library/textconversion.h"
#include "platform/localpath.h"

#include <taglib/fileref.h>
#include <taglib/id3v2header.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/tfile.h>
#include <taglib/tfilestream.h>
#include <taglib/tpropertymap.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <exception>

namespace {

// A tag is read at all only when it claims no more than this: a tag is text and a picture or
// two, and a bigger one is broken or made to make the reader allocate without end.
constexpr long kMaxTagBytes = 16L * 1024 * 1024;

// True for characters a name never shows: controls, and the marks that turn the direction of the
// text after them (a title could reverse the rest of its row, or the file name beside it).
bool IsHiddenCharacter(char16_t c) {
  return c < 0x20 || (c >= 0x7f && c <= 0x9f) || (c >= 0x202a && c <= 0x202e) ||
         (c >= 0x2066 && c <= 0x2069);
}

// A tag's text as one line of at most kMaxTagTextLength characters: line breaks become spaces
// (no row or data file line can hold one), hidden characters are left out.
QString OneLineText(const TagLib::String& text) {
  const QString whole = QString::fromStdWString(text.toWString());
  QString line;
  line.reserve(std::min<qsizetype>(whole.size(), kMaxTagTextLength));
  for (const QChar c : whole) {
    if (c == u'\r' || c == u'\n' || c == u'\t') {
      line += u' ';
    } else if (!IsHiddenCharacter(c.unicode())) {
      line += c;
    }
    if (line.size() == kMaxTagTextLength) {
      break;
    }
  }
  // The cut never leaves half of a character outside the Basic Multilingual Plane.
  if (!line.isEmpty() && line.back().isHighSurrogate()) {
    line.chop(1);
  }
  return line.trimmed();
}

// The first value of a property ("TITLE", "DATE", ...), as one line; empty when there is none.
QString FirstValue(const TagLib::PropertyMap& properties, const char* key) {
  const auto found = properties.find(key);
  return found == properties.end() || found->second.isEmpty() ? QString()
                                                              : OneLineText(found->second.front());
}

// The number a property starts with ("1999-05-01" gives 1999), when it lies between 0 and below
// the limit; otherwise 0.
double LeadingValue(const TagLib::PropertyMap& properties, const char* key, double limit) {
  const double value = LeadingNumber(FirstValue(properties, key));
  return value > 0 && value < limit ? value : 0;
}

// True when the stream starts with an ID3v2 tag that claims more bytes than the stream holds (a
// file cut short while it was written or copied, whose frames may end anywhere) or more than a
// tag is ever given.
bool HoldsUnreadableId3v2(TagLib::IOStream& stream) {
  stream.seek(0);
  const TagLib::ByteVector head = stream.readBlock(TagLib::ID3v2::Header::size());
  stream.seek(0);
  if (!head.startsWith(TagLib::ID3v2::Header::fileIdentifier())) {
    return false;
  }
  const TagLib::ID3v2::Header header(head);
  const long claimed = static_cast<long>(header.completeTagSize());
  return claimed > stream.length() || claimed > kMaxTagBytes;
}

std::optional<SongTags> ParseTags(TagLib::IOStream& stream, TagReading reading) {
  if (HoldsUnreadableId3v2(stream)) {
    return std::nullopt;
  }
  const TagLib::FileRef file(&stream, reading == TagReading::TagsAndLength,
                             TagLib::AudioProperties::Fast);
  if (file.isNull()) {
    return std::nullopt;
  }
  // The property map joins every kind of tag a file holds (a WAV file's INFO list and ID3v2,
  // an MP3's ID3v2, APE and ID3v1) under one set of names.
  const TagLib::PropertyMap properties = file.file()->properties();
  SongTags tags;
  tags.title = FirstValue(properties, "TITLE");
  tags.artist = FirstValue(properties, "ARTIST");
  tags.album = FirstValue(properties, "ALBUM");
  tags.genre = FirstValue(properties, "GENRE");
  tags.year = static_cast<int16_t>(LeadingValue(properties, "DATE", 10000));
  tags.beatsPerMinute = static_cast<float>(LeadingValue(properties, "BPM", 1000));
  tags.comment = FirstValue(properties, "COMMENT");
  if (const TagLib::AudioProperties* audio = file.audioProperties()) {
    tags.lengthMs = std::max(0, audio->lengthInMilliseconds());
  }
  const bool none = tags.title.isEmpty() && tags.artist.isEmpty() && tags.album.isEmpty() &&
                    tags.genre.isEmpty() && tags.year == 0 && tags.beatsPerMinute == 0 &&
                    tags.comment.isEmpty() && tags.lengthMs == 0;
  return none ? std::nullopt : std::optional<SongTags>(std::move(tags));
}

// One file's tags; whatever the tag library throws on its content gives no tags for that file.
std::optional<SongTags> TagsOf(TagLib::IOStream& stream, TagReading reading) {
  try {
    return ParseTags(stream, reading);
  } catch (const std::exception&) {
    return std::nullopt;
  } catch (...) {
    return std::nullopt;
  }
}

void FillText(const QString& tagged, QString& field) {
  if (!tagged.isEmpty()) {
    field = tagged;
  }
}

}  // namespace

std::optional<SongTags> ReadSongTags(const QString& path, TagReading reading) {
  // Opened without waiting, then read only when it is a regular file: a FIFO or a device would
  // block, or never end, and between a look at the name and its opening the file may change.
  const int fd = ::open(FileNameBytes(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return std::nullopt;
  }
  struct stat facts {};
  if (::fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  // The stream owns the descriptor once it is open.
  TagLib::FileStream stream(fd, true);
  if (!stream.isOpen()) {
    ::close(fd);
    return std::nullopt;
  }
  return TagsOf(stream, reading);
}

std::optional<SongTags> ReadSongTagsFromBytes(const QByteArray& content) {
  TagLib::ByteVector bytes(content.constData(), static_cast<unsigned>(content.size()));
  TagLib::ByteVectorStream stream(bytes);
  return TagsOf(stream, TagReading::TagsOnly);
}

void FillFromTags(const SongTags& tags, SongRecord& song) {
  FillText(tags.title, song.Title);
  FillText(tags.artist, song.Artist);
  FillText(tags.album, song.Album);
  FillText(tags.genre, song.Genre);
  if (tags.year != 0) {
    song.Year = tags.year;
  }
  if (tags.beatsPerMinute != 0) {
    song.BPM = tags.beatsPerMinute;
  }
}
