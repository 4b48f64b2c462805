/*
 * Forwards the Audio settings page's questions and requests to the AudioEngine. Device, buffer
 * size and cue output are read from the engine's current options. Reopen passes new choices back,
 * with the cue output name turned into a layout by CueLayoutNamed, the reverse of the
 * CueOutputName used when reading. Finding devices and reopening report through the callbacks they
 * are handed.
 */
#pragma once

#include "engine/audioengine.h"
#include "engine/output/cueoutputname.h"
#include "platform/audiooutputcontrol.h"

#include <memory>

// The engine's sound device as the "Audio" settings page drives it.
class EngineOutputControl : public AudioOutputControl {
public:
  explicit EngineOutputControl(std::shared_ptr<AudioEngine> engine) : engine_(std::move(engine)) {}

  void FindDevices(DevicesFound found) override { engine_->FindDevices(std::move(found)); }
  QString Device() const override { return engine_->Options().device; }
  int BufferMs() const override { return engine_->Options().bufferMs; }
  QString CueOutput() const override { return CueOutputName(engine_->Options().cueLayout); }
  bool OnNullOutput() const override { return engine_->OnNullOutput(); }
  QString NullOutputReason() const override { return engine_->NullOutputReason(); }
  QString InUse() const override { return engine_->OutputDescription(); }
  void Reopen(const QString& device, int bufferMs, const QString& cueOutput,
              ReopenDone done) override {
    engine_->Reopen(device, bufferMs, CueLayoutNamed(cueOutput), std::move(done));
  }

private:
  std::shared_ptr<AudioEngine> engine_;
};
