#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// No header decides how much memory or time a file gets: whatever a file states, its sound is
// taken to end after this long, and sample rates beyond the highest any audio device uses are
// refused as damage.
constexpr std::int64_t kMaxSoundSeconds = 24 * 3600;
constexpr int kMaxSampleRate = 768000;

// The most frames a file at `sampleRate` may play.
constexpr std::int64_t MaxFramesAt(int sampleRate) { return kMaxSoundSeconds * sampleRate; }

// What a decoder knows once its file is open.
struct StreamInfo {
  int sampleRate = 0;            // frames per second of the decoded sound
  std::int64_t frameCount = 0;   // best length known at open; decoding finds the real end
  bool lengthEstimated = false;  // frameCount is a guess that MeasureLength() makes good
  QString formatDescription;     // for people: container and codec
};

// Why the sound of an open file stopped before its end.
struct DecodeFailure {
  QString reason;
};

// Decodes one opened media file into interleaved stereo 32-bit float frames at the file's own
// sample rate. The samples are as the file gives them (a float file may hold NaN or infinities):
// the track cleans every block before the mixer can read it. Runs on a loader thread, never on
// the audio thread.
class AudioDecoder {
public:
  virtual ~AudioDecoder() = default;

  virtual const StreamInfo& Info() const = 0;
  // Fills up to `frames` frames; returns how many were written. Fewer than asked means the
  // sound ended (end of file, or data that cannot be decoded any further).
  virtual int Read(float* interleavedStereo, int frames) = 0;
  // The next Read starts at `frame` (as near as the format allows). False when it cannot seek.
  virtual bool Seek(std::int64_t frame) = 0;
  // After a short Read: why the sound stopped, when it was not the end of the file.
  virtual std::optional<DecodeFailure> Failure() const { return std::nullopt; }
  // When the open only estimated the length (Info().lengthEstimated): measures it a bounded
  // piece at a time (about a megabyte of the file a call), between reads, so a long file's
  // measurement holds neither the open nor the decoding of what is about to play. The length
  // in frames once measured; nothing while more remains.
  virtual std::optional<std::int64_t> MeasureLength() { return Info().frameCount; }
};

// Makes decoded samples safe for the mixer: NaN becomes silence, infinities and samples beyond
// full scale are held at full scale. A NaN or an infinity that reached the tone shelves would
// leave their state non-finite, and the master silent, for good.
inline void CleanSamples(float* samples, int count) {
  for (int i = 0; i < count; ++i) {
    const float s = samples[i];
    samples[i] = (s != s) ? 0.0f : (s > 1.0f ? 1.0f : (s < -1.0f ? -1.0f : s));
  }
}
