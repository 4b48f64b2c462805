// The song properties dialog for a saved song with ten cue points. Targets: the dialog is built,
// filled, laid out and painted in <= 20 ms, no wait a user notices (the preview opens the file
// only after it shows); OK writes the data file (flushed to disk, then renamed) and refreshes
// the row in <= 10 ms.
#include "library/songlibrary.h"
#include "library/songtable.h"
#include "platform/serverplayer.h"
#include "platform/timeofday.h"
#include "properties/songproperties.h"
#include "properties/ui/frmproperties.h"

#include "qtbench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A library holding one mp3 whose data file has every field and ten cue points.
struct SavedSong {
  QTemporaryDir dir;
  SongTable songs;
  SongLibrary library{songs, dir.filePath("Data")};
  SilentMessages messages;
  SystemTimeOfDay clock;
  int index = 0;

  SavedSong() {
    QDir(dir.path()).mkpath("Data");
    QByteArray data =
        "Neon Avenue\r\nNight Drive\r\nCity Lights\r\nSynthwave\r\n 2024 \r\n"
        " 118 \r\n-1500 \r\n 1.5 \r\n 238.2 \r\n";
    for (int cue = 1; cue <= 10; ++cue) {
      data += QByteArray::number(cue * 21.37) +
              "\xFF"
              "Cue " +
              QByteArray::number(cue) + "\r\n";
    }
    data += "Long intro, drop at the first minute\r\n";
    QFile file(dir.filePath("Data/neon avenue.dat"));
    file.open(QIODevice::WriteOnly);
    file.write(data);
    file.close();
    index = library.AddToPlayList("/music/Neon Avenue.mp3", kNoDeckLoad, ColumnFit::Later);
  }

  SongContext Context() {
    return {songs, library, nullptr, [](int) {}};
  }
};

void BM_OpenPropertiesDialog(benchmark::State& state) {
  SavedSong saved;
  for (auto _ : state) {
    frmProperties dialog(saved.Context(), saved.index, nullptr, saved.clock, saved.messages);
    dialog.show();
    QApplication::processEvents();  // laid out and painted
    state.PauseTiming();
    if (dialog.Logic().Editor().Points().cues.size() != 10) {
      state.SkipWithError("cues");
    }
    state.ResumeTiming();
  }
  state.counters["target_ms"] = 20;
}

void BM_SavePropertiesOk(benchmark::State& state) {
  SavedSong saved;
  SongProperties properties(saved.Context(), saved.index, nullptr);
  const SongTexts texts = properties.OpenedTexts();
  for (auto _ : state) {
    if (!properties.Save(texts).saved) {
      state.SkipWithError("save failed");
    }
  }
  state.counters["target_ms"] = 10;
}

BENCHMARK(BM_OpenPropertiesDialog)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SavePropertiesOk)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksWithQt(argc, argv); }
