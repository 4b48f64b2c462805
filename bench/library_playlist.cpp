// The playlist at its largest: 8192 songs, the most one run holds. Targets: adding the start-up
// playlist (kvldpl.dat read, every song made and shown in the list) <= 250 ms; sorting the rows
// by a column <= 50 ms; saving and loading kvldpl.dat <= 50 ms each.
#include "library/songlibrary.h"
#include "library/songtable.h"
#include "library/ui/playlistview.h"

#include "qtbench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

// A folder holding a kvldpl.dat of 8192 mp3 paths named "artist - title - album", every eighth
// with a song data file, as a DJ's library after a few sessions looks.
class PlaylistFolder {
public:
  PlaylistFolder() {
    QDir(dir.path()).mkpath("Data");
    QByteArray lines;
    for (int i = 0; i < SongTable::kCapacity; ++i) {
      const QByteArray base = "artist " + QByteArray::number(i % 97) + " - title " +
                              QByteArray::number((i * 7919) % 8192) + " - album " +
                              QByteArray::number(i % 13);
      lines += "/home/dj/Music/Collection " + QByteArray::number(i % 31) + "/" + base + ".mp3\r\n";
      if (i % 8 == 0) {
        QFile data(DataFolder() + "/" + base + ".dat");
        data.open(QIODevice::WriteOnly);
        data.write("Saved " + base + "\r\nArtist\r\nAlbum\r\nHouse\r\n 2001 \r\n " +
                   QByteArray::number(90 + i % 60) +
                   " \r\n-2000 \r\n 0 \r\n 0 \r\n12\xFF"
                   "Drop\r\n\r\n");
      }
    }
    QFile file(PlaylistPath());
    file.open(QIODevice::WriteOnly);
    file.write(lines);
  }
  QString DataFolder() const { return dir.filePath("Data"); }
  QString PlaylistPath() const { return dir.filePath("kvldpl.dat"); }

private:
  QTemporaryDir dir;
};

PlaylistFolder& Folder() {
  static PlaylistFolder made;
  return made;
}

// A library with its list on screen.
struct ShownLibrary {
  SongTable songs;
  SongLibrary library{songs, Folder().DataFolder()};
  SilentMessages messages;
  PlaylistView view{library, messages};
  ShownLibrary() {
    view.resize(648, 324);
    view.show();
    QApplication::processEvents();
  }
};

void Settle() { QApplication::processEvents(); }

void BM_AddStartUpPlaylistWithView(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto shown = std::make_unique<ShownLibrary>();
    state.ResumeTiming();
    shown->library.LoadDefaultPlaylist(Folder().PlaylistPath());
    Settle();  // the list lays itself out and paints
    state.PauseTiming();
    if (shown->library.Playlist().RowCount() != SongTable::kCapacity) {
      state.SkipWithError("rows");
    }
    shown.reset();
    state.ResumeTiming();
  }
  state.counters["target_ms"] = 250;
}

void BM_SortRowsWithView(benchmark::State& state) {
  ShownLibrary shown;
  shown.library.LoadDefaultPlaylist(Folder().PlaylistPath());
  Settle();
  const int columns[] = {PlaylistModel::ColArtist, PlaylistModel::ColTitle, PlaylistModel::ColBPM,
                         PlaylistModel::ColAlbum};
  int click = 0;
  for (auto _ : state) {
    shown.library.Playlist().HeaderClick(columns[click++ % 4]);
    Settle();
  }
  state.counters["target_ms"] = 50;
}

void BM_SaveDefaultPlaylist(benchmark::State& state) {
  SongTable songs;
  SongLibrary library(songs, Folder().DataFolder());
  library.LoadDefaultPlaylist(Folder().PlaylistPath());
  QTemporaryDir out;
  const QString path = out.filePath("kvldpl.dat");
  for (auto _ : state) {
    if (!library.SaveDefaultPlaylist(path).saved) {
      state.SkipWithError("save failed");
    }
  }
  state.counters["target_ms"] = 50;
}

void BM_LoadDefaultPlaylist(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto songs = std::make_unique<SongTable>();
    auto library = std::make_unique<SongLibrary>(*songs, Folder().DataFolder());
    state.ResumeTiming();
    library->LoadDefaultPlaylist(Folder().PlaylistPath());
    state.PauseTiming();
    library.reset();
    songs.reset();
    state.ResumeTiming();
  }
  state.counters["target_ms"] = 50;
}

BENCHMARK(BM_AddStartUpPlaylistWithView)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SortRowsWithView)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveDefaultPlaylist)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadDefaultPlaylist)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksWithQt(argc, argv); }
