#pragma once

#include <QMetaObject>

#include <cstdint>
#include <functional>

class QObject;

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
  // Calls `look` in `context`'s thread each time the players' displays are brought up to date,
  // so a reader that follows the display wakes with it instead of on a tick of its own. An
  // invalid connection: the tap keeps no such pace, and the reader keeps its own.
  virtual QMetaObject::Connection FollowPace(QObject* /*context*/,
                                             std::function<void()> /*look*/) const {
    return {};
  }
};
