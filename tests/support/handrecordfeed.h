#pragma once

#include "platform/recordfeed.h"
#include "platform/recordring.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// A master the test plays the audio thread of: it writes a quiet tone into the attached ring.
class HandRecordFeed : public RecordFeed {
public:
  static constexpr float kAmplitude = 0.25f;

  int SampleRate() const override { return 48000; }
  void AttachRing(RecordRing* ring) override { ring_ = ring; }
  bool Attached() const { return ring_ != nullptr; }

  // Frames in one hand-over, whether the ring has room or not.
  void Play(int frames) {
    std::vector<float> sound(static_cast<std::size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
      sound[2 * i] = sound[2 * i + 1] = kAmplitude * static_cast<float>(std::sin(played_++ * 0.05));
    }
    ASSERT_NE(ring_, nullptr);
    ring_->Write(sound.data(), frames);
  }
  // The same in periods, each once the writer has caught up: nothing is lost.
  void PlayInTime(int frames) {
    const int period = ring_ ? ring_->CapacityFrames() / 2 : 1;
    for (int done = 0; done < frames; done += period) {
      ASSERT_TRUE(WaitFor([this] { return ring_->FramesHeld() == 0; }, 5000));
      Play(std::min(period, frames - done));
    }
  }

private:
  RecordRing* ring_ = nullptr;
  long played_ = 0;
};
