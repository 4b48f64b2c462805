#pragma once

#include "analysis/truepeakmeter.h"

#include <ebur128.h>

#include <optional>

// Integrated loudness (LUFS, EBU R128, by libebur128) and true peak (dBTP) of a stereo sound,
// fed a block at a time.
class LoudnessMeter {
public:
  struct Reading {
    double integratedLufs;
    double truePeakDbtp;
  };

  explicit LoudnessMeter(int sampleRate);
  ~LoudnessMeter();
  LoudnessMeter(const LoudnessMeter&) = delete;
  LoudnessMeter& operator=(const LoudnessMeter&) = delete;

  void Add(const float* interleavedStereo, int frames);
  // Nothing when the sound was too short or too quiet to gate (below -70 LUFS throughout).
  std::optional<Reading> Finish() const;

private:
  ebur128_state* state_;
  TruePeakMeter truePeak_;
};
