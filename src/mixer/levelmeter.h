#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QVector>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class SoundTap;

// Watches what Korvel plays through the master tap and raises a data event: the newest sound as
// mono samples at the capture rate, that rate, and the peak level. It reads the tap from the
// user-interface thread, never from the audio thread, and raises nothing while nothing new was
// played. Where the tap keeps the players' display pace, the meter looks with the display, in
// the same wake-up and for the same picture; a look comes no sooner than `quality` allows.
// Otherwise it looks on a tick of its own, and after half a second with nothing new only four
// times a second, so a console at rest does not wake for it; the first new sound brings the
// full pace back. When the tap stops (the stream rests after a second of silence) the meter
// hands on silence at each look, so what it feeds falls, and kQuietBeforeRestMs after the last
// new sound one event with no samples at all: nothing plays.
//
// Properties as the session sets them: `quality` is the most data events per half second
// (16: 32 a second; the display's 20 frames a second stay under it), `resolution` the steps per
// decibel the peak level is given in (10: tenths).
class LevelMeter : public QObject {
  Q_OBJECT
public:
  static constexpr int kSilentDb = -96;
  static constexpr int kQuietBeforeRestMs = 500;
  // Milliseconds on a steady clock (tests step one by hand).
  using Clock = std::function<std::int64_t()>;

  explicit LevelMeter(QObject* parent = nullptr);

  void SetTap(std::shared_ptr<const SoundTap> tap) { tap_ = std::move(tap); }
  void SetQuality(int eventsPerHalfSecond);
  void SetResolution(int stepsPerDb) { resolution_ = std::max(1, stepsPerDb); }
  // The rate samples are handed on at; the tap's sound is resampled to it.
  void SetCaptureRate(int sampleRateHz) { captureRateHz_ = std::max(1000, sampleRateHz); }
  // How many samples each data event carries.
  void SetCaptureFrames(int frames) { captureFrames_ = std::max(1, frames); }
  void SetClock(Clock clock) { clock_ = std::move(clock); }

  void Start();
  void Stop();
  bool IsRunning() const { return tick_.isActive() || static_cast<bool>(pace_); }
  bool IsResting() const { return tick_.interval() > intervalMs_; }

  // One look at the tap, as the tick takes it.
  void Sample();

signals:
  // Peak level in dBFS (in steps of 1/resolution dB), the samples, their rate. No samples:
  // nothing has played for a while.
  void dataReady(double peakDb, const QVector<float>& samples, int sampleRateHz);

private:
  static constexpr int kRestingIntervalMs = 250;
  static constexpr int kLooksBeforeRest = 16;

  // A look at the tap's pace, unless the last one was too recent for `quality`.
  void LookAtPace();
  void NothingNew();
  void HandOnQuiet();

  std::shared_ptr<const SoundTap> tap_;
  QTimer tick_;
  QMetaObject::Connection pace_;
  QElapsedTimer sinceLook_;
  int intervalMs_ = 31;  // the pace `quality` asks for
  int looksWithoutNews_ = 0;
  int resolution_ = 10;
  int captureRateHz_ = 44100;
  int captureFrames_ = 256;
  std::uint64_t lastWritten_ = 0;
  Clock clock_;
  std::int64_t lastNewsMs_ = 0;
  bool atRest_ = true;  // the last event had no samples, or none was raised yet
  std::vector<float> stereo_;
};
