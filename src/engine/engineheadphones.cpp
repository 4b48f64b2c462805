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

// The preview is for the one who prepares a song: cued, it leaves the room and plays in the
// headphones at the volume its dialog sets.
void EngineHeadphones::SetCue(Source source, bool cued) {
  CueBus& cue = engine_->GetMixer().Cue();
  cue.SetCue(LineOf(source), cued);
  if (source == Source::Preview) {
    cue.SetHeadphonesOnly(LineOf(source), cued);
  }
}

void EngineHeadphones::SetMix(double masterShare) {
  engine_->GetMixer().Cue().SetMix(static_cast<float>(masterShare));
}

void EngineHeadphones::SetLevel(double fraction) {
  engine_->GetMixer().Cue().SetLevel(static_cast<float>(fraction * fraction));
}
