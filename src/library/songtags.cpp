#include "library/songtags.h"

#include "library/textconversion.h"

#include <QFile>
#include <QFileInfo>

#include <taglib/fileref.h>
#include <taglib/id3v2header.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/tfile.h>
#include <taglib/tfilestream.h>
#include <taglib/tpropertymap.h>

namespace {

// A tag's text as one line: tags may hold line breaks, which no row or data file line can.
QString OneLineText(const TagLib::String& text) {
  QString line = QString::fromStdWString(text.toWString());
  line.replace(u'\r', u' ');
  line.replace(u'\n', u' ');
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

// True when the stream starts with an ID3v2 tag that claims more bytes than the stream holds: a
// file cut short while it was written or copied, whose frames may end anywhere.
bool HoldsTruncatedId3v2(TagLib::IOStream& stream) {
  stream.seek(0);
  const TagLib::ByteVector head = stream.readBlock(TagLib::ID3v2::Header::size());
  stream.seek(0);
  if (!head.startsWith(TagLib::ID3v2::Header::fileIdentifier())) {
    return false;
  }
  const TagLib::ID3v2::Header header(head);
  return static_cast<long>(header.completeTagSize()) > stream.length();
}

std::optional<SongTags> TagsOf(TagLib::IOStream& stream) {
  if (HoldsTruncatedId3v2(stream)) {
    return std::nullopt;
  }
  // Without the audio properties: only the tags are wanted, and they are found far quicker.
  const TagLib::FileRef file(&stream, false);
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
  const bool none = tags.title.isEmpty() && tags.artist.isEmpty() && tags.album.isEmpty() &&
                    tags.genre.isEmpty() && tags.year == 0 && tags.beatsPerMinute == 0;
  return none ? std::nullopt : std::optional<SongTags>(std::move(tags));
}

void FillText(const QString& tagged, QString& field) {
  if (!tagged.isEmpty()) field = tagged;
}

}  // namespace

std::optional<SongTags> ReadSongTags(const QString& path) {
  // Opening a FIFO or a device would block or never end.
  if (!QFileInfo(path).isFile()) {
    return std::nullopt;
  }
  TagLib::FileStream stream(QFile::encodeName(path).constData(), true);
  if (!stream.isOpen()) {
    return std::nullopt;
  }
  return TagsOf(stream);
}

std::optional<SongTags> ReadSongTagsFromBytes(const QByteArray& content) {
  TagLib::ByteVector bytes(content.constData(), static_cast<unsigned>(content.size()));
  TagLib::ByteVectorStream stream(bytes);
  return TagsOf(stream);
}

void FillFromTags(const SongTags& tags, SongRecord& song) {
  FillText(tags.title, song.Title);
  FillText(tags.artist, song.Artist);
  FillText(tags.album, song.Album);
  FillText(tags.genre, song.Genre);
  if (tags.year != 0) song.Year = tags.year;
  if (tags.beatsPerMinute != 0) song.BPM = tags.beatsPerMinute;
}
