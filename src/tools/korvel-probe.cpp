// korvel-probe FILE...: opens each file with Korvel's playback engine (on the null output) and
// prints one line per file: its length in seconds and its format, or the error the decks
// would show.
// korvel-probe --render OUT.wav [--rate R] [--speed S] [--keylock] FILE: plays FILE the way a
// deck does, as fast as the machine allows, writes what a listener would hear to OUT.wav (32-bit
// float stereo, R Hz, 48000 unless given) and prints the seconds rendered and how the song ended.
// --speed plays it S times as fast (the pitch slider's factor, 1 unless given), --keylock with
// the deck's key lock on, keeping the pitch.
// korvel-probe --analyse FILE...: decodes each file once as the background analysis does and
// prints one line per file: its tempo, integrated loudness and true peak, its first beat and
// first downbeat, and its key, or why it could not.
// korvel-probe --formats: prints every kind of file Korvel plays, an extension and its MIME type
// a line.
// korvel-probe --controls: prints every control the keys, the console, controllers and the
// desktop can set, one a line: its name, kind, range, default, settings key and what it does.
// korvel-probe --search QUERY...: prints the path of every song of the user's collection the
// search finds (the words as typed in Korvel's search field), one a line, in title order; exit
// status 1 when there is no collection to search.
// Exit status 1 when a file failed, 2 on a wrong command line.
// File names are taken as the bytes given, so a name that is not valid UTF-8 opens too.

#include "analysis/beatgridfit.h"
#include "analysis/songanalysis.h"
#include "beats/musicalkey.h"
#include "collection/collectiondatabase.h"
#include "deck/controltable.h"
#include "engine/audioengine.h"
#include "engine/decode/mediaopener.h"
#include "engine/engineplayer.h"
#include "engine/offlinerender.h"
#include "platform/localpath.h"
#include "platform/playableformats.h"
#include "platform/userfolders.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>

#include <cstdint>
#include <cstring>
#include <limits>

namespace {

constexpr int kDefaultRenderRate = 48000;

// Opens one file and waits for the player's answer; returns whether it opened.
bool Probe(const std::shared_ptr<AudioEngine>& engine, const QString& path, QTextStream& out) {
  EnginePlayer player(engine);
  QEventLoop loop;
  bool opened = false;
  // The length is printed once it is known: a length the open only estimated is measured
  // after it, and the player has the measured one at the first Timer after that.
  const auto printWhenMeasured = [&] {
    if (opened || player.MeasuringLength()) {
      return;
    }
    out << path << ": " << QString::number(player.Duration(), 'f', 3) << " s, "
        << player.FormatDescription() << Qt::endl;
    opened = true;
    loop.quit();
  };
  QObject::connect(&player, &ServerPlayer::OpenComplete, &loop, printWhenMeasured);
  QObject::connect(&player, &ServerPlayer::Timer, &loop, printWhenMeasured);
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

void AppendLittleEndian(QByteArray& bytes, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) {
    bytes += static_cast<char>((value >> (8 * i)) & 0xff);
  }
}

// The header of a 32-bit float stereo wave file holding `frames` frames.
QByteArray FloatWavHeader(int sampleRate, std::uint64_t frames) {
  const std::uint64_t dataBytes =
      std::min<std::uint64_t>(frames * 8, std::numeric_limits<std::uint32_t>::max() - 64);
  QByteArray header("RIFF");
  AppendLittleEndian(header, static_cast<std::uint32_t>(dataBytes + 50), 4);
  header += "WAVEfmt ";
  AppendLittleEndian(header, 18, 4);
  AppendLittleEndian(header, 3, 2);  // IEEE float
  AppendLittleEndian(header, 2, 2);
  AppendLittleEndian(header, static_cast<std::uint32_t>(sampleRate), 4);
  AppendLittleEndian(header, static_cast<std::uint32_t>(sampleRate) * 8, 4);
  AppendLittleEndian(header, 8, 2);
  AppendLittleEndian(header, 32, 2);
  AppendLittleEndian(header, 0, 2);
  header += "fact";
  AppendLittleEndian(header, 4, 4);
  AppendLittleEndian(header, static_cast<std::uint32_t>(dataBytes / 8), 4);
  header += "data";
  AppendLittleEndian(header, static_cast<std::uint32_t>(dataBytes), 4);
  return header;
}

int Render(const QString& outPath, int sampleRate, RenderPlayback playback, const QString& path,
           QTextStream& out) {
  QSaveFile wav(outPath);
  if (!wav.open(QIODevice::WriteOnly)) {
    out << outPath << ": error: " << wav.errorString() << Qt::endl;
    return 1;
  }
  wav.write(FloatWavHeader(sampleRate, 0));
  std::uint64_t frames = 0;
  const RenderOutcome outcome = RenderFile(
      path, sampleRate,
      [&](const float* samples, int count) {
        wav.write(reinterpret_cast<const char*>(samples), static_cast<qint64>(count) * 8);
        frames += static_cast<std::uint64_t>(count);
      },
      playback);
  wav.seek(0);
  wav.write(FloatWavHeader(sampleRate, frames));
  if (!wav.commit()) {
    out << outPath << ": error: " << wav.errorString() << Qt::endl;
    return 1;
  }
  out << path << ": rendered " << QString::number(outcome.seconds, 'f', 3) << " s of "
      << QString::number(outcome.durationSeconds, 'f', 3) << " s, "
      << (outcome.reachedEnd ? QString("end of file") : outcome.error) << Qt::endl;
  return outcome.reachedEnd ? 0 : 1;
}

// The tempo, loudness, true peak, beats and key of one file; returns whether it could be
// analysed.
bool Analyse(const QString& path, QTextStream& out) {
  OpenError error{};
  const std::unique_ptr<AudioDecoder> decoder = OpenMedia(path, nullptr, error);
  if (!decoder) {
    out << path << ": error " << error.Number() << ": " << error.description << Qt::endl;
    return false;
  }
  const std::optional<AnalysisResult> result = AnalyseSound(*decoder, [] { return false; });
  if (!result) {
    out << path << ": error: its sound could not be analysed" << Qt::endl;
    return false;
  }
  out << path << ": tempo "
      << (result->tempoBpm > 0 ? QString::number(result->tempoBpm, 'f', 1) + " BPM"
                               : QString("not found (no steady beat)"))
      << "; ";
  if (result->hasLoudness) {
    out << "loudness " << QString::number(result->loudnessLufs, 'f', 1) << " LUFS; true peak "
        << QString::number(result->truePeakDbtp, 'f', 1) << " dBTP";
  } else {
    out << "loudness not measured (too short or silent)";
  }
  if (result->grid.Valid()) {
    out << "; first beat " << QString::number(result->firstBeatSeconds, 'f', 3)
        << " s; first downbeat " << QString::number(FirstDownbeatSeconds(result->grid), 'f', 3)
        << " s";
  }
  out << "; key "
      << (result->key != kNoKey ? KeyText(result->key, KeyNotation::Musical) + " (" +
                                      KeyText(result->key, KeyNotation::Camelot) + ")"
                                : QString("not found"))
      << Qt::endl;
  return true;
}

int ListFormats(QTextStream& out) {
  for (const playableformats::PlayableFormat& format : playableformats::Table()) {
    out << format.extension << ' ' << format.mimeType << Qt::endl;
  }
  return 0;
}

int ListControls(QTextStream& out) {
  for (const ControlAddress& address : controltable::Addresses()) {
    out << controltable::Describe(address) << Qt::endl;
  }
  return 0;
}

// The paths of the songs the search finds in the user's collection, read without writing.
int Search(const QString& text, QTextStream& out) {
  CollectionDatabase database;
  const QString path = userfolders::CollectionPath();
  const CollectionDatabase::OpenOutcome opened =
      database.Open(path, CollectionDatabase::Access::ReadOnly);
  if (!opened.opened) {
    QTextStream(stderr) << "korvel-probe: no collection to search at " << path << ": "
                        << opened.problem << Qt::endl;
    return 1;
  }
  CollectionSearch search;
  search.query = SearchQuery::Parse(text);
  search.limit = -1;  // every song found
  const CollectionAnswer answer = database.Search(search);
  for (const CollectionRow& row : answer.rows) {
    out << row.path << '\n';
  }
  out.flush();
  return answer.failed ? 1 : 0;
}

int Usage() {
  QTextStream(stderr) << "usage: korvel-probe FILE...\n"
                         "       korvel-probe --render OUT.wav [--rate R] [--speed S] "
                         "[--keylock] FILE\n"
                         "       korvel-probe --analyse FILE...\n"
                         "       korvel-probe --formats\n"
                         "       korvel-probe --controls\n"
                         "       korvel-probe --search QUERY..."
                      << Qt::endl;
  return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  // The names as given, valid UTF-8 or not.
  QStringList arguments;
  for (int i = 1; i < argc; ++i) {
    arguments << FileNameFromBytes(argv[i]);
  }
  QTextStream out(stdout);
  if (arguments == QStringList{"--formats"}) {
    return ListFormats(out);
  }
  if (arguments == QStringList{"--controls"}) {
    return ListControls(out);
  }
  if (arguments.value(0) == "--search") {
    return arguments.size() < 2 ? Usage() : Search(arguments.mid(1).join(u' '), out);
  }
  if (arguments.value(0) == "--render") {
    if (arguments.size() < 3) {
      return Usage();
    }
    const QString outPath = arguments[1];
    int rate = kDefaultRenderRate;
    RenderPlayback playback;
    int at = 2;
    for (; at + 1 < arguments.size(); ++at) {
      bool ok = true;
      if (arguments[at] == "--rate") {
        rate = arguments.value(++at).toInt(&ok);
        ok = ok && rate >= 8000 && rate <= 192000;
      } else if (arguments[at] == "--speed") {
        playback.speed = arguments.value(++at).toDouble(&ok);
        ok = ok && playback.speed >= EnginePlayer::kMinSpeed &&
             playback.speed <= EnginePlayer::kMaxSpeed;
      } else if (arguments[at] == "--keylock") {
        playback.keyLock = true;
      } else {
        break;
      }
      if (!ok) {
        return Usage();
      }
    }
    if (arguments.size() != at + 1) {
      return Usage();
    }
    return Render(outPath, rate, playback, arguments[at], out);
  }
  if (arguments.value(0) == "--analyse") {
    if (arguments.size() < 2) {
      return Usage();
    }
    bool allAnalysed = true;
    for (const QString& file : arguments.mid(1)) {
      allAnalysed = Analyse(file, out) && allAnalysed;
    }
    return allAnalysed ? 0 : 1;
  }
  if (arguments.isEmpty()) {
    return Usage();
  }
  EngineOptions options;
  options.output = EngineOptions::Output::Null;
  const auto engine = std::make_shared<AudioEngine>(options);
  bool allOpened = true;
  for (const QString& file : arguments) {
    allOpened = Probe(engine, file, out) && allOpened;
  }
  return allOpened ? 0 : 1;
}
