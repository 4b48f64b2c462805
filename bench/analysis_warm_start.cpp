// The analysis at a start where every song was analysed before: 8192 songs in the playlist on
// screen, each file unchanged since its result went into the analysis cache. The session's
// pieces are wired as Korvel wires them: the feed, the decks' console and levelling.
//   analysis_warm_start_8192_ms: from the analysis's start until every song's result is applied
//     (its row marked analysed, its tempo shown)
//   analysis_warm_start_8192_longest_ui_block: the longest the user-interface thread did not get
//     back to its event loop meanwhile (target <= 16 ms, a frame); on a loaded machine this
//     includes the time the thread waited for a core
//   analysis_warm_start_8192_longest_ui_work: the processor time the thread spent in that
//     longest stretch of work, which the machine's load does not lengthen
// The analysis's worker runs at idle priority: on a loaded machine it waits for a free core,
// which lengthens the warm start.
#include "analysis/analysiscache.h"
#include "analysis/analysisservice.h"
#include "analysis/songanalysis.h"
#include "core/analysisfeed.h"
#include "core/console.h"
#include "core/consolecontrols.h"
#include "core/songleveling.h"
#include "deck/decks.h"
#include "library/songlibrary.h"
#include "library/songtable.h"
#include "library/ui/playlistview.h"
#include "platform/audiodecoder.h"
#include "qtbench.h"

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

constexpr int kSongs = SongTable::kCapacity;

// A result as a real song's: a beat grid, a key, loudness, a whole overview and a detailed
// waveform.
AnalysisResult SongResult(int song) {
  AnalysisResult result;
  result.tempoBpm = 120 + song % 20;
  result.grid.bpm = result.tempoBpm;
  result.key = 1 + song % 24;
  result.hasLoudness = true;
  result.loudnessLufs = -12;
  result.truePeakDbtp = -1.5;
  result.lengthSeconds = 200;
  result.overview.peak.assign(WaveformOverview::kColumns, 200);
  result.overview.rms.assign(WaveformOverview::kColumns, 90);
  const auto columns = static_cast<std::size_t>(result.lengthSeconds) *
                       static_cast<std::size_t>(WaveformDetail::kColumnsPerSecond);
  for (std::size_t column = 0; column < columns; ++column) {
    result.detail.peak.push_back(static_cast<std::uint8_t>(column * 37 % 251));
    result.detail.rms.push_back(static_cast<std::uint8_t>(column * 17 % 127));
  }
  return result;
}

// The songs' files (a few bytes each: the cache answers before any is decoded) with their cache
// entries, each song's row in the playlist. False when a file could not be made.
bool MakeSongs(const QTemporaryDir& dir, SongLibrary& library, SongTable& songs) {
  QDir(dir.path()).mkpath("Music");
  const AnalysisCache cache(dir.filePath("cache"), kAnalyserVersion);
  for (int i = 0; i < kSongs; ++i) {
    const QString path = dir.filePath(QString("Music/song %1.mp3").arg(i));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("song") != 4) {
      return false;
    }
    file.close();
    const std::optional<FileStamp> stamp = AnalysisCache::StampOf(path);
    if (!stamp || !cache.Store(path, *stamp, SongResult(i)).saved) {
      return false;
    }
    const int index = songs.Create();
    SongRecord& song = *songs.Find(index);
    song.FilePath = path;
    song.Title = QString("Title %1").arg(i);
    song.Artist = QString("Artist %1").arg(i % 97);
    library.Playlist().AppendRow(
        PlaylistModel::RowForSong(index, song, PlaylistModel::NewSongPicture));
  }
  return true;
}

bool AllApplied(const PlaylistModel& playlist, const SongTable& songs) {
  for (int row = 0; row < playlist.RowCount(); ++row) {
    const PlaylistModel::Row& shown = playlist.RowAt(row);
    if (!shown.analysed || songs.Find(shown.songIndex)->DetectedBPM <= 0) {
      return false;
    }
  }
  return playlist.RowCount() == kSongs;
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
  SongTable songs;
  SongLibrary library(songs, dir.filePath("Data"));
  if (!MakeSongs(dir, library, songs)) {
    std::printf("analysis_warm_start_8192: the songs could not be made\n");
    return 1;
  }
  SilentMessages messages;
  PlaylistView view(library, messages);
  view.resize(648, 324);
  view.show();
  Decks decks;
  ConsoleControls controls;
  Console console(decks, songs, controls, library.Playlist());
  SongLeveling leveling(decks, songs);
  leveling.ConnectDecks();
  QApplication::processEvents();

  QElapsedTimer clock;
  clock.start();
  // Nothing is decoded: every song is answered from the cache.
  AnalysisService analysis(dir.filePath("cache"), [](const QString&, QString& error) {
    error = QStringLiteral("not decoded");
    return std::unique_ptr<AudioDecoder>();
  });
  AnalysisFeed feed(analysis, songs, library.Playlist(), decks, controls, console.Transport());
  QObject::connect(&feed, &AnalysisFeed::resultsTaken, &leveling, &SongLeveling::Refresh);

  // A timer that fires as often as the event loop lets it: the gaps between its ticks are the
  // times the thread was busy with something else (the arriving results).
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
  while ((analysis.WantedCount() < kSongs || analysis.DoneCount() < analysis.WantedCount()) &&
         clock.elapsed() < 300'000) {
    QApplication::processEvents(QEventLoop::AllEvents);
  }
  const double warmMs = clock.nsecsElapsed() / 1e6;
  ticker.stop();

  if (!AllApplied(library.Playlist(), songs)) {
    std::printf("analysis_warm_start_8192: the results were not all applied\n");
    return 1;
  }
  Line("analysis_warm_start_8192_ms", warmMs, "ms");
  Line("analysis_warm_start_8192_longest_ui_block", longestBlockNs / 1e6, "ms");
  Line("analysis_warm_start_8192_longest_ui_work", longestWorkNs / 1e6, "ms");
  return 0;
}
