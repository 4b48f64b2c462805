#pragma once

#include <QString>

#include <functional>

// How a render ended.
struct RenderOutcome {
  double seconds = 0;          // of sound rendered, at the render's sample rate
  double durationSeconds = 0;  // the length the player gave for the song at its end
  bool reachedEnd = false;     // it played to its end
  QString error;               // otherwise why not: the open's or the decoding's error
};

// How the deck plays the song: its speed factor and whether key lock keeps the pitch.
struct RenderPlayback {
  double speed = 1.0;
  bool keyLock = false;
};

// Plays `path` through the same path a deck uses (decoder, cache, resampler or key lock's
// stretcher, ramps, mixer and the master) at full volume, as fast as the machine allows, and
// hands each period of what a listener would hear to `sink` (interleaved stereo at
// `sampleRate`). Needs a Qt application object; runs its events while it waits.
RenderOutcome RenderFile(
    const QString& path, int sampleRate,
    const std::function<void(const float* interleavedStereo, int frames)>& sink,
    RenderPlayback playback = {});
