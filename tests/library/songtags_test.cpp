#include "library/songtags.h"

#include "engine/audiofixtures.h"
#include "libraryfixture.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QThread>

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// A tenth of a second of silence in the given kind of file, made by ffmpeg with its arguments
// for the codec and the tags.
QString TinyFile(const QString& name, const QStringList& arguments) {
  return fixtures::Ffmpeg(
      name, QStringList{"-f", "lavfi", "-i", "anullsrc=r=44100:cl=mono", "-t", "0.1"} + arguments);
}

const QStringList kFullTags{"-metadata", "title=Tagged Title",
                            "-metadata", "artist=Tagged Artist",
                            "-metadata", "album=Tagged Album",
                            "-metadata", "genre=tagged genre",
                            "-metadata", "date=1999-05-01",
                            "-metadata", "TBPM=128",
                            "-metadata", "BPM=128"};
const QStringList kNoTags{"-map_metadata", "-1", "-fflags", "+bitexact"};

struct Kind {
  const char* extension;
  QStringList codec;
  bool tempoTagged;  // ffmpeg writes no tempo into MP4 files or WAV's INFO list
};

const Kind kKinds[] = {
    {"wav", {"-c:a", "pcm_s16le"}, false},
    {"aiff", {"-c:a", "pcm_s16be", "-write_id3v2", "1"}, true},
    {"ogg", {"-c:a", "libvorbis"}, true},
    {"flac", {"-c:a", "flac"}, true},
    {"m4a", {"-c:a", "aac"}, false},
    {"mp3", {"-c:a", "libmp3lame", "-id3v2_version", "3"}, true},
};

class SongTagsTest : public LibraryTest {
protected:
  // Adds the files as a batch, as a drop does, and waits until their tags are shown.
  void AddAndWaitForTags(const QStringList& files) {
    library.AddFileList(files, kNoDeckLoad);
    ASSERT_EQ(library.Playlist().RowCount(), files.size());
    ASSERT_TRUE(WaitFor([this] { return !library.IsReadingTags(); }));
  }
};

TEST_F(SongTagsTest, TagsWinOverTheFileNameAndADataFileOverBoth) {
  QStringList files;
  for (const Kind& kind : kKinds) {
    const QString ext = kind.extension;
    const QString tagged = TinyFile("file artist - file title." + ext, kind.codec + kFullTags);
    const QString bare = TinyFile("bare artist - bare title." + ext, kind.codec + kNoTags);
    const QString saved = TinyFile("saved " + ext + "." + ext, kind.codec + kFullTags);
    ASSERT_FALSE(tagged.isEmpty() || bare.isEmpty() || saved.isEmpty())
        << "ffmpeg made no " << kind.extension;
    files << tagged << bare << saved;
    WriteFile("Data/saved " + ext + ".dat",
              "Saved Title\r\nSaved Artist\r\n\r\n\r\n 0 \r\n 0 \r\n-1200 \r\n");
  }
  library.AddFileList(files, kNoDeckLoad);
  // At once, before any tag arrives: every row has the names of its file name or data file.
  for (int row = 0; row < files.size(); row += 3) {
    EXPECT_EQ(library.Playlist().RowAt(row).texts[PlaylistModel::ColTitle], "File Title");
  }
  ASSERT_TRUE(WaitFor([this] { return !library.IsReadingTags(); }));

  for (size_t kind = 0; kind < std::size(kKinds); ++kind) {
    SCOPED_TRACE(kKinds[kind].extension);
    const int row = static_cast<int>(kind) * 3;
    const SongRecord& tagged = Song(row + 1);
    EXPECT_EQ(tagged.Title, "Tagged Title");
    EXPECT_EQ(tagged.Artist, "Tagged Artist");
    EXPECT_EQ(tagged.Album, "Tagged Album");
    EXPECT_EQ(tagged.Genre, "tagged genre");
    EXPECT_EQ(tagged.Year, 1999);
    EXPECT_EQ(tagged.BPM, kKinds[kind].tempoTagged ? 128.0f : 0.0f);
    EXPECT_EQ(tagged.Volume, -3000);
    const PlaylistModel::Row& shown = library.Playlist().RowAt(row);
    EXPECT_EQ(shown.texts, (std::array<QString, 5>{"Tagged Title", "Tagged Artist", "Tagged Album",
                                                   "Tagged Genre",
                                                   kKinds[kind].tempoTagged ? "128.00" : "0.00"}));
    EXPECT_EQ(shown.picture, PlaylistModel::NewSongPicture);

    const SongRecord& bare = Song(row + 2);
    EXPECT_EQ(bare.Title, "Bare Title");
    EXPECT_EQ(bare.Artist, "Bare Artist");
    EXPECT_EQ(bare.Volume, -3000);
    EXPECT_EQ(library.Playlist().RowAt(row + 1).texts[PlaylistModel::ColTitle], "Bare Title");

    const SongRecord& saved = Song(row + 3);
    EXPECT_EQ(saved.Title, "Saved Title");
    EXPECT_EQ(saved.Artist, "Saved Artist");
    EXPECT_TRUE(saved.Album.isEmpty());  // the data file wins over the tags, also where empty
    EXPECT_EQ(saved.Volume, -1200);
    EXPECT_EQ(library.Playlist().RowAt(row + 2).picture, PlaylistModel::SavedSongPicture);
  }
}

TEST_F(SongTagsTest, TheFileNameFillsWhatTheTagsLeaveEmpty) {
  const QString titleOnly = TinyFile("name artist - name title - name album.mp3",
                                     {"-c:a", "libmp3lame", "-metadata", "title=Only Title"});
  ASSERT_FALSE(titleOnly.isEmpty());
  QList<int> tagged;
  QObject::connect(&library, &SongLibrary::songsTagged,
                   [&](const QList<int>& songIndexes) { tagged += songIndexes; });
  AddAndWaitForTags({titleOnly});
  // The columns are fitted once for the added song and once after its tags, not per batch.
  ASSERT_TRUE(WaitFor([this] { return display.fits == 2; }));
  EXPECT_EQ(tagged, QList<int>{1});
  EXPECT_EQ(Song(1).Title, "Only Title");
  EXPECT_EQ(Song(1).Artist, "Name Artist");
  EXPECT_EQ(Song(1).Album, "Name Album");
  EXPECT_EQ(library.Playlist().RowAt(0).texts[PlaylistModel::ColArtist], "Name Artist");
}

// Files whose tags lie about their sizes: each keeps the names of its file name.
QByteArray BrokenTagFile(const char* kind) {
  const QByteArray id3Header = QByteArray("ID3\x03\x00\x00", 6);
  const QByteArray frames = "TIT2" + QByteArray("\x00\x00\x00\x0C\x00\x00\x00", 7) + "Lying Title";
  const QByteArray kinds[][2] = {
      // ID3v2 whose header claims 256 MB of tag in a file of a few bytes: cut short.
      {"truncated id3v2", id3Header + QByteArray("\x7F\x7F\x7F\x7F", 4) + frames},
      // A frame claiming 2 GB inside a small tag.
      {"2 GB frame", id3Header + QByteArray("\x00\x00\x00\x20", 4) + "TIT2" +
                         QByteArray("\x7F\xFF\xFF\xFF\x00\x00", 6) + "Lying" +
                         QByteArray(11, '\0')},
      // FLAC whose Vorbis comment block claims more bytes than the file holds.
      {"flac block past the end", "fLaC" + QByteArray("\x04\xFF\xFF\xF0", 4) + "comment"},
  };
  for (const auto& entry : kinds) {
    if (entry[0] == kind) {
      return entry[1];
    }
  }
  return {};
}

TEST_F(SongTagsTest, BrokenTagsKeepTheFileNamesNames) {
  const struct {
    const char* kind;
    const char* file;
  } cases[] = {
      {"truncated id3v2", "dj - truncated.mp3"},
      {"2 GB frame", "dj - huge frame.mp3"},
      {"flac block past the end", "dj - past the end.flac"},
  };
  QStringList files;
  for (const auto& c : cases) {
    const QByteArray content = BrokenTagFile(c.kind);
    ASSERT_FALSE(content.isEmpty());
    EXPECT_FALSE(ReadSongTagsFromBytes(content).has_value()) << c.kind;
    files << WriteFile(QString("broken/") + c.file, content);
  }
  AddAndWaitForTags(files);
  EXPECT_EQ(RowTitles(), QStringList({"Truncated", "Huge Frame", "Past The End"}));
  for (int index = 1; index <= 3; ++index) {
    EXPECT_EQ(Song(index).Artist, "Dj");
  }
}

// An ID3v2.4 tag holding one UTF-8 title frame, then zero bytes of padding.
QByteArray Id3TitleTag(const QByteArray& title, qsizetype paddingBytes) {
  const auto synchsafe = [](qsizetype value) {
    QByteArray bytes(4, '\0');
    for (int at = 3; at >= 0; --at, value >>= 7) {
      bytes[at] = static_cast<char>(value & 0x7f);
    }
    return bytes;
  };
  const QByteArray frame =
      "TIT2" + synchsafe(title.size() + 1) + QByteArray(2, '\0') + '\x03' + title;
  return "ID3" + QByteArray("\x04\x00\x00", 3) + synchsafe(frame.size() + paddingBytes) + frame +
         QByteArray(paddingBytes, '\0');
}

TEST_F(SongTagsTest, HugeTagsAreCutOrNotReadAndAFifoIsNotWaitedFor) {
  const QString body = TinyFile("body.mp3", {"-c:a", "libmp3lame", "-id3v2_version", "0",
                                             "-write_xing", "0", "-fflags", "+bitexact"});
  ASSERT_FALSE(body.isEmpty());
  const QByteArray audio = ReadFile(body);
  const QByteArray longTitle =
      "\t\x01"
      "Big\xE2\x80\xAE" +
      QByteArray(3 << 20, 'A');
  const struct {
    const char* kind;
    QByteArray content;
    std::optional<QString> title;
  } cases[] = {
      {"3 MB title with hidden characters", Id3TitleTag(longTitle, 0) + audio,
       "Big" + QString(kMaxTagTextLength - 4, u'A')},
      {"tag of 17 MB", Id3TitleTag("Hidden", 17 << 20) + audio, std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<SongTags> tags = ReadSongTagsFromBytes(c.content);
    EXPECT_EQ(tags ? std::optional<QString>(tags->title) : std::nullopt, c.title) << c.kind;
  }

  const QString fifo = dir.filePath("stream.mp3");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  EXPECT_FALSE(ReadSongTags(fifo).has_value());
}

TEST_F(SongTagsTest, TagsThatPiledUpAreShownAFewAtATimeAndAllInTheEnd) {
  const QString tagged = TinyFile("piled.mp3", kKinds[5].codec + kFullTags);
  ASSERT_FALSE(tagged.isEmpty());
  constexpr int kFiles = 3 * static_cast<int>(SongLibrary::kTagsPerTurn) + 5;
  QStringList files;
  for (int i = 0; i < kFiles; ++i) {
    files << dir.filePath(QString("copy %1.mp3").arg(i));
    ASSERT_TRUE(QFile::copy(tagged, files.last()));
  }
  std::vector<qsizetype> shownPerTurn;
  QObject::connect(&library, &SongLibrary::songsTagged, [&](const QList<int>& songIndexes) {
    shownPerTurn.push_back(songIndexes.size());
  });
  library.AddFileList(files, kNoDeckLoad);
  // The thread is busy while the tags are read: they pile up, as behind a busy window.
  QThread::msleep(500);
  ASSERT_TRUE(WaitFor([this] { return !library.IsReadingTags(); }));
  for (int row = 0; row < kFiles; ++row) {
    EXPECT_EQ(library.Playlist().RowAt(row).texts[PlaylistModel::ColTitle], "Tagged Title") << row;
  }
  ASSERT_FALSE(shownPerTurn.empty());
  EXPECT_LE(*std::max_element(shownPerTurn.begin(), shownPerTurn.end()),
            static_cast<qsizetype>(SongLibrary::kTagsPerTurn));
}

}  // namespace
