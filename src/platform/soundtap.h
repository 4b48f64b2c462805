#pragma once

#include <cstdint>

// The newest moments of what Korvel plays, for the level meter and the spectrum: reading never
// waits for, nor holds up, the sound. Any thread but the audio thread.
class SoundTap {
public:
  virtual ~SoundTap() = default;
  virtual int SampleRate() const = 0;
  // Copies the newest `frames` interleaved stereo frames into `destination`; returns how many
  // it copied (0 before any sound).
  virtual int ReadLatest(float* destination, int frames) const = 0;
  // Frames played so far: a reader sees whether anything new came since its last look.
  virtual std::uint64_t FramesWritten() const = 0;
};
