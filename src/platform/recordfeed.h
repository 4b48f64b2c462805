#pragma once

class RecordRing;

// The master output as the room hears it (after the limiter, never the headphones), for the
// recorder: once a ring is attached, the audio thread copies every frame it plays into it.
class RecordFeed {
public:
  virtual ~RecordFeed() = default;
  virtual int SampleRate() const = 0;
  // Starts copying into `ring`; nullptr stops. When the call returns with nullptr, the audio
  // thread no longer touches the ring that was attached, and it may be read to its end and freed.
  virtual void AttachRing(RecordRing* ring) = 0;
};
