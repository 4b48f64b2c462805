// A controller's jog wheel through Korvel's JACK MIDI input to the engine's mixer: a test client
// of the JACK server sends wheel turns; each one's time from its arrival (its MIDI callback) to
// the mixer taking it (midi_to_engine_ms), and to the end of the first render at its new speed
// (jog_to_sound_ms), p99 over 200 turns; the second again with the user-interface thread held
// busy for 200 ms meanwhile. The engine renders periods of 256 frames at 48 kHz (5.33 ms), as
// the test world's JACK server does. Prints nothing when no JACK server runs.
#include "engine/audioengine.h"
#include "engine/enginedeckmotion.h"
#include "engine/engineplayer.h"
#include "midi/mappinglibrary.h"
#include "midi/midicontrollers.h"
#include "platform/rtmidiports.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int kTurns = 200;
constexpr int kPeriodFrames = 256;

// Controls that stand still: the bench moves only the wheel.
class StillControls : public ControlTarget {
public:
  void Set(const ControlAddress&, double) override {}
  void Press(const ControlAddress&) override {}
  double Value(const ControlAddress&) const override { return 0; }
};

double P99(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, values.size() * 99 / 100)];
}

struct Turn {
  double engineMs = 0;
  double soundMs = 0;
};

// Sends one turn of deck A's wheel (Generic MIDI: CC 0x12 on channel 1) and waits for the render
// that took it to end.
Turn OneTurn(RtMidiOut& wheel, const Mixer& mixer, int ticks) {
  const std::int64_t before = mixer.LastMotionTaken().renderedNs;
  const unsigned char turn[] = {0xB0, 0x12, static_cast<unsigned char>(ticks & 0x7F)};
  wheel.sendMessage(turn, sizeof turn);
  Mixer::MotionTaken taken;
  while ((taken = mixer.LastMotionTaken()).renderedNs == before) {
    std::this_thread::yield();
  }
  return {(taken.takenNs - taken.arrivedNs) / 1e6, (taken.renderedNs - taken.arrivedNs) / 1e6};
}

std::vector<Turn> Turns(RtMidiOut& wheel, const Mixer& mixer) {
  std::vector<Turn> turns;
  for (int i = 0; i < kTurns; ++i) {
    turns.push_back(OneTurn(wheel, mixer, i % 2 ? 1 : -1));
    QThread::usleep(3000);  // turns a few milliseconds apart, as a hand makes them
  }
  return turns;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QTemporaryDir folder;
  const QString song = QDir(folder.path()).filePath("tone.wav");
  if (QProcess::execute(
          "ffmpeg", {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                     "sine=frequency=440:sample_rate=48000:duration=120", "-ac", "2", song}) != 0) {
    std::fprintf(stderr, "midi_bench: ffmpeg could not make the song\n");
    return 1;
  }
  RtMidiPorts ports;
  if (!ports.Inputs().contains(RtMidiPorts::kJackPortName)) {
    std::fprintf(stderr, "midi_bench: no JACK server runs\n");
    return 0;
  }
  EngineOptions options;
  options.output = EngineOptions::Output::Null;
  options.nullPeriodFrames = kPeriodFrames;
  auto engine = std::make_shared<AudioEngine>(options);
  EnginePlayer player(engine);
  QEventLoop opened;
  QObject::connect(&player, &ServerPlayer::OpenComplete, &opened, &QEventLoop::quit);
  player.SetFileName(song);
  opened.exec();
  player.Run();

  EngineDeckMotion motion(engine);
  motion.Bind(0, &player);
  MappingLibrary mappings(folder.path());
  StillControls controls;
  MidiControllers controllers(ports, mappings, controls, &motion);
  controllers.Start();
  RtMidiOut wheel(RtMidi::UNIX_JACK, "midi-bench-wheel");
  for (unsigned index = 0; index < wheel.getPortCount(); ++index) {
    if (wheel.getPortName(index).find("Korvel MIDI in:") != std::string::npos) {
      wheel.openPort(index, "wheel");
    }
  }
  QThread::msleep(500);  // the connection made, the song decoded ahead

  const Mixer& mixer = engine->GetMixer();
  std::vector<Turn> idle = Turns(wheel, mixer);
  // The same with the user-interface thread busy: the turns come from another thread meanwhile.
  std::vector<Turn> busy;
  std::atomic<bool> done{false};
  std::thread turner([&] {
    busy = Turns(wheel, mixer);
    done = true;
  });
  while (!done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (std::chrono::steady_clock::now() < until) {
    }
    QThread::msleep(1);
  }
  turner.join();

  std::vector<double> engineMs;
  std::vector<double> soundMs;
  std::vector<double> busySoundMs;
  for (const Turn& turn : idle) {
    engineMs.push_back(turn.engineMs);
    soundMs.push_back(turn.soundMs);
  }
  for (const Turn& turn : busy) {
    busySoundMs.push_back(turn.soundMs);
  }
  const double periodMs = 1000.0 * kPeriodFrames / mixer.SampleRate();
  std::printf("midi_to_engine_ms: korvel %.2f ms (p99; render period %.2f ms)\n", P99(engineMs),
              periodMs);
  std::printf("jog_to_sound_ms: korvel %.2f ms (p99; limit one period + 1 ms = %.2f ms)\n",
              P99(soundMs), periodMs + 1);
  std::printf(
      "jog_to_sound_ui_busy_ms: korvel %.2f ms (p99, user-interface thread busy 200 ms "
      "at a time)\n",
      P99(busySoundMs));
  controllers.Stop();
  player.Close();
  return 0;
}
