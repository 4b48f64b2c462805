#include "engine/mix/resampler.h"

#include "engine/realtimeguard.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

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
// A position this close to a grid fraction (in grid fractions) is on it: moving it there is a
// shift below a millionth of a grid fraction, far below anything audible.
constexpr double kOnGrid = 1e-6;
// A block at least this long brings a position between grid fractions onto the grid; a shorter
// one would have to change the step too much, and keeps the plain step.
constexpr int kMinFramesToReachGrid = 64;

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

// Adds eight taps to each channel's sum: the coefficients `c` times the history from `left` and
// from `right`. The copies are unaligned vector loads.
[[gnu::always_inline]] inline void AddTaps(const Lanes& c, const float* left, const float* right,
                                           Lanes& sumLeft, Lanes& sumRight) {
  Lanes l;
  Lanes r;
  std::memcpy(&l, left, sizeof l);
  std::memcpy(&r, right, sizeof r);
  sumLeft += c * l;
  sumRight += c * r;
}

// Writes the sum of `left`'s lanes and the sum of `right`'s lanes as one stereo frame. The two
// reductions share their additions: each step adds the halves of a vector holding both channels.
[[gnu::always_inline]] inline void StoreSums(const Lanes& left, const Lanes& right,
                                             float* interleavedStereo) {
  using Quad = float __attribute__((vector_size(4 * sizeof(float))));
  using Pair = float __attribute__((vector_size(2 * sizeof(float))));
  const Lanes halves = __builtin_shufflevector(left, right, 0, 1, 2, 3, 8, 9, 10, 11) +
                       __builtin_shufflevector(left, right, 4, 5, 6, 7, 12, 13, 14, 15);
  const Quad quarters = __builtin_shufflevector(halves, halves, 0, 1, 4, 5) +
                        __builtin_shufflevector(halves, halves, 2, 3, 6, 7);
  const Pair sums = __builtin_shufflevector(quarters, quarters, 0, 2) +
                    __builtin_shufflevector(quarters, quarters, 1, 3);
  std::memcpy(interleavedStereo, &sums, sizeof sums);
}

// Where the output's position lies in the input history.
struct Position {
  int next;         // the frame at or before it
  double fraction;  // how far past `next`, in [0, 1)
};

// The same on a grid of fractions: `phase` of `phases` of a frame past `next`.
struct GridPosition {
  int next;
  int phase;
};

// A constant step on a grid: `whole` frames and `phase` of `phases` of a frame.
struct GridStep {
  int whole;
  int phase;
  int phases;
};

// The hot loops of playback are built for the processor's widest vectors where it has them. Not
// under ThreadSanitizer, which instruments the resolver that picks a clone, and the loader runs
// that before the sanitizer has started.
#if defined(__x86_64__) && !defined(KORVEL_THREAD_SANITIZER)
#define KORVEL_WIDEST_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define KORVEL_WIDEST_VECTORS
#endif

// Writes output frames [from, to) of a block whose step starts at `stepFrom` and grows by `slope`
// per frame, until the history in [0, filled) runs out; returns the frames written.
KORVEL_WIDEST_VECTORS
int Interpolate(const float* table, const float* leftHistory, const float* rightHistory, int filled,
                Position& position, float* interleavedStereo, int from, int to, double stepFrom,
                double slope) {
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
    // Eight taps at a time, in vector registers: one multiply-add per tap and channel.
    const Lanes weight = Lanes{} + between;
    Lanes sumLeft = {};
    Lanes sumRight = {};
    for (int tap = 0; tap < kTaps; tap += kLanes) {
      Lanes c;
      Lanes d;
      std::memcpy(&c, coefficients + tap, sizeof c);
      std::memcpy(&d, differences + tap, sizeof d);
      AddTaps(c + weight * d, left + tap, right + tap, sumLeft, sumRight);
    }
    StoreSums(sumLeft, sumRight, interleavedStereo + 2 * i);
    position.fraction += stepFrom + slope * (i + 0.5);
    const int whole = static_cast<int>(position.fraction);
    position.next += whole;
    position.fraction -= whole;
  }
  return to - from;
}

// The same for a constant step on a grid, with `table` holding each grid phase's kernel ready to
// use: per tap one multiply-add per channel, and whole numbers for the position.
KORVEL_WIDEST_VECTORS
int InterpolateOnGrid(const float* table, const float* leftHistory, const float* rightHistory,
                      int filled, GridPosition& position, float* interleavedStereo, int from,
                      int to, GridStep step) {
  constexpr int kTaps = Resampler::kTaps;
  // In registers for the loop: written through `position`, it would be stored every frame, as
  // the output might overlap it.
  int next = position.next;
  int phase = position.phase;
  int i = from;
  for (; i < to && next + kTaps / 2 < filled; ++i) {
    const float* coefficients = table + phase * kTaps;
    const float* left = leftHistory + next - kTapsBefore;
    const float* right = rightHistory + next - kTapsBefore;
    Lanes sumLeft = {};
    Lanes sumRight = {};
    for (int tap = 0; tap < kTaps; tap += kLanes) {
      Lanes c;
      std::memcpy(&c, coefficients + tap, sizeof c);
      AddTaps(c, left + tap, right + tap, sumLeft, sumRight);
    }
    StoreSums(sumLeft, sumRight, interleavedStereo + 2 * i);
    next += step.whole;
    phase += step.phase;
    if (phase >= step.phases) {
      phase -= step.phases;
      ++next;
    }
  }
  position = {next, phase};
  return i - from;
}

}  // namespace

Resampler::Resampler(Input& input)
    : input_(input),
      table_(static_cast<std::size_t>(kPhases) * 2 * kTaps),
      gridTable_(static_cast<std::size_t>(kMaxGridPhases) * kTaps),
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
  gridPhases_ = 0;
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

// Tabulates the kernel at the fractions k / `phases` of a frame, blended from the fine table as a
// varying step blends it at those fractions.
void Resampler::UseGrid(int phases) {
  if (phases == gridPhases_) {
    return;
  }
  gridPhases_ = phases;
  for (int phase = 0; phase < phases; ++phase) {
    const double finePosition = static_cast<double>(phase) / phases * kPhases;
    const int fine = static_cast<int>(finePosition);
    const float between = static_cast<float>(finePosition - fine);
    const float* coefficients = table_.data() + fine * 2 * kTaps;
    const float* differences = coefficients + kTaps;
    float* row = gridTable_.data() + phase * kTaps;
    for (int tap = 0; tap < kTaps; ++tap) {
      row[tap] = coefficients[tap] + between * differences[tap];
    }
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
    Copy(interleavedStereo, frames);
  } else {
    RenderVarying(interleavedStereo, frames, stepFrom, stepTo);
  }
}

void Resampler::Render(float* interleavedStereo, int frames, Ratio step) {
  const int divisor = std::gcd(step.inputFrames, step.outputFrames);
  const Ratio reduced{step.inputFrames / divisor, step.outputFrames / divisor};
  const double value = static_cast<double>(reduced.inputFrames) / reduced.outputFrames;
  if (frames <= 0 || reduced.outputFrames > kMaxGridPhases) {
    Render(interleavedStereo, frames, value, value);
    return;
  }
  UseCutoff(CutoffFor(value));
  const int phases = reduced.outputFrames;
  const double gridPosition = fraction_ * phases;
  int phase = static_cast<int>(std::round(gridPosition));
  if (std::fabs(gridPosition - phase) > kOnGrid) {
    // Between two grid fractions (after other steps): reach the next one at the block's end.
    // The step grows by less than one grid fraction over the block's length, a change of pitch
    // far below hearing (under 0.2 cents at 147/160 and 64 frames).
    const double toGrid =
        frames >= kMinFramesToReachGrid ? (std::ceil(gridPosition) - gridPosition) / phases : 0;
    RenderVarying(interleavedStereo, frames, value + toGrid / frames, value + toGrid / frames);
    return;
  }
  if (phase == phases) {
    ++next_;
    phase = 0;
  }
  fraction_ = static_cast<double>(phase) / phases;
  if (IsPlainCopy(value, value)) {
    Copy(interleavedStereo, frames);
  } else {
    UseGrid(phases);
    RenderOnGrid(interleavedStereo, frames, phase, reduced);
  }
}

// Same speed, on whole frames: the kernel is the frame itself.
void Resampler::Copy(float* interleavedStereo, int frames) {
  for (int i = 0; i < frames; ++i) {
    EnsureInputUpTo(0);
    interleavedStereo[2 * i] = left_[next_];
    interleavedStereo[2 * i + 1] = right_[next_];
    ++next_;
  }
}

void Resampler::RenderVarying(float* interleavedStereo, int frames, double stepFrom,
                              double stepTo) {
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

void Resampler::RenderOnGrid(float* interleavedStereo, int frames, int phase, Ratio step) {
  const GridStep gridStep{step.inputFrames / step.outputFrames,
                          step.inputFrames % step.outputFrames, step.outputFrames};
  GridPosition position{next_, phase};
  for (int done = 0; done < frames;) {
    EnsureInputUpTo(kTaps / 2);
    position.next = next_;
    done += InterpolateOnGrid(gridTable_.data(), left_.data(), right_.data(), filled_, position,
                              interleavedStereo, done, frames, gridStep);
    next_ = position.next;
  }
  fraction_ = static_cast<double>(position.phase) / step.outputFrames;
}
