#pragma once

#include <QString>

#include <cstdint>

// What a decoder knows once its file is open.
struct StreamInfo {
  int sampleRate = 0;             // frames per second of the decoded sound
  std::int64_t frameCount = 0;    // length as the file states it; decoding may end earlier
  QString formatDescription;      // for people: container and codec
};

// Decodes one opened media file into interleaved stereo 32-bit float frames at the file's own
// sample rate, every sample finite and within [-1, 1]. Runs on a loader thread, never on the
// audio thread.
class AudioDecoder {
public:
  virtual ~AudioDecoder() = default;

  virtual const StreamInfo& Info() const = 0;
  // Fills up to `frames` frames; returns how many were written. Fewer than asked means the
  // sound ended (end of file, or data that cannot be decoded any further).
  virtual int Read(float* interleavedStereo, int frames) = 0;
  // The next Read starts at `frame` (as near as the format allows). False when it cannot seek.
  virtual bool Seek(std::int64_t frame) = 0;
};

// Makes decoded samples safe for the mixer: NaN becomes silence, infinities and samples beyond
// full scale are held at full scale.
inline void CleanSamples(float* samples, int count) {
  for (int i = 0; i < count; ++i) {
    const float s = samples[i];
    samples[i] = (s != s) ? 0.0f : (s > 1.0f ? 1.0f : (s < -1.0f ? -1.0f : s));
  }
}
