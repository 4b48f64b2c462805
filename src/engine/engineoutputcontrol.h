#pragma once

#include "engine/audioengine.h"
#include "engine/output/portaudiooutput.h"
#include "platform/audiooutputcontrol.h"

#include <memory>

// The engine's sound device as the "Audio" settings page drives it.
class EngineOutputControl : public AudioOutputControl {
public:
  explicit EngineOutputControl(std::shared_ptr<AudioEngine> engine) : engine_(std::move(engine)) {}

  QStringList Devices() const override { return PortAudioOutput::OutputDeviceNames(); }
  QString Device() const override { return engine_->Options().device; }
  int BufferMs() const override { return engine_->Options().bufferMs; }
  bool OnNullOutput() const override { return engine_->OnNullOutput(); }
  QString NullOutputReason() const override { return engine_->NullOutputReason(); }
  QString TryReopen(const QString& device, int bufferMs) override {
    return engine_->TryReopen(device, bufferMs);
  }

private:
  std::shared_ptr<AudioEngine> engine_;
};
