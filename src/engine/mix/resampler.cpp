#include "engine/mix/resampler.h"

#include "engine/realtimeguard.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Taps before the frame at or before the output's position; the rest (kTaps / 2) lie after it.
constexpr int kTapsBefore = Resampler::kTaps / 2 - 1;
// History kept between blocks: refilling moves the few frames still needed to the front.
constexpr int kBufferFrames = 4096;
// Kaiser window shape: stopband near -90 dB, and the kernel's error across phases near -100 dB
// for a bare sine of 1 kHz, the most exposing signal there is.
constexpr double kKaiserBeta = 9.0;
// Cutoffs are rounded down to this grid, so a moving pitch rebuilds the table only now and then.
constexpr double kCutoffGrid = 512;

// Zeroth-order modified Bessel function of the first kind, by its power series.
double BesselI0(double x) {
  double sum = 1;
  double term = 1;
  for (int k = 1; k < 50 && term > sum * 1e-17; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
  }
  return sum;
}

// Offset of tap `tap` from the output's position at phase `phase`, in input frames.
double TapOffset(int tap, int phase) {
  return tap - kTapsBefore - static_cast<double>(phase) / Resampler::kPhases;
}

// The window at every tap of every phase (kPhases + 1 rows), computed once: it does not depend
// on the cutoff, so a new cutoff only needs the sinc.
const std::vector<double>& KaiserWindow() {
  static const std::vector<double> window = [] {
    std::vector<double> values((Resampler::kPhases + 1) * Resampler::kTaps);
    const double half = Resampler::kTaps / 2.0;
    for (int phase = 0; phase <= Resampler::kPhases; ++phase) {
      for (int tap = 0; tap < Resampler::kTaps; ++tap) {
        const double x = TapOffset(tap, phase) / half;
        values[phase * Resampler::kTaps + tap] =
            BesselI0(kKaiserBeta * std::sqrt(std::max(0.0, 1 - x * x))) / BesselI0(kKaiserBeta);
      }
    }
    return values;
  }();
  return window;
}

// Eight floats that the compiler keeps in vector registers (one on AVX, two on SSE).
constexpr int kLanes = 8;
using Lanes = float __attribute__((vector_size(kLanes * sizeof(float))));
static_assert(Resampler::kTaps % kLanes == 0);

// Where the output's position lies in the input history.
struct Position {
  int next;         // the frame at or before it
  double fraction;  // how far past `next`, in [0, 1)
};

// Writes output frames [from, to) of a block whose step starts at `stepFrom` and grows by `slope`
// per frame, until the history in [0, filled) runs out; returns the frames written. The hot loop
// of playback: built for the processor's widest vectors where it has them. Not under
// ThreadSanitizer, which instruments the resolver that picks a clone, and the loader runs that
// before the sanitizer has started.
#if defined(__x86_64__) && !defined(KORVEL_THREAD_SANITIZER)
__attribute__((target_clones("avx2", "default")))
#endif
int Interpolate(const float* table, const float* leftHistory, const float* rightHistory,
                int filled, Position& position, float* interleavedStereo, int from, int to,
                double stepFrom, double slope) {
  constexpr int kTaps = Resampler::kTaps;
  for (int i = from; i < to; ++i) {
    if (position.next + kTaps / 2 >= filled) {
      return i - from;
    }
    const double phasePosition = position.fraction * Resampler::kPhases;
    const int phase = static_cast<int>(phasePosition);
    const float between = static_cast<float>(phasePosition - phase);
    const float* coefficients = table + phase * 2 * kTaps;
    const float* differences = coefficients + kTaps;
    const float* left = leftHistory + position.next - kTapsBefore;
    const float* right = rightHistory + position.next - kTapsBefore;
    // Eight taps at a time, in vector registers: one multiply-add per tap and channel. The
    // copies are unaligned vector loads.
    const Lanes weight = Lanes{} + between;
    Lanes sumLeft = {};
    Lanes sumRight = {};
    for (int tap = 0; tap < kTaps; tap += kLanes) {
      Lanes c;
      Lanes d;
      Lanes l;
      Lanes r;
      std::memcpy(&c, coefficients + tap, sizeof c);
      std::memcpy(&d, differences + tap, sizeof d);
      std::memcpy(&l, left + tap, sizeof l);
      std::memcpy(&r, right + tap, sizeof r);
      c += weight * d;
      sumLeft += c * l;
      sumRight += c * r;
    }
    float outLeft = 0;
    float outRight = 0;
    for (int lane = 0; lane < kLanes; ++lane) {
      outLeft += sumLeft[lane];
      outRight += sumRight[lane];
    }
    interleavedStereo[2 * i] = outLeft;
    interleavedStereo[2 * i + 1] = outRight;
    position.fraction += stepFrom + slope * (i + 0.5);
    const int whole = static_cast<int>(position.fraction);
    position.next += whole;
    position.fraction -= whole;
  }
  return to - from;
}

}  // namespace

Resampler::Resampler(Input& input)
    : input_(input),
      table_(static_cast<std::size_t>(kPhases) * 2 * kTaps),
      left_(kBufferFrames),
      right_(kBufferFrames),
      interleaved_(2 * kReadFrames) {
  KORVEL_ASSERT_NOT_REALTIME();
  UseCutoff(1.0);
  Reset();
}

double Resampler::CutoffFor(double step) {
  return step <= 1 ? 1.0 : std::floor(kCutoffGrid / step) / kCutoffGrid;
}

void Resampler::UseCutoff(double cutoff) {
  if (cutoff != cutoff_) {
    cutoff_ = cutoff;
    BuildTable(cutoff);
  }
}

// Fills the table for `cutoff`: each phase's windowed sinc, scaled to a gain of exactly one at
// 0 Hz, then each phase's difference to the next. Runs on the audio thread when the speed
// crosses to a new cutoff, so the sines come from a rotation instead of a call per tap.
void Resampler::BuildTable(double cutoff) {
  const std::vector<double>& window = KaiserWindow();
  const double turnCos = std::cos(M_PI * cutoff / kPhases);  // from one phase to the next
  const double turnSin = std::sin(M_PI * cutoff / kPhases);
  double sine[kTaps];
  double cosine[kTaps];
  for (int tap = 0; tap < kTaps; ++tap) {
    sine[tap] = std::sin(M_PI * cutoff * TapOffset(tap, 0));
    cosine[tap] = std::cos(M_PI * cutoff * TapOffset(tap, 0));
  }
  double current[kTaps];
  double next[kTaps];
  for (int phase = 0; phase <= kPhases; ++phase) {
    double sum = 0;
    for (int tap = 0; tap < kTaps; ++tap) {
      const double offset = TapOffset(tap, phase);
      const double sinc = std::fabs(offset) < 1e-12 ? cutoff : sine[tap] / (M_PI * offset);
      next[tap] = sinc * window[phase * kTaps + tap];
      sum += next[tap];
      const double rotated = sine[tap] * turnCos - cosine[tap] * turnSin;
      cosine[tap] = cosine[tap] * turnCos + sine[tap] * turnSin;
      sine[tap] = rotated;
    }
    for (double& c : next) {
      c /= sum;
    }
    if (phase == 0 && cutoff == 1.0) {
      // At whole frames the full-band kernel is exactly the frame itself.
      std::fill(next, next + kTaps, 0.0);
      next[kTapsBefore] = 1.0;
    }
    if (phase > 0) {
      float* row = table_.data() + (phase - 1) * 2 * kTaps;
      for (int tap = 0; tap < kTaps; ++tap) {
        row[tap] = static_cast<float>(current[tap]);
        row[kTaps + tap] = static_cast<float>(next[tap] - current[tap]);
      }
    }
    std::copy(next, next + kTaps, current);
  }
}

void Resampler::Reset() {
  std::fill(left_.begin(), left_.begin() + kTapsBefore, 0.0f);
  std::fill(right_.begin(), right_.begin() + kTapsBefore, 0.0f);
  filled_ = next_ = kTapsBefore;
  fraction_ = 0;
}

void Resampler::EnsureInputUpTo(int framesAfterNext) {
  while (next_ + framesAfterNext >= filled_) {
    ReadMore();
  }
}

void Resampler::ReadMore() {
  const int capacity = static_cast<int>(left_.size());
  if (filled_ + kReadFrames > capacity) {
    // Keep the history the kernel still reaches (or, after a step longer than the buffer,
    // drop all of it and read on towards the position).
    const int keepFrom = std::min(next_ - kTapsBefore, filled_);
    std::copy(left_.begin() + keepFrom, left_.begin() + filled_, left_.begin());
    std::copy(right_.begin() + keepFrom, right_.begin() + filled_, right_.begin());
    next_ -= keepFrom;
    filled_ -= keepFrom;
  }
  input_.Read(interleaved_.data(), kReadFrames);
  for (int i = 0; i < kReadFrames; ++i) {
    left_[filled_ + i] = interleaved_[2 * i];
    right_[filled_ + i] = interleaved_[2 * i + 1];
  }
  filled_ += kReadFrames;
}

bool Resampler::IsPlainCopy(double stepFrom, double stepTo) const {
  return stepFrom == 1.0 && stepTo == 1.0 && fraction_ == 0.0 && cutoff_ == 1.0;
}

void Resampler::Render(float* interleavedStereo, int frames, double stepFrom, double stepTo) {
  if (frames <= 0) {
    return;
  }
  UseCutoff(CutoffFor(std::max(stepFrom, stepTo)));
  if (IsPlainCopy(stepFrom, stepTo)) {
    // Same speed, on whole frames: the kernel is the frame itself.
    for (int i = 0; i < frames; ++i) {
      EnsureInputUpTo(0);
      interleavedStereo[2 * i] = left_[next_];
      interleavedStereo[2 * i + 1] = right_[next_];
      ++next_;
    }
    return;
  }
  const double slope = (stepTo - stepFrom) / frames;
  Position position{next_, fraction_};
  for (int done = 0; done < frames;) {
    EnsureInputUpTo(kTaps / 2);
    position.next = next_;
    done += Interpolate(table_.data(), left_.data(), right_.data(), filled_, position,
                        interleavedStereo, done, frames, stepFrom, slope);
    next_ = position.next;
  }
  fraction_ = position.fraction;
}
