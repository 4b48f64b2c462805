#pragma once

// The players' headphone (cue) bus: what is sent to the headphones, and how they blend the cue
// with the master and how loud they play. Sends are heard before the players' faders.
class HeadphoneBus {
public:
  enum class Source { DeckA, DeckB, Preview };

  virtual ~HeadphoneBus() = default;

  // A headphone output is set up (asked again after the sound device was reopened).
  virtual bool Available() const = 0;
  // A cued deck is heard in the headphones and the room; the cued preview in the headphones
  // only.
  virtual void SetCue(Source source, bool cued) = 0;
  // 0 the cue alone, 1 the master alone.
  virtual void SetMix(double masterShare) = 0;
  // The level knob's travel, 0 to 1.
  virtual void SetLevel(double fraction) = 0;
};
