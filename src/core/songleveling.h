#pragma once

#include "deck/deck.h"

#include <QObject>

#include <optional>

class SongTable;
class Decks;

// Songs are brought to the target loudness by at most this much either way: more would mostly
// lift a quiet recording's noise or push a loud one hard into the master's limiter.
inline constexpr double kLevelingLimitDb = 12.0;
// A lift never takes a song's true peak above this: the master would have to limit it.
inline constexpr double kLevelingPeakCeilingDbtp = -1.0;

// The gain in dB that brings a song of `loudnessLufs` to `targetLufs`, held to
// +-kLevelingLimitDb; 0 dB with levelling off (no target) or a song whose loudness is not known.
double LevelingGainDb(std::optional<double> targetLufs, std::optional<double> loudnessLufs);
// `gainDb` with a lift held so that the song's true peak stays at or below
// kLevelingPeakCeilingDbtp (a song already above it is not lifted at all); a cut stays as it is.
double PeakSafeGainDb(double gainDb, double truePeakDbtp);

// Levels the songs on deck A and deck B: each deck's player is given the gain that brings its
// song to the target loudness, before the deck's volume, which stays the DJ's. The gain is chosen
// when a song is loaded, and changes after that only where the change cannot be heard as a jump
// from the level the DJ set by ear: while the deck stands at its cue (loaded, opened, sent back
// by Cue, or run to the end of its file, where the next Play starts it over) or while it cannot
// be heard (volume at silence or muted). A paused deck plays on from where it was heard, so a
// loudness found or a setting changed while it plays or stands paused waits until it stands at
// its cue, falls silent, or loads its next song.
class SongLeveling : public QObject {
  Q_OBJECT
public:
  SongLeveling(Decks& decks, const SongTable& songs, QObject* parent = nullptr);

  // Follows the decks: each load of a file, each start, pause and stop, and each change of
  // whether the deck is heard, which lets it take the gain waiting for it.
  void ConnectDecks();
  // The loudness songs are levelled to; none turns levelling off (every song at 0 dB).
  void SetTarget(std::optional<double> targetLufs);
  std::optional<double> Target() const { return target_; }
  // Every deck whose level may change takes the gain its song calls for now (a song's loudness
  // became known).
  void Refresh();

private:
  double WantedGainDb(int deck) const;
  bool MayLevel(int deck) const;
  void LevelIfAllowed(int deck);

  Decks& decks_;
  const SongTable& songs_;
  std::optional<double> target_;
};
