#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

// The time line of a Standard MIDI File: where its last event lies and how ticks map to seconds
// through its tempo changes. FluidSynth plays the file; this tells its length and where to seek.
class MidiTiming {
public:
  // None when `smf` is not a well-formed Standard MIDI File.
  static std::optional<MidiTiming> Parse(const QByteArray& smf);

  double DurationSeconds() const { return SecondsAt(lastTick_); }
  double SecondsAt(std::int64_t tick) const;
  std::int64_t TickAt(double seconds) const;

private:
  struct TempoChange {
    std::int64_t tick;
    double secondsPerTick;
  };
  // Tempo changes by tick, the first at tick 0.
  std::vector<TempoChange> tempos_;
  std::int64_t lastTick_ = 0;
};

// The Standard MIDI File inside `data`: the data itself when it starts with "MThd", the "data"
// chunk of a RIFF "RMID" file, otherwise empty.
QByteArray ExtractStandardMidi(const QByteArray& data);
