#pragma once

#include "beats/beatgrid.h"

#include <cstdint>
#include <vector>

// Finds which beats of a song's grid start its bars, from the sound fed to it in one pass: the
// bass and low middle of each beat (the sound brought down to a few kHz) are compared with the
// beat before, and the beat of the bar where the sound changes most, over the song, is its
// first (qm-dsp's DownBeat, after Davies and Plumbley's spectral difference).
//
// Bounded memory, whatever the song's length: the low sound is kept in pieces of
// kPieceSeconds, at most kPiecesKept of them; a longer song keeps pieces spread evenly over it
// (every second piece is let go when the store is full, and from then on every second piece
// is kept). About 2.6 MB at most.
class DownbeatFinder {
public:
  static constexpr double kPieceSeconds = 30;
  static constexpr std::size_t kPiecesKept = 16;

  explicit DownbeatFinder(int sampleRate);
  ~DownbeatFinder();
  DownbeatFinder(const DownbeatFinder&) = delete;
  DownbeatFinder& operator=(const DownbeatFinder&) = delete;

  // Mono samples, in order.
  void Add(const float* samples, int count);
  // The grid's downbeatOffset: which of its beats (counted from its anchor) starts a bar; 0 for
  // no grid or too little sound to tell.
  int Find(const BeatGrid& grid) const;

private:
  struct Piece {
    std::int64_t firstSample;  // at the low rate, from the song's start
    std::vector<std::int16_t> samples;
  };
  float Decimated() const;
  void AddLow(float sample);
  void EndPiece();

  int factor_;  // input samples to one low-rate sample
  double lowRate_;
  std::vector<float> previous_;  // the last whole block of input
  std::vector<float> block_;     // input waiting for a whole block
  std::int64_t lowSamples_ = 0;  // brought down so far
  std::int64_t pieceNumber_ = 0;
  std::int64_t keepEvery_ = 1;
  Piece current_;
  std::vector<Piece> pieces_;
};
