// The playback engine's figures: decoding, opening, seeking, mixing and memory, each against
// its target and, where one does the same work, a peer run in the same session:
//   NAME: korvel X UNIT; PEER Y UNIT; ratio R     (R above 1: Korvel is faster)
// With --soak SECONDS it instead plays two decks for that long on the null output at 256-frame
// periods and reports late periods and starved renders (bench/soak/engine_soak.sh). With --mix it
// measures only the mixing figures, with --recording only the recorder's cost in the mix.

#include "engine/audioengine.h"
#include "engine/decode/mediaopener.h"
#include "engine/engineplayer.h"
#include "engine/enginerecordfeed.h"
#include "engine/mix/keylockstretcher.h"
#include "recording/setrecorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec * 1e-9;
}

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec +
         usage.ru_stime.tv_usec * 1e-6;
}

double ChildrenCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec +
         usage.ru_stime.tv_usec * 1e-6;
}

double ResidentMegabytes() {
  QFile status("/proc/self/status");
  status.open(QIODevice::ReadOnly);
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) {
      return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
  }
  return 0;
}

// Runs a shell command; returns its wall time in seconds, or -1 when it failed.
double TimedCommand(const QString& command) {
  const auto started = Clock::now();
  const int status = QProcess::execute("sh", {"-c", command});
  return status == 0 ? Seconds(started) : -1;
}

// Generated media stays in the build tree beside the program, made once and reused.
QString DataFolder() {
  const QString folder = QCoreApplication::applicationDirPath() + "/bench-data";
  QDir().mkpath(folder);
  return folder;
}

// Material with a spread spectrum, so the encoder spends its bits as on music.
QString MakeMedia(const QString& name, const QString& ffmpegOutput, double seconds, int rate) {
  const QString path = DataFolder() + "/" + name;
  if (!QFileInfo::exists(path)) {
    const QString source =
        QString(
            "-f lavfi -i \"aevalsrc=0.3*sin(2*PI*440*t)+0.2*sin(2*PI*1234*t*(1+0.1*sin(t)))|"
            "0.3*sin(2*PI*660*t)+0.2*sin(2*PI*2345*t):s=%1:d=%2\" -f lavfi -i "
            "\"anoisesrc=a=0.05:r=%1:d=%2\" -filter_complex amix=inputs=2")
            .arg(rate)
            .arg(seconds);
    TimedCommand(QString("ffmpeg -hide_banner -loglevel error -y %1 %2 '%3'")
                     .arg(source, ffmpegOutput, path));
  }
  return path;
}

void Line(const char* name, double korvel, const char* unit) {
  std::printf("%s: korvel %.2f %s\n", name, korvel, unit);
}
void Line(const char* name, double korvel, const char* unit, const char* peer, double peerValue,
          double ratio) {
  std::printf("%s: korvel %.2f %s; %s %.2f %s; ratio %.2f\n", name, korvel, unit, peer, peerValue,
              unit, ratio);
}

std::shared_ptr<AudioEngine> OfflineEngine() {
  EngineOptions options;
  options.output = EngineOptions::Output::Offline;
  return std::make_shared<AudioEngine>(options);
}

// Waits (running events) for the player's open; returns the milliseconds it took, -1 on error.
double OpenMs(EnginePlayer& player, const QString& path) {
  QEventLoop loop;
  double took = -1;
  const auto started = Clock::now();
  QObject::connect(&player, &ServerPlayer::OpenComplete, &loop, [&] {
    took = Seconds(started) * 1000;
    loop.quit();
  });
  QObject::connect(&player, &ServerPlayer::Error, &loop, [&] { loop.quit(); });
  player.SetFileName(path);
  loop.exec();
  return took;
}

// Renders offline, waiting for decoding where needed; returns frames rendered.
void Render(AudioEngine& engine, std::vector<float>& out, int frames) {
  out.resize(static_cast<std::size_t>(frames) * 2);
  for (int done = 0; done < frames; done += 256) {
    while (!engine.RenderOffline(out.data() + 2 * done, std::min(256, frames - done))) {
      QThread::usleep(200);
    }
  }
}

// Decodes a 5-minute file with the engine's decoder and with the ffmpeg command-line tool.
void DecodeLine(const char* name, const QString& path) {
  std::vector<double> korvel;
  std::vector<double> peer;
  std::vector<float> buffer(4096 * 2);
  for (int run = 0; run < 3; ++run) {
    const auto started = Clock::now();
    OpenError error{};
    auto decoder = OpenMedia(path, nullptr, error);
    std::int64_t frames = 0;
    for (int read; decoder && (read = decoder->Read(buffer.data(), 4096)) > 0;) {
      frames += read;
    }
    korvel.push_back(Seconds(started));
    if (frames < 299 * 44100) {
      std::printf("decode: only %lld frames decoded\n", static_cast<long long>(frames));
    }
    peer.push_back(TimedCommand(
        QString("ffmpeg -hide_banner -loglevel error -i '%1' -f f32le -y /dev/null").arg(path)));
  }
  const double korvelX = 300 / Median(korvel);
  const double peerX = 300 / Median(peer);
  Line(name, korvelX, "x", "ffmpeg", peerX, korvelX / peerX);
}

void BenchDecode() {
  DecodeLine("decode_mp3_320k_5min",
             MakeMedia("5min-320k.mp3", "-c:a libmp3lame -b:a 320k", 300, 44100));
  DecodeLine("decode_flac_5min", MakeMedia("5min.flac", "-c:a flac", 300, 44100));
}

// Open to OpenComplete. An MP3 without a length header opens on an estimate; the count of its
// frames comes after (MeasuredLengthLine). Each run has an engine of its own: nothing renders on
// an offline engine, so a closed player's track would never be retired, and the loaders of all
// the earlier runs would still be decoding ahead while the next file opens.
void OpenLine(const char* name, const QString& path) {
  std::vector<double> times;
  for (int run = 0; run < 21; ++run) {
    EnginePlayer player(OfflineEngine());
    times.push_back(OpenMs(player, path));
  }
  Line(name, Median(times), "ms");
}

// Open to the first Timer whose Duration is the length the frames add up to (Timers come every
// 50 ms or so, which bounds the figure's resolution); each run with an engine of its own, as in
// OpenLine.
void MeasuredLengthLine(const char* name, const QString& path) {
  std::vector<double> times;
  for (int run = 0; run < 11; ++run) {
    EnginePlayer player(OfflineEngine());
    QEventLoop loop;
    double took = -1;
    const auto started = Clock::now();
    QObject::connect(&player, &ServerPlayer::Timer, &loop, [&] {
      if (took < 0 && !player.MeasuringLength()) {
        took = Seconds(started) * 1000;
        loop.quit();
      }
    });
    QObject::connect(&player, &ServerPlayer::Error, &loop, [&] { loop.quit(); });
    player.SetFileName(path);
    loop.exec();
    times.push_back(took);
  }
  Line(name, Median(times), "ms");
}

void BenchOpen() {
  OpenLine("open_mp3_10min_median",
           MakeMedia("10min-320k.mp3", "-c:a libmp3lame -b:a 320k", 600, 44100));
  const QString noHeader =
      MakeMedia("10min-320k-no-header.mp3", "-c:a libmp3lame -b:a 320k -write_xing 0", 600, 44100);
  OpenLine("open_mp3_10min_no_length_header_median", noHeader);
  MeasuredLengthLine("length_measured_mp3_10min_no_length_header_median", noHeader);
}

// Silence, then from 10 s on a tone; the whole file fits the cache.
QString ToneAfter10s() {
  const QString marked = DataFolder() + "/tone-after-10s.wav";
  if (!QFileInfo::exists(marked)) {
    TimedCommand(QString("ffmpeg -hide_banner -loglevel error -y -f lavfi -i "
                         "\"aevalsrc=if(gte(t\\,10)\\,0.5*sin(2*PI*1000*t)\\,0):s=48000:d=20\" "
                         "-c:a pcm_f32le '%1'")
                     .arg(marked));
  }
  return marked;
}

void BenchSeek() {
  // Cached: the whole file fits the cache.
  const QString marked = ToneAfter10s();
  auto engine = OfflineEngine();
  std::vector<float> out;
  {
    EnginePlayer player(engine);
    OpenMs(player, marked);
    QThread::msleep(500);  // decoded ahead: the whole file is in the cache
    player.Run();
    std::vector<double> heardMs;
    for (int run = 0; run < 20; ++run) {
      player.SetPosition(1.0);
      Render(*engine, out, 2048);
      player.SetPosition(12.0);
      Render(*engine, out, 256);
      int frame = 0;
      while (frame < 256 && std::abs(out[2 * frame]) < 0.01f) {
        ++frame;
      }
      heardMs.push_back(frame * 1000.0 / 48000);
    }
    std::printf("seek_cached_heard_median: korvel %.2f ms (one period of 256 frames: %.2f ms)\n",
                Median(heardMs), 256 * 1000.0 / 48000);
  }
  // Uncached: places far apart in a 10-minute MP3, each beyond what was decoded ahead.
  const QString mp3 = MakeMedia("10min-320k.mp3", "-c:a libmp3lame -b:a 320k", 600, 44100);
  EnginePlayer player(engine);
  OpenMs(player, mp3);
  player.Run();
  Render(*engine, out, 4800);
  std::vector<double> readyMs;
  for (int run = 0; run < 15; ++run) {
    const double target = 120 + run * 29.3;
    player.SetPosition(target);
    const auto started = Clock::now();
    std::vector<float> period(512);
    while (!engine->RenderOffline(period.data(), 256)) {
      QThread::usleep(100);
    }
    // The sound is then heard after the 128-frame fade of the jump.
    readyMs.push_back(Seconds(started) * 1000 + 128 * 1000.0 / 48000);
    Render(*engine, out, 2400);
  }
  Line("seek_uncached_heard_median", Median(readyMs), "ms");
}

// A deck of the mixing figures: its file, the speed it plays at and the file's sample rate.
struct MixDeck {
  QString path;
  double speed;
  int rate;
};

// CPU seconds of one mixing run: on the mixing thread alone, and in the whole process.
struct MixCost {
  double mixSeconds = 0;
  double processSeconds = 0;
};

constexpr double kMixSeconds = 50;
// Longer than the recorder's writer takes to catch up (its nap of 20 ms and the encoding), so a
// run with the recorder rests no longer than one without.
constexpr int kRestMs = 30;

// Plays the decks together for 50 s, each short enough to sit whole in its cache so only mixing
// is measured. Every quarter of the recorder's ring the mixing rests kRestMs (off its CPU clock),
// as a real-time mix rests between periods; with `recordInto` the set is recorded there as FLAC
// meanwhile, and each rest lasts until the writer has caught up, so no sound is lost and every
// frame is copied and encoded. Both runs rest alike, so their caches come back as cold. With
// `headphones`, the last deck is cued and the output carries the headphones too, as it does with
// a headphone output.
// Straight: rendered back to back, as the mixing figures always were. Resting: as described above.
enum class Pacing { Straight, Resting };

MixCost MixRun(const std::vector<MixDeck>& decks, Pacing pacing,
               const QString& recordInto = QString(), CueLayout headphones = CueLayout::None) {
  auto engine = OfflineEngine();
  std::vector<std::unique_ptr<EnginePlayer>> players;
  for (const MixDeck& deck : decks) {
    players.push_back(std::make_unique<EnginePlayer>(engine));
    OpenMs(*players.back(), deck.path);
    players.back()->SetRate(deck.speed);
    players.back()->SetVolume(-600);
  }
  if (headphones != CueLayout::None) {
    engine->GetMixer().Lines().AssignChannel(players.back()->Channel(), MixLines::DeckB);
    engine->GetMixer().Cue().SetCue(MixLines::DeckB, true);
  }
  QThread::msleep(1500);  // decoded ahead: everything is in the caches
  for (auto& player : players) {
    player->Run();
  }
  SetRecorder recorder(std::make_shared<EngineRecordFeed>(engine));
  if (!recordInto.isEmpty() &&
      !recorder.Start(recordInto, RecordingFormat::Flac16, QDateTime::currentDateTime())
           .isEmpty()) {
    std::fprintf(stderr, "the recording did not start\n");
  }
  const int outputFrames = 48000 * static_cast<int>(kMixSeconds);  // every deck still plays
  std::vector<float> out(256 * OutputChannels(headphones));
  MixCost cost;
  double waitedCpu = 0;
  const double cpuStart = ThreadCpuSeconds();
  const double processStart = ProcessCpuSeconds();
  for (int done = 0; done < outputFrames; done += 256) {
    while (!engine->RenderOffline(out.data(), 256, headphones)) {
      QThread::usleep(100);
    }
    if (pacing == Pacing::Resting && (done / 256) % (SetRecorder::kRingFrames / 4 / 256) == 0) {
      const double waitStart = ThreadCpuSeconds();
      QThread::msleep(kRestMs);
      while (recorder.FramesWaiting() > 0) {
        QThread::msleep(1);
      }
      waitedCpu += ThreadCpuSeconds() - waitStart;
    }
  }
  if (const std::optional<RecordingEnd> end = recorder.Stop(); end && end->lostFrames > 0) {
    std::fprintf(stderr, "the recording lost %llu frames\n",
                 static_cast<unsigned long long>(end->lostFrames));
  }
  cost.mixSeconds = ThreadCpuSeconds() - cpuStart - waitedCpu;
  cost.processSeconds = ProcessCpuSeconds() - processStart - waitedCpu;
  return cost;
}

// The decks mixed as MixRun does, and sox mixing the same; prints how many times faster than
// real time each ran, in CPU time.
void MixLine(const char* name, const std::vector<MixDeck>& decks,
             CueLayout headphones = CueLayout::None) {
  const double korvelX =
      kMixSeconds / MixRun(decks, Pacing::Straight, QString(), headphones).mixSeconds;

  QString inputs;
  for (const MixDeck& deck : decks) {
    inputs += QString("-v 0.5 \"|sox '%1' -p%2%3 trim 0 50\" ")
                  .arg(deck.path, deck.speed != 1.0 ? QString(" speed %1").arg(deck.speed) : "",
                       deck.rate != 48000 ? QString(" rate 48000") : QString());
  }
  const double childrenBefore = ChildrenCpuSeconds();
  TimedCommand("sox -m " + inputs + "-t f32 /dev/null");
  const double soxX = 50 / (ChildrenCpuSeconds() - childrenBefore);
  Line(name, korvelX, "x", "sox", soxX, korvelX / soxX);
}

// The same mix while the set is recorded: the mixing thread's figure beside the mix without
// recording, both resting alike (the best of seven runs each, taken in turn), and the writer's
// encoding as a share of one core at real time. The recording goes to memory where the system
// has it: the kernel's work for a disk is partly counted to whichever thread is running, which
// here is nearly always the mixing (flat out, unlike a real period's short render).
void RecordingMixLine(const std::vector<MixDeck>& decks) {
  QTemporaryDir folder(QDir("/dev/shm").exists() ? "/dev/shm/korvel-bench-XXXXXX"
                                                 : QDir::tempPath() + "/korvel-bench-XXXXXX");
  std::vector<MixCost> plain;
  std::vector<MixCost> recording;
  for (int run = 0; run < 7; ++run) {
    plain.push_back(MixRun(decks, Pacing::Resting));
    recording.push_back(MixRun(decks, Pacing::Resting, folder.path()));
  }
  const auto best = [](const std::vector<MixCost>& runs, double MixCost::*field) {
    double least = runs.front().*field;
    for (const MixCost& run : runs) {
      least = std::min(least, run.*field);
    }
    return least;
  };
  const double plainX = kMixSeconds / best(plain, &MixCost::mixSeconds);
  const double recordingX = kMixSeconds / best(recording, &MixCost::mixSeconds);
  Line("mix_two_decks_normal_speed_recording_cpu", recordingX, "x", "without", plainX,
       recordingX / plainX);
  const double writerSeconds =
      (best(recording, &MixCost::processSeconds) - best(recording, &MixCost::mixSeconds)) -
      (best(plain, &MixCost::processSeconds) - best(plain, &MixCost::mixSeconds));
  Line("recording_writer_flac16_cpu", 100 * writerSeconds / kMixSeconds, "%");
}

// Two decks of CD-rate sound, a minute each.
QString DeckMedia(const char* name) { return MakeMedia(name, "-c:a pcm_s16le", 60, 44100); }

void BenchRecording() {
  RecordingMixLine(
      {{DeckMedia("deck-a-60s.wav"), 1.0, 44100}, {DeckMedia("deck-b-60s.wav"), 1.0, 44100}});
}

void BenchMix() {
  const double seconds = 60;
  const QString deckA = DeckMedia("deck-a-60s.wav");
  const QString deckB = DeckMedia("deck-b-60s.wav");
  const QString preset = MakeMedia("preset-60s.wav", "-c:a pcm_s16le", seconds, 48000);
  // Two decks of 44.1 kHz sound at the pitch slider's ends plus a 48 kHz preset.
  MixLine("mix_two_decks_1.16_0.84_and_preset_cpu",
          {{deckA, 1.16, 44100}, {deckB, 0.84, 44100}, {preset, 1.0, 48000}});
  // The usual case: two decks of CD-rate sound at normal speed.
  MixLine("mix_two_decks_normal_speed_cpu", {{deckA, 1.0, 44100}, {deckB, 1.0, 44100}});
  // The same with deck B in the headphones on channels 3/4.
  MixLine("mix_two_decks_normal_speed_headphones_cpu", {{deckA, 1.0, 44100}, {deckB, 1.0, 44100}},
          CueLayout::Channels34);
  BenchRecording();
}

// Renders `seconds` of the engine's output in 256-frame periods; returns the thread's CPU time
// over that time, as a share of one core in percent.
double RenderCpuPercent(AudioEngine& engine, int seconds) {
  std::vector<float> out(256 * 2);
  const double cpuStart = ThreadCpuSeconds();
  for (int done = 0; done < 48000 * seconds; done += 256) {
    while (!engine.RenderOffline(out.data(), 256)) {
      QThread::usleep(100);
    }
  }
  return (ThreadCpuSeconds() - cpuStart) / seconds * 100;
}

// Two tones and a gliding third, for the stretcher alone.
class ToneSource final : public Resampler::Input {
public:
  void Read(float* interleavedStereo, int frames) override {
    for (int i = 0; i < frames; ++i, ++frame_) {
      const double t = frame_ / 48000.0;
      const double left = 0.3 * std::sin(2 * M_PI * 440 * t) +
                          0.2 * std::sin(2 * M_PI * 1234 * t * (1 + 0.1 * std::sin(t)));
      const double right = 0.3 * std::sin(2 * M_PI * 660 * t) + 0.2 * std::sin(2 * M_PI * 2345 * t);
      interleavedStereo[2 * i] = static_cast<float>(left);
      interleavedStereo[2 * i + 1] = static_cast<float>(right);
    }
  }

private:
  long frame_ = 0;
};

// Rubber Band's stretcher alone at 1.08 times the speed, 20 s in 256-frame periods, as a share
// of one core in percent.
double StretcherCpuPercent(KeyLockStretcher::Engine which) {
  KeyLockStretcher stretcher(48000, which);
  ToneSource source;
  std::vector<float> out(256 * 2);
  const int seconds = 20;
  const double cpuStart = ThreadCpuSeconds();
  for (int done = 0; done < 48000 * seconds; done += 256) {
    stretcher.Render(out.data(), 256, 1.08, {1, 1}, source);
  }
  return (ThreadCpuSeconds() - cpuStart) / seconds * 100;
}

// One deck with key lock at 1.08 times the speed (a CD-rate song), the whole engine's render;
// then the stretcher alone with each of Rubber Band's engines, R3 with its short window (the
// one decks use) against R2.
void BenchKeyLock() {
  const QString song = DeckMedia("deck-a-60s.wav");
  auto engine = OfflineEngine();
  EnginePlayer player(engine);
  OpenMs(player, song);
  player.SetKeyLock(true);
  player.SetRate(1.08);
  QThread::msleep(1500);  // decoded ahead: only mixing and stretching are measured
  player.Run();
  // The median of three 10 s runs: a moment's load from elsewhere on the machine counts once.
  std::vector<double> shares;
  for (int run = 0; run < 3; ++run) {
    shares.push_back(RenderCpuPercent(*engine, 10));
  }
  Line("keylock_cpu_per_deck", Median(shares), "%");
  const double finer = StretcherCpuPercent(KeyLockStretcher::Engine::FinerShortWindow);
  const double faster = StretcherCpuPercent(KeyLockStretcher::Engine::Faster);
  Line("keylock_stretcher_r3_short_cpu", finer, "%", "r2", faster, faster / finer);
}

// Hot cues on the engine's command path. Press to sound: the jump is taken by the first render
// after the command, so the worst case is a whole period waiting for that render plus the frames
// into it until the cue's sound is heard (a tone from 10 s on, the deck standing in silence).
// The storm: key lock at 1.08, four hot cues pressed 16 times a second for 30 s of sound; the
// longest render of a 256-frame period, in its thread's CPU time, against its deadline.
void BenchHotCues() {
  const QString marked = ToneAfter10s();
  auto engine = OfflineEngine();
  std::vector<float> out;
  {
    EnginePlayer player(engine);
    OpenMs(player, marked);
    player.KeepReadyAt({12.0});
    QThread::msleep(500);
    player.Run();
    double worstFrames = 0;
    for (int run = 0; run < 20; ++run) {
      player.JumpTo(1.0);
      Render(*engine, out, 2048);
      player.JumpTo(12.0);
      Render(*engine, out, 256);
      int frame = 0;
      while (frame < 256 && std::abs(out[2 * frame]) < 0.01f) {
        ++frame;
      }
      worstFrames = std::max(worstFrames, static_cast<double>(frame));
    }
    const double periodMs = 256 * 1000.0 / 48000;
    std::printf(
        "hotcue_press_to_sound_worst_ms: korvel %.2f ms (one period of 256 frames + 3 ms: "
        "%.2f ms)\n",
        periodMs + worstFrames * 1000.0 / 48000, periodMs + 3);
  }
  EnginePlayer player(engine);
  OpenMs(player, DeckMedia("deck-a-60s.wav"));
  const std::vector<double> cues = {3.0, 17.5, 31.25, 44.0};
  player.KeepReadyAt(cues);
  player.SetKeyLock(true);
  player.SetRate(1.08);
  QThread::msleep(1500);
  player.Run();
  std::vector<float> period(512);
  double latestMs = 0;
  const int framesPerPress = 48000 / 16;
  // Each render's own CPU time: on a machine shared with other work, the wall clock also counts
  // the time the thread waited for a core, which is the scheduler's and not the render's.
  double latestJumpMs = 0;
  for (int done = 0, press = 0; done < 48000 * 30; done += 256) {
    const bool pressed = done / framesPerPress > press;
    if (pressed) {
      player.JumpTo(cues[static_cast<std::size_t>(press++) % cues.size()]);
    }
    for (;;) {
      const double started = ThreadCpuSeconds();
      if (engine->RenderOffline(period.data(), 256)) {
        const double ms = (ThreadCpuSeconds() - started) * 1000;
        latestMs = std::max(latestMs, ms);
        latestJumpMs = pressed ? std::max(latestJumpMs, ms) : latestJumpMs;
        break;
      }
      QThread::usleep(100);
    }
  }
  std::printf(
      "hotcue_storm_latest_render_ms: korvel %.2f ms (deadline %.2f ms; the latest with a "
      "jump %.2f ms)\n",
      latestMs, 256 * 1000.0 / 48000, latestJumpMs);
}

void BenchMemory() {
  const QString mp3 = MakeMedia("10min-320k.mp3", "-c:a libmp3lame -b:a 320k", 600, 44100);
  auto engine = OfflineEngine();
  std::vector<std::unique_ptr<EnginePlayer>> players;
  // A first track brings in the libraries' own one-time memory.
  players.push_back(std::make_unique<EnginePlayer>(engine));
  OpenMs(*players.back(), mp3);
  QThread::msleep(3000);
  const double before = ResidentMegabytes();
  constexpr int kTracks = 3;
  for (int i = 0; i < kTracks; ++i) {
    players.push_back(std::make_unique<EnginePlayer>(engine));
    OpenMs(*players.back(), mp3);
  }
  QThread::msleep(4000);  // every cache filled to its budget
  Line("memory_per_loaded_10min_track", (ResidentMegabytes() - before) / kTracks, "MB");
}

void Soak(int seconds) {
  const QString deckA = MakeMedia("10min-320k.mp3", "-c:a libmp3lame -b:a 320k", 600, 44100);
  const QString deckB = MakeMedia("5min-320k.mp3", "-c:a libmp3lame -b:a 320k", 300, 44100);
  EngineOptions options;
  options.output = EngineOptions::Output::Null;
  options.nullPeriodFrames = 256;
  auto engine = std::make_shared<AudioEngine>(options);
  EnginePlayer a(engine);
  EnginePlayer b(engine);
  OpenMs(a, deckA);
  OpenMs(b, deckB);
  a.SetRate(1.16);
  b.SetRate(0.84);
  b.SetPresetOption(true);
  a.Run();
  b.Run();
  const std::uint64_t starvedBefore =
      engine->GetMixer().Channel(0).Starvations() + engine->GetMixer().Channel(1).Starvations();
  QEventLoop loop;
  // Moves now and then, as a DJ does: seeks and pitch changes while both decks play.
  QTimer moves;
  int step = 0;
  QObject::connect(&moves, &QTimer::timeout, [&] {
    ++step;
    a.SetRate(0.9 + (step % 27) * 0.01);
    if (step % 10 == 0) {
      a.SetPosition((step * 37) % 500);
    }
    if (a.State() != ServerPlayer::Running) {
      a.SetPosition(0);
      a.Run();
    }
    if (step % 30 == 0) {
      std::fprintf(stderr,
                   "soak %4d s: deck A at %6.1f s, %llu starved; deck B at %6.1f s, %llu starved\n",
                   step, a.Position(),
                   static_cast<unsigned long long>(engine->GetMixer().Channel(0).Starvations()),
                   b.Position(),
                   static_cast<unsigned long long>(engine->GetMixer().Channel(1).Starvations()));
    }
  });
  moves.start(1000);
  QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
  loop.exec();
  const std::uint64_t starved = engine->GetMixer().Channel(0).Starvations() +
                                engine->GetMixer().Channel(1).Starvations() - starvedBefore;
  std::printf("soak_%ds_two_decks_256_frames: korvel %llu late periods, %llu starved renders\n",
              seconds, static_cast<unsigned long long>(engine->NullOutputLatePeriods()),
              static_cast<unsigned long long>(starved));
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure shows as soon as it is measured
  const QStringList arguments = QCoreApplication::arguments();
  const int soakAt = arguments.indexOf("--soak");
  if (soakAt >= 0) {
    Soak(soakAt + 1 < arguments.size() ? arguments[soakAt + 1].toInt() : 600);
    return 0;
  }
  if (arguments.contains("--mix")) {  // the mixing figures alone
    BenchMix();
    return 0;
  }
  if (arguments.contains("--recording")) {  // the recorder's cost alone
    BenchRecording();
    return 0;
  }
  if (arguments.contains("--keylock")) {  // the key lock figures alone
    BenchKeyLock();
    return 0;
  }
  if (arguments.contains("--hotcues")) {  // the hot cue figures alone
    BenchHotCues();
    return 0;
  }
  // Memory first: memory freed by the other runs stays resident and would hide growth.
  BenchMemory();
  BenchDecode();
  BenchOpen();
  BenchSeek();
  BenchMix();
  BenchKeyLock();
  BenchHotCues();
  return 0;
}
