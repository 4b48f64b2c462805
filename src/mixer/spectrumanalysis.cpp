/*
 * Turns blocks of mono samples into per-band levels for the spectrum strip. Configure fixes the
 * transform size, Hann window and FFTW plan and resets the levels. Feed windows the newest samples
 * and runs the plan, maps bins to bands once per sample rate through UseBinsFor, and lets each
 * band's level rise at once or ease down.
 */
#include "mixer/spectrumanalysis.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>

// FFTW's buffers and plan for one size, real input to half-complex output.
struct SpectrumAnalysis::Plan {
  explicit Plan(int samples)
      : size(samples),
        input(fftwf_alloc_real(samples)),
        output(fftwf_alloc_complex(samples / 2 + 1)),
        plan(fftwf_plan_dft_r2c_1d(samples, input, output, FFTW_ESTIMATE)) {}
  ~Plan() {
    fftwf_destroy_plan(plan);
    fftwf_free(output);
    fftwf_free(input);
  }
  Plan(const Plan&) = delete;
  Plan& operator=(const Plan&) = delete;

  const int size;
  float* input;
  fftwf_complex* output;
  fftwf_plan plan;
};

SpectrumAnalysis::SpectrumAnalysis() { Configure(SpectrumSettings()); }

SpectrumAnalysis::~SpectrumAnalysis() = default;

void SpectrumAnalysis::Configure(const SpectrumSettings& settings) {
  settings_ = settings;
  // A size FFTW and the window can work with: a power of two from 32 to 16384.
  int size = 32;
  // Rounded up to a power of two: fftSize 300 becomes 512, 256 stays 256, and 0 or less becomes
  // 32.
  while (size < settings_.fftSize && size < 16384) {
    size *= 2;
  }
  settings_.fftSize = static_cast<std::int16_t>(std::min<int>(size, 16384));
  settings_.bandCount = std::max<std::int16_t>(1, settings_.bandCount);
  settings_.sampleRateHz = std::max(1000, settings_.sampleRateHz);
  // Plan and window are rebuilt only when the size changes; levels always restart at 0, and the
  // zeroed rate makes the band bins be worked out again.
  if (!plan_ || plan_->size != size) {
    plan_ = std::make_unique<Plan>(size);
    window_.resize(size);
    for (int i = 0; i < size; ++i) {
      window_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * M_PI * i / (size - 1)));
    }
  }
  levels_.assign(settings_.bandCount, 0.0f);
  bandBinsRateHz_ = 0;
}

double SpectrumAnalysis::BandEdgeHz(int edge) const {
  // The top is held between 80 Hz and sampleRateHz, so edge 0 is 40 Hz and edge bandCount is the
  // top; with 70 bands and 15500 Hz, edge 35 lies near 787 Hz.
  const double top =
      std::clamp<double>(settings_.topFrequencyHz, kLowestHz * 2, settings_.sampleRateHz);
  return kLowestHz * std::pow(top / kLowestHz, static_cast<double>(edge) / settings_.bandCount);
}

int SpectrumAnalysis::BandOf(double frequencyHz) const {
  for (int band = 0; band < settings_.bandCount; ++band) {
    if (frequencyHz >= BandEdgeHz(band) && frequencyHz < BandEdgeHz(band + 1)) {
      return band;
    }
  }
  return -1;
}

void SpectrumAnalysis::UseBinsFor(int sampleRateHz) {
  if (sampleRateHz == bandBinsRateHz_) {
    return;
  }
  bandBinsRateHz_ = sampleRateHz;
  const int size = plan_->size;
  const double binHz = static_cast<double>(sampleRateHz) / size;
  bandBins_.resize(settings_.bandCount);
  for (int band = 0; band < settings_.bandCount; ++band) {
    // A band narrower than a bin takes the bin nearest its middle.
    const double low = BandEdgeHz(band), high = BandEdgeHz(band + 1);
    // At 44100 Hz and 256 samples a bin is about 172 Hz; the first band, 40 to 43.6 Hz, gives
    // first 1 and last 0, so it takes bin round(41.7 / 172) = 0.
    int first = static_cast<int>(std::ceil(low / binHz));
    int last = static_cast<int>(std::ceil(high / binHz)) - 1;
    if (last < first) {
      first = last = static_cast<int>(std::lround(std::sqrt(low * high) / binHz));
    }
    bandBins_[band] = {first, std::min(last, size / 2)};
  }
}

void SpectrumAnalysis::Feed(const float* samples, int count, int sampleRateHz) {
  if (count <= 0) {
    std::fill(levels_.begin(), levels_.end(), 0.0f);  // nothing plays: every band rests
    return;
  }
  const int size = plan_->size;
  const int used = std::min(count, size);
  std::fill(plan_->input, plan_->input + size, 0.0f);
  for (int i = 0; i < used; ++i) {
    // The newest samples fill the buffer's end and its front stays zero: 100 samples into 256 land
    // at 156..255, each weighted by the window at the same position.
    plan_->input[size - used + i] = samples[count - used + i] * window_[size - used + i];
  }
  fftwf_execute(plan_->plan);
  UseBinsFor(sampleRateHz);
  // A full-scale sine gives a bin of size / 4 through the Hann window.
  const double fullScale = size / 4.0;
  const float fall = settings_.fallPerFrame / 100.0f;
  for (int band = 0; band < settings_.bandCount; ++band) {
    // The loudest bin, compared by its square: one root per band, not per bin.
    double power = 0;
    for (int bin = bandBins_[band].first; bin <= bandBins_[band].last; ++bin) {
      const double re = plan_->output[bin][0];
      const double im = plan_->output[bin][1];
      power = std::max(power, re * re + im * im);
    }
    const double amplitude = std::sqrt(power) / fullScale;
    const double level = settings_.logarithmicLevels
                             ? 1 + 20 * std::log10(std::max(amplitude, 1e-9)) / kRangeDb
                             : amplitude;
    const float shown = static_cast<float>(std::clamp(level, 0.0, 1.0));
    // A louder band jumps up at once; a quieter one drops at most fallPerFrame hundredths, 0.02
    // per Feed with the default 2.
    levels_[band] = std::max(shown, levels_[band] - fall);
  }
}
