#include "analysis/downbeatfinder.h"

#include <dsp/tempotracking/DownBeat.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The spectral difference looks at the sound below a few hundred Hz (kicks, bass, the body of
// snares and chords): the sound is brought down to no less than this rate.
constexpr double kLowestRate = 2000;
// DownBeat takes a beat into a frame of at least 1.3 s: beats further apart are not compared.
constexpr double kLongestBeatSeconds = 1.3;
constexpr float kSampleScale = 32767.0f;

int FactorFor(int sampleRate) {
  int factor = 1;
  while (sampleRate / (2.0 * factor) >= kLowestRate) {
    factor *= 2;
  }
  return factor;
}

// Adds the spectral difference DownBeat finds going into each beat of one run of beats (in
// samples of `audio`; the first is beat `firstBeat` of the grid) to the sums of the beat of the
// bar it falls on.
void AddChanges(DownBeat& downbeat, const std::vector<float>& audio, std::int64_t firstBeat,
                const std::vector<double>& beats, std::array<double, BeatGrid::kBeatsPerBar>& sums,
                std::array<int, BeatGrid::kBeatsPerBar>& counts) {
  if (beats.size() < 2 * BeatGrid::kBeatsPerBar) {
    return;
  }
  std::vector<int> downbeats;
  downbeat.findDownBeats(audio.data(), audio.size(), beats, downbeats);
  std::vector<double> changes;
  downbeat.getBeatSD(changes);
  // Change j is from beat j to beat j + 1. findDownBeats scales its first few changes in place
  // when it weighs them: those are left out.
  for (std::size_t j = BeatGrid::kBeatsPerBar; j < changes.size(); ++j) {
    const std::int64_t beat = firstBeat + static_cast<std::int64_t>(j) + 1;
    const auto bar = static_cast<std::size_t>(
        ((beat % BeatGrid::kBeatsPerBar) + BeatGrid::kBeatsPerBar) % BeatGrid::kBeatsPerBar);
    sums[bar] += changes[j];
    ++counts[bar];
  }
}

}  // namespace

DownbeatFinder::DownbeatFinder(int sampleRate)
    : factor_(FactorFor(sampleRate)),
      lowRate_(static_cast<double>(sampleRate) / factor_),
      previous_(static_cast<std::size_t>(factor_), 0.0f) {
  block_.reserve(static_cast<std::size_t>(factor_));
}

DownbeatFinder::~DownbeatFinder() = default;

void DownbeatFinder::Add(const float* samples, int count) {
  for (int i = 0; i < count; ++i) {
    block_.push_back(samples[i]);
    if (block_.size() == previous_.size()) {
      AddLow(Decimated());
      std::swap(block_, previous_);
      block_.clear();
    }
  }
}

// The sound at the low rate: each sample a triangle over the last two blocks, which leaves
// the sound that would fold into the few hundred Hz DownBeat looks at 38 dB down or more, at a
// fraction of a proper low-pass filter's cost.
float DownbeatFinder::Decimated() const {
  const std::size_t factor = previous_.size();
  float sum = 0;
  for (std::size_t i = 0; i < factor; ++i) {
    sum += static_cast<float>(i) * previous_[i] + static_cast<float>(factor - i) * block_[i];
  }
  return sum / static_cast<float>(factor * factor);
}

void DownbeatFinder::AddLow(float sample) {
  const auto pieceSamples = static_cast<std::size_t>(kPieceSeconds * lowRate_);
  if (current_.samples.empty()) {
    current_.firstSample = lowSamples_;
  }
  current_.samples.push_back(static_cast<std::int16_t>(
      std::lround(std::clamp(sample * kSampleScale, -kSampleScale, kSampleScale))));
  ++lowSamples_;
  if (current_.samples.size() == pieceSamples) {
    EndPiece();
  }
}

void DownbeatFinder::EndPiece() {
  if (pieceNumber_++ % keepEvery_ == 0) {
    pieces_.push_back(std::move(current_));
  }
  current_ = {};
  if (pieces_.size() <= kPiecesKept) {
    return;
  }
  // Every second piece kept goes, and from now on only every second piece is kept.
  std::vector<Piece> thinned;
  for (std::size_t i = 0; i < pieces_.size(); i += 2) {
    thinned.push_back(std::move(pieces_[i]));
  }
  pieces_ = std::move(thinned);
  keepEvery_ *= 2;
}

int DownbeatFinder::Find(const BeatGrid& grid) const {
  if (!grid.Valid()) {
    return 0;
  }
  std::vector<const Piece*> pieces;
  for (const Piece& piece : pieces_) {
    pieces.push_back(&piece);
  }
  if (!current_.samples.empty() && pieceNumber_ % keepEvery_ == 0) {
    pieces.push_back(&current_);
  }
  DownBeat downbeat(static_cast<float>(lowRate_), 1, 1);
  downbeat.setBeatsPerBar(BeatGrid::kBeatsPerBar);
  std::array<double, BeatGrid::kBeatsPerBar> sums{};
  std::array<int, BeatGrid::kBeatsPerBar> counts{};
  for (const Piece* piece : pieces) {
    const std::vector<float> audio(piece->samples.begin(), piece->samples.end());
    const double startSeconds = static_cast<double>(piece->firstSample) / lowRate_;
    const double endSeconds = startSeconds + static_cast<double>(audio.size()) / lowRate_;
    // The piece's beats, in runs no two of whose beats lie too far apart to compare.
    std::vector<double> run;
    std::int64_t runStart = 0;
    auto beat = static_cast<std::int64_t>(std::ceil(grid.BeatPosition(startSeconds)));
    for (double at = grid.BeatTime(static_cast<double>(beat)); at < endSeconds;
         at = grid.BeatTime(static_cast<double>(++beat))) {
      const double sample = (at - startSeconds) * lowRate_;
      if (!run.empty() && sample - run.back() > kLongestBeatSeconds * lowRate_) {
        AddChanges(downbeat, audio, runStart, run, sums, counts);
        run.clear();
      }
      if (run.empty()) {
        runStart = beat;
      }
      run.push_back(sample);
    }
    AddChanges(downbeat, audio, runStart, run, sums, counts);
  }
  int best = 0;
  double bestChange = -1;
  for (int bar = 0; bar < BeatGrid::kBeatsPerBar; ++bar) {
    const auto at = static_cast<std::size_t>(bar);
    const double change = counts[at] > 0 ? sums[at] / counts[at] : 0;
    if (change > bestChange) {
      bestChange = change;
      best = bar;
    }
  }
  return best;
}
