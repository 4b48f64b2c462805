// The media browser's two heavy tasks, with the real file-type database and icon theme:
// listing a folder of 10,000 files of 20 types (icons and type names, target <= 300 ms), and a
// recursive load of 20,000 songs in 1,000 folders into the playlist (time, and the playlist's
// growth in rows per second). Prints one line per figure.
#include "browser/mediabrowser.h"
#include "config/preferencesstore.h"
#include "library/songlibrary.h"
#include "library/songtable.h"
#include "platform/settingsbackend.h"
#include "platform/ui/mimefiletyperegistry.h"
#include "platform/ui/themeiconimages.h"
#include "platform/usermessages.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

class SilentMessages : public UserMessages {
public:
  void Show(const QString&, const QString&, Icon) override {}
};

class NoSettings : public SettingsBackend {
public:
  std::optional<QString> Read(const QString&, const QString&) const override {
    return std::nullopt;
  }
  FileSaveResult Write(const QString&, const QString&, const QString&) override {
    return {true, {}};
  }
  QString Location() const override { return {}; }
};

const char* const kExtensions[] = {"mp3",  "wav", "mid", "flac", "ogg",  "opus", "m4a",
                                   "aac",  "wma", "wv",  "mka",  "webm", "aiff", "au",
                                   "mpeg", "mov", "avi", "asf",  "ra",   "mp2"};

void Touch(const QString& path) {
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write("x");
}

struct Browser {
  NoSettings settings;
  PreferencesStore store{settings};
  SongTable songs;
  SongLibrary library;
  SilentMessages messages;
  MimeFileTypeRegistry registry;
  ThemeIconImages images{registry.SystemFolder()};
  MediaBrowser browser;

  Browser(const QString& dataFolder, const QString& root)
      : library(songs, dataFolder),
        browser({store, library, nullptr, registry, images, messages},
                [drives = QVector<MountedVolume>{{"/", "/"}, {root, "bench"}}] { return drives; }) {
  }

  // Runs the event loop until the listing or load under way has arrived.
  void Settle() {
    while (browser.IsBusy()) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
  }
};

// CPU time of this thread: what the listing costs the window's thread (the folder itself is read
// on a worker), whatever else loads the machine.
double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double MedianMs(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  QTemporaryDir dir;
  const QString flat = dir.filePath("flat");
  QDir().mkpath(flat);
  for (int index = 0; index < 10000; ++index) {
    Touch(QStringLiteral("%1/song %2.%3").arg(flat).arg(index).arg(kExtensions[index % 20]));
  }
  const QString tree = dir.filePath("tree");
  for (int folder = 0; folder < 1000; ++folder) {
    const QString path =
        QStringLiteral("%1/artist %2/album %3").arg(tree).arg(folder / 10).arg(folder % 10);
    QDir().mkpath(path);
    for (int song = 0; song < 20; ++song) {
      Touch(QStringLiteral("%1/track %2.mp3").arg(path).arg(song));
    }
  }
  QDir().mkpath(dir.filePath("Data"));

  {
    Browser shown(dir.filePath("Data"), dir.path());
    shown.browser.Create();
    shown.Settle();
    shown.browser.SelectDrive(1);
    shown.Settle();
    shown.browser.ChooseType(11);  // All Files
    shown.Settle();
    std::vector<double> times;
    std::vector<double> cpuTimes;
    for (int run = 0; run < 7; ++run) {
      QElapsedTimer timer;
      timer.start();
      const double cpuStart = ThreadCpuMs();
      shown.browser.SetFocusedEntry(1);  // "Data", "flat", "tree": into "flat", listed
      shown.browser.OpenFocused();
      shown.Settle();
      cpuTimes.push_back(ThreadCpuMs() - cpuStart);
      times.push_back(timer.nsecsElapsed() / 1e6);
      shown.browser.UpOneLevel();
      shown.Settle();
    }
    std::printf("browser_list_10000_files: korvel %.1f ms\n", MedianMs(times));
    std::printf("browser_list_10000_files_cpu: korvel %.1f ms\n", MedianMs(cpuTimes));
  }
  {
    Browser shown(dir.filePath("Data"), dir.path());
    shown.browser.Create();
    shown.Settle();
    shown.browser.SelectDrive(1);
    shown.Settle();
    shown.browser.SetRecursive(true);
    shown.browser.SetSelection({2});  // "tree"
    QElapsedTimer timer;
    timer.start();
    shown.browser.LoadSelection(LoadScope::Selected);
    shown.Settle();
    const double seconds = timer.nsecsElapsed() / 1e9;
    const int rows = shown.library.Playlist().RowCount();
    std::printf("browser_recursive_load_20000_songs: korvel %.2f s\n", seconds);
    std::printf(
        "browser_recursive_load_growth: korvel %.0f rows/s (%d rows; the song table holds %d)\n",
        rows / seconds, rows, SongTable::kCapacity);
  }
  return 0;
}
