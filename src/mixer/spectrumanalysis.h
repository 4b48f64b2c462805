#pragma once

#include "mixer/spectrumsettings.h"

#include <memory>
#include <vector>

// The spectrum's numbers: the newest `fftSize` samples through a Hann window and FFTW, the
// bins gathered into `bandCount` bands spaced evenly in octaves from kLowestHz up to the top
// frequency, each band's level a fraction of the strip's height (0 silent, 1 full scale; in
// decibels over kRangeDb when the record asks for logarithmic levels). A band rises at once and
// falls by at most `fallPerFrame` hundredths per frame, so the picture does not flicker.
// User-interface thread (never the audio thread).
class SpectrumAnalysis {
public:
  static constexpr double kLowestHz = 40;
  static constexpr double kRangeDb = 60;

  SpectrumAnalysis();
  ~SpectrumAnalysis();

  void Configure(const SpectrumSettings& settings);
  // Mono samples at `sampleRateHz`, newest last; only the newest fftSize count. No samples:
  // nothing plays, and every band rests at 0.
  void Feed(const float* samples, int count, int sampleRateHz);

  const std::vector<float>& Levels() const { return levels_; }
  // The band holding `frequencyHz`, or -1 outside the bands.
  int BandOf(double frequencyHz) const;
  // The rate the analysis expects its samples at: twice the record's highest frequency.
  int CaptureRateHz() const { return 2 * settings_.sampleRateHz; }
  const SpectrumSettings& Settings() const { return settings_; }

private:
  struct Plan;
  double BandEdgeHz(int edge) const;
  // Each band's first and last bin for samples at `sampleRateHz`, worked out once per rate.
  void UseBinsFor(int sampleRateHz);

  SpectrumSettings settings_;
  std::unique_ptr<Plan> plan_;
  std::vector<float> window_;
  std::vector<float> levels_;
  struct BinRange {
    int first;
    int last;
  };
  std::vector<BinRange> bandBins_;
  int bandBinsRateHz_ = 0;  // the rate bandBins_ is for; 0 when it must be worked out
};
