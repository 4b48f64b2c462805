#include "engine/engineheadphones.h"

namespace {

int LineOf(HeadphoneBus::Source source) {
  switch (source) {
    case HeadphoneBus::Source::DeckA:
      return MixLines::DeckA;
    case HeadphoneBus::Source::DeckB:
      return MixLines::DeckB;
    case HeadphoneBus::Source::Preview:
      break;
  }
  return MixLines::Preview;
}

}  // namespace

bool EngineHeadphones::Available() const { return engine_->Options().cueLayout != CueLayout::None; }

void EngineHeadphones::SetCue(Source source, bool cued) {
  engine_->GetMixer().Cue().SetCue(LineOf(source), cued);
}

void EngineHeadphones::SetMix(double masterShare) {
  engine_->GetMixer().Cue().SetMix(static_cast<float>(masterShare));
}

void EngineHeadphones::SetLevel(double fraction) {
  engine_->GetMixer().Cue().SetLevel(static_cast<float>(fraction * fraction));
}
