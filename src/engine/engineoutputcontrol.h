#pragma once

#include "engine/audioengine.h"
#include "platform/audiooutputcontrol.h"

#include <memory>

// The engine's sound device as the "Audio" settings page drives it.
class EngineOutputControl : public AudioOutputControl {
public:
  explicit EngineOutputControl(std::shared_ptr<AudioEngine> engine) : engine_(std::move(engine)) {}

  void FindDevices(DevicesFound found) override { engine_->FindDevices(std::move(found)); }
  QString Device() const override { return engine_->Options().device; }
  int BufferMs() const override { return engine_->Options().bufferMs; }
  bool OnNullOutput() const override { return engine_->OnNullOutput(); }
  QString NullOutputReason() const override { return engine_->NullOutputReason(); }
  void Reopen(const QString& device, int bufferMs, ReopenDone done) override {
    engine_->Reopen(device, bufferMs, std::move(done));
  }

private:
  std::shared_ptr<AudioEngine> engine_;
};
