// Tags of a full playlist, read in the background: 8192 tiny tagged MP3, FLAC and Ogg files,
// made at bench time, added the way kvldpl.dat is at start-up with the list on screen.
//   add_8192_before_tags: the add, until the list has laid itself out (target <= 250 ms)
//   tags_8192: from the add until every tag is shown and the columns fit the tags
//   tags_8192_longest_ui_block: the longest the user-interface thread did not get back to its
//     event loop while the tags arrived (target <= 20 ms); on a loaded machine this includes
//     the time the thread waited for a core
//   tags_8192_longest_ui_work: the processor time the thread spent in that longest stretch of
//     work, which the machine's load does not lengthen
#include "engine/audiofixtures.h"
#include "library/songlibrary.h"
#include "library/songtable.h"
#include "library/ui/playlistview.h"
#include "platform/usermessages.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

class SilentMessages : public UserMessages {
public:
  void Show(const QString&, const QString&, Icon) override {}
};

// The three kinds, each a tenth of a second of silence with a title, artist, album, genre, year
// and tempo; every song of the playlist is a copy of one under its own name.
QStringList Templates() {
  const QStringList tags{"-metadata", "title=Tagged Title",
                         "-metadata", "artist=Tagged Artist",
                         "-metadata", "album=Tagged Album",
                         "-metadata", "genre=House",
                         "-metadata", "date=2001",
                         "-metadata", "TBPM=124",
                         "-metadata", "BPM=124"};
  const QStringList source{"-f", "lavfi", "-i", "anullsrc=r=44100:cl=stereo", "-t", "0.1"};
  return {fixtures::Ffmpeg("template.mp3", source + QStringList{"-c:a", "libmp3lame"} + tags),
          fixtures::Ffmpeg("template.flac", source + QStringList{"-c:a", "flac"} + tags),
          fixtures::Ffmpeg("template.ogg", source + QStringList{"-c:a", "libvorbis"} + tags)};
}

// kvldpl.dat naming the 8192 copies; empty when the files could not be made.
QString MakePlaylist(const QTemporaryDir& dir) {
  const QStringList templates = Templates();
  if (templates.contains(QString())) {
    return QString();
  }
  QDir(dir.path()).mkpath("Music");
  QByteArray lines;
  for (int i = 0; i < SongTable::kCapacity; ++i) {
    const QString& from = templates[i % templates.size()];
    const QString path = dir.filePath(
        QString("Music/artist %1 - title %2.%3").arg(i % 97).arg(i).arg(QFileInfo(from).suffix()));
    if (!QFile::copy(from, path)) {
      return QString();
    }
    lines += path.toUtf8() + "\r\n";
  }
  const QString playlist = dir.filePath("kvldpl.dat");
  QFile file(playlist);
  if (!file.open(QIODevice::WriteOnly) || file.write(lines) != lines.size()) {
    return QString();
  }
  return playlist;
}

// The processor time this thread has used, in nanoseconds.
qint64 ThreadCpuNs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void Line(const char* name, double korvel, const char* unit) {
  std::printf("%s: korvel %.2f %s\n", name, korvel, unit);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  QTemporaryDir dir;
  const QString playlist = MakePlaylist(dir);
  if (playlist.isEmpty()) {
    std::printf("tags_8192: the tagged files could not be made\n");
    return 1;
  }

  SongTable songs;
  SongLibrary library(songs, dir.filePath("Data"));
  SilentMessages messages;
  PlaylistView view(library, messages);
  view.resize(648, 324);
  view.show();
  QApplication::processEvents();

  QElapsedTimer clock;
  clock.start();
  library.LoadDefaultPlaylist(playlist);
  QApplication::processEvents();  // the list lays itself out and paints
  const double addMs = clock.nsecsElapsed() / 1e6;

  // A timer that fires as often as the event loop lets it: the gaps between its ticks are the
  // times the thread was busy with something else (the arriving tags).
  qint64 longestBlockNs = 0;
  qint64 longestWorkNs = 0;
  QElapsedTimer sinceTick;
  sinceTick.start();
  qint64 cpuAtTick = ThreadCpuNs();
  QTimer ticker;
  ticker.setInterval(0);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    longestBlockNs = std::max(longestBlockNs, sinceTick.nsecsElapsed());
    longestWorkNs = std::max(longestWorkNs, ThreadCpuNs() - cpuAtTick);
    sinceTick.restart();
    cpuAtTick = ThreadCpuNs();
  });
  ticker.start();
  while ((library.IsReadingTags() || view.IsFittingColumns()) && clock.elapsed() < 120'000) {
    QApplication::processEvents(QEventLoop::AllEvents);
  }
  const double tagsMs = clock.nsecsElapsed() / 1e6;
  ticker.stop();

  const bool tagged = library.Playlist().RowAt(SongTable::kCapacity - 1).texts[0] == "Tagged Title";
  if (library.IsReadingTags() || !tagged) {
    std::printf("tags_8192: the tags did not all arrive\n");
    return 1;
  }
  Line("add_8192_before_tags", addMs, "ms");
  Line("tags_8192", tagsMs, "ms");
  Line("tags_8192_longest_ui_block", longestBlockNs / 1e6, "ms");
  Line("tags_8192_longest_ui_work", longestWorkNs / 1e6, "ms");
  return 0;
}
