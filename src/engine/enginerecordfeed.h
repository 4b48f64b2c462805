#pragma once

#include "engine/audioengine.h"
#include "platform/recordfeed.h"

#include <memory>

// The engine mixer's master, after the limiter, for the recorder.
class EngineRecordFeed : public RecordFeed {
public:
  explicit EngineRecordFeed(std::shared_ptr<AudioEngine> engine) : engine_(std::move(engine)) {}

  int SampleRate() const override { return engine_->Options().sampleRate; }
  void AttachRing(RecordRing* ring) override { engine_->GetMixer().AttachRecordRing(ring); }

private:
  std::shared_ptr<AudioEngine> engine_;
};
