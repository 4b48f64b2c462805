// korvel-probe FILE...: opens each file with Korvel's playback engine (on the null output) and
// prints one line per file: its duration in seconds and its format, or the error the decks
// would show. Exit status 1 when any file failed, 2 when no file was given.

#include "engine/audioengine.h"
#include "engine/engineplayer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QStringList>
#include <QTextStream>

namespace {

// Opens one file and waits for the player's answer; returns whether it opened.
bool Probe(const std::shared_ptr<AudioEngine>& engine, const QString& path, QTextStream& out) {
  EnginePlayer player(engine);
  QEventLoop loop;
  bool opened = false;
  QObject::connect(&player, &ServerPlayer::OpenComplete, &loop, [&] {
    out << path << ": " << QString::number(player.Duration(), 'f', 3) << " s, "
        << player.FormatDescription() << Qt::endl;
    opened = true;
    loop.quit();
  });
  QObject::connect(&player, &ServerPlayer::Error, &loop, [&](int code, const QString& text) {
    out << path << ": error " << code << ": " << text << Qt::endl;
    loop.quit();
  });
  if (!player.SetFileName(path)) {
    out << path << ": error: the engine has no free player" << Qt::endl;
    return false;
  }
  loop.exec();
  return opened;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  const QStringList files = QCoreApplication::arguments().mid(1);
  QTextStream out(stdout);
  if (files.isEmpty()) {
    QTextStream(stderr) << "usage: korvel-probe FILE..." << Qt::endl;
    return 2;
  }
  EngineOptions options;
  options.output = EngineOptions::Output::Null;
  const auto engine = std::make_shared<AudioEngine>(options);
  bool allOpened = true;
  for (const QString& file : files) {
    allOpened = Probe(engine, file, out) && allOpened;
  }
  return allOpened ? 0 : 1;
}
