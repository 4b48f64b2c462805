#pragma once

#include "engine/audioengine.h"
#include "platform/headphonebus.h"

#include <memory>

// The engine mixer's headphone bus: the decks' and the preview's lines sent to it; the level's
// gain follows the knob's travel squared, as the deck sliders do.
class EngineHeadphones : public HeadphoneBus {
public:
  explicit EngineHeadphones(std::shared_ptr<AudioEngine> engine) : engine_(std::move(engine)) {}

  bool Available() const override;
  void SetCue(Source source, bool cued) override;
  void SetMix(double masterShare) override;
  void SetLevel(double fraction) override;

private:
  std::shared_ptr<AudioEngine> engine_;
};
