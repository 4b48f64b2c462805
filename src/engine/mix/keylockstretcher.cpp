#include "engine/mix/keylockstretcher.h"

#include "engine/realtimeguard.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>

namespace {

using RubberBand::RubberBandStretcher;

RubberBandStretcher::Options OptionsFor(KeyLockStretcher::Engine engine) {
  // Real-time mode, never a thread of its own. The pitch is never shifted (only the time ratio
  // moves, which is smooth in any mode), so the high-consistency pitch method, which runs a
  // resampler at every ratio and costs two thirds more, would buy nothing.
  RubberBandStretcher::Options options =
      RubberBandStretcher::OptionProcessRealTime | RubberBandStretcher::OptionThreadingNever;
  if (engine == KeyLockStretcher::Engine::FinerShortWindow) {
    return options | RubberBandStretcher::OptionEngineFiner |
           RubberBandStretcher::OptionWindowShort;
  }
  return options | RubberBandStretcher::OptionEngineFaster;
}

// Speeds the stretcher is run through at its making, so each buffer it sizes by the ratio
// exists before the audio thread uses it: the pitch slider's ends and the player's limits.
constexpr double kWarmUpSpeeds[] = {0.84, 1.16, 0.25, 4.0, 1.0};
constexpr int kWarmUpFrames = 8192;

}  // namespace

KeyLockStretcher::KeyLockStretcher(int outputSampleRate, Engine engine)
    : stretcher_(std::make_unique<RubberBandStretcher>(static_cast<std::size_t>(outputSampleRate),
                                                       2, OptionsFor(engine))),
      left_(kFeedFrames),
      right_(kFeedFrames),
      interleaved_(2 * kFeedFrames) {
  KORVEL_ASSERT_NOT_REALTIME();
  stretcher_->setMaxProcessSize(kFeedFrames);
  // The warm-up plays silence.
  class Silence final : public Resampler::Input {
  public:
    void Read(float* interleavedStereo, int frames) override {
      std::fill(interleavedStereo, interleavedStereo + 2 * frames, 0.0f);
    }
  } silence;
  std::vector<float> out(2 * kWarmUpFrames);
  for (const double speed : kWarmUpSpeeds) {
    Reset();
    Render(out.data(), kWarmUpFrames, speed, {1, 1}, silence);
  }
  Reset();
}

KeyLockStretcher::~KeyLockStretcher() = default;

void KeyLockStretcher::Reset() {
  stretcher_->reset();
  resampler_.Reset();
  primed_ = false;
  toDrop_ = 0;
}

int KeyLockStretcher::StartDelayFrames() const {
  return static_cast<int>(stretcher_->getStartDelay());
}

void KeyLockStretcher::Read(float* interleavedStereo, int frames) {
  source_->Read(interleavedStereo, frames);
}

void KeyLockStretcher::SetSpeed(double speed) {
  if (speed != speed_ || !primed_) {
    speed_ = speed;
    stretcher_->setTimeRatio(1.0 / speed);
  }
}

// The pad of silence the stretcher wants before the sound, and the output it owes for it,
// which is dropped: the stretcher's latency never reaches the listener or the position.
void KeyLockStretcher::Prime() {
  std::fill(left_.begin(), left_.end(), 0.0f);
  std::fill(right_.begin(), right_.end(), 0.0f);
  const float* planar[] = {left_.data(), right_.data()};
  for (int pad = static_cast<int>(stretcher_->getPreferredStartPad()); pad > 0;
       pad -= kFeedFrames) {
    stretcher_->process(planar, static_cast<std::size_t>(std::min(pad, kFeedFrames)), false);
  }
  toDrop_ = StartDelayFrames();
  primed_ = true;
}

void KeyLockStretcher::Feed(int frames, Resampler::Ratio rate) {
  resampler_.Render(interleaved_.data(), frames, rate);
  for (int i = 0; i < frames; ++i) {
    left_[i] = interleaved_[2 * i];
    right_[i] = interleaved_[2 * i + 1];
  }
  const float* planar[] = {left_.data(), right_.data()};
  stretcher_->process(planar, static_cast<std::size_t>(frames), false);
}

// Takes up to `frames` (at most kFeedFrames) frames of output into the planar buffers.
int KeyLockStretcher::Retrieve(int frames) {
  float* planar[] = {left_.data(), right_.data()};
  return static_cast<int>(stretcher_->retrieve(planar, static_cast<std::size_t>(frames)));
}

void KeyLockStretcher::Render(float* interleavedStereo, int frames, double speed,
                              Resampler::Ratio rate, Resampler::Input& source) {
  source_ = &source;
  SetSpeed(speed);
  if (!primed_) {
    Prime();
  }
  for (int written = 0; written < frames;) {
    const int available = stretcher_->available();
    if (available <= 0) {
      const auto required = static_cast<int>(stretcher_->getSamplesRequired());
      Feed(std::clamp(required, 1, kFeedFrames), rate);
      continue;
    }
    if (toDrop_ > 0) {
      toDrop_ -= Retrieve(std::min({available, toDrop_, kFeedFrames}));
      continue;
    }
    const int got = Retrieve(std::min({available, frames - written, kFeedFrames}));
    for (int i = 0; i < got; ++i) {
      interleavedStereo[2 * (written + i)] = left_[i];
      interleavedStereo[2 * (written + i) + 1] = right_[i];
    }
    written += got;
  }
}
