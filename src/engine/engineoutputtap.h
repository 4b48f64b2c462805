#pragma once

#include "engine/audioengine.h"
#include "platform/soundtap.h"

#include <memory>

// The engine's master tap (after every line, the tone and the master volume) as the meters
// read it.
class EngineOutputTap : public SoundTap {
public:
  explicit EngineOutputTap(std::shared_ptr<AudioEngine> engine) : engine_(std::move(engine)) {}

  int SampleRate() const override { return engine_->Options().sampleRate; }
  int ReadLatest(float* destination, int frames) const override {
    return engine_->Tap().ReadLatest(destination, frames);
  }
  std::uint64_t FramesWritten() const override { return engine_->Tap().FramesWritten(); }
  QMetaObject::Connection FollowPace(QObject* context, std::function<void()> look) const override {
    return QObject::connect(engine_.get(), &AudioEngine::ticked, context, std::move(look));
  }

private:
  std::shared_ptr<AudioEngine> engine_;
};
