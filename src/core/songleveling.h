#pragma once

#include <QObject>

#include <optional>

class SongTable;
class Decks;

// Songs are brought to the target loudness by at most this much either way: more would mostly
// lift a quiet recording's noise or push a loud one hard into the master's limiter.
inline constexpr double kLevelingLimitDb = 12.0;

// The gain in dB that brings a song of `loudnessLufs` to `targetLufs`, held to
// +-kLevelingLimitDb; 0 dB with levelling off (no target) or a song whose loudness is not known.
double LevelingGainDb(std::optional<double> targetLufs, std::optional<double> loudnessLufs);

// Levels the songs on deck A and deck B: each deck's player is given the gain that brings its
// song to the target loudness, before the deck's volume, which stays the DJ's. The gain is chosen
// when a song is loaded, and changes after that only while the deck stands (stopped or paused):
// a loudness found or a setting changed while the deck plays waits until it stops or loads its
// next song, so a song's level never moves under the listener.
class SongLeveling : public QObject {
  Q_OBJECT
public:
  SongLeveling(Decks& decks, const SongTable& songs, QObject* parent = nullptr);

  // Follows the decks: each load of a file, and each time a deck comes to stand (opened,
  // paused, stopped, ended), which lets it take the gain waiting for it.
  void ConnectDecks();
  // The loudness songs are levelled to; none turns levelling off (every song at 0 dB).
  void SetTarget(std::optional<double> targetLufs);
  std::optional<double> Target() const { return target_; }
  // Every standing deck takes the gain its song calls for now (a song's loudness became known).
  void Refresh();

private:
  double WantedGainDb(int deck) const;
  void LevelIfStanding(int deck);

  Decks& decks_;
  const SongTable& songs_;
  std::optional<double> target_;
};
