#pragma once

#include "core/deckstate.h"

#include <QObject>

#include <array>
#include <functional>
#include <set>

class DeckTransport;
class PlaylistModel;
class SongTable;

// Which song automix takes next: none (automix off), the row after the playing song's row, or a
// random row. The three play-mode buttons exclude each other.
enum class PlayMode { Single, Continue, Shuffle };

// Automix: on each tick of tmrTimer, while one deck plays towards its end, the next song is
// loaded onto the other deck and started a crossfade length before the end, so the two overlap.
//
// Per deck: idle (NextArmed 0) -> armed (1; the next song loads or waits on the other deck) when
// more than max(5, L) and at most max(15, L + 10) whole seconds are left, L the crossfade
// length -> idle again once at most L seconds are left and the other deck has been started. The
// start point thus always lies below the arming window, so a deck never arms again after starting
// the other one. A song playing on the other deck is never replaced: a deck arms only while the
// other deck does not run, and a deck already running at the start point is left running. At the
// end of the list nothing is loaded and automix waits. A song that fails to load is skipped on the
// next tick; after kMaxFailedLoads failures in a row automix stops arming until a song opens again.
//
// Picks work on the playlist's displayed rows (sorted or with rows removed as they are) and load
// the picked row's song. The played history, lvPlayed, keeps a pick from repeating a song as long
// as the tries of a pick find another one.
class Automix : public QObject {
  Q_OBJECT
public:
  // A number drawn uniformly from [0, 1).
  using RandomSource = std::function<double()>;

  static constexpr int kArmLowSeconds = 5;
  static constexpr int kArmHighSeconds = 15;
  static constexpr int kMaxFailedLoads = 3;

  Automix(DeckState& decks, const SongTable& songs, const PlaylistModel& rows,
          DeckTransport& transport, QObject* parent = nullptr);

  PlayMode Mode() const { return mode_; }
  void SetMode(PlayMode mode);
  // "AF": while pressed, every tick gives the keyboard focus back to the key-catching control.
  bool AutoFocus() const { return autoFocus_; }
  void SetAutoFocus(bool pressed);
  void SetRandomSource(RandomSource random) { random_ = std::move(random); }

  // Connects the deck players' OpenComplete and Error, to follow the songs automix loads.
  void ConnectPlayers();
  // The tmrTimer tick: deck A, then deck B; a deck without a player ends the decks' work.
  void Tick();
  // The song index to load after the song of the ending deck; 0 when there is none (past the
  // last row in Continue mode, or an empty list). With neither Continue nor Shuffle it is the
  // first row's song.
  int PickNextSong(int deck);
  // Whether lvPlayed holds the song.
  bool Played(int songIndex) const { return lvPlayed_.count(songIndex) != 0; }
  int FailedLoads() const { return failedLoads_; }

  // Events of the deck players, called after the decks have handled them.
  void OpenComplete(int deck);
  void Error(int deck);

signals:
  void playModeChanged(PlayMode mode);
  void autoFocusChanged(bool pressed);
  // A tick with "AF" pressed: the window gives the focus to its key-catching control.
  void focusRequested();

private:
  // Arms or starts for one deck; false when the deck has no player.
  bool TickDeck(int deck);
  bool IsRunning(int deck) const;
  // Plays the other deck unless it is running or has no open song.
  void StartDeck(int deck);
  // The displayed row (0-based) after which Continue picks for the ending deck; -1 from the top.
  int ContinueAfterRow(int deck) const;

  DeckState& decks_;
  const SongTable& songs_;
  const PlaylistModel& rows_;
  DeckTransport& transport_;
  PlayMode mode_ = PlayMode::Single;
  bool autoFocus_ = false;
  RandomSource random_;
  std::set<int> lvPlayed_;
  // Per deck: the song automix loaded onto it, until its OpenComplete or Error; 0 none.
  std::array<int, kDeckCount> loadingSong_{};
  // Per ending deck: the song that failed to load, which Continue steps past; 0 none.
  std::array<int, kDeckCount> failedSong_{};
  int failedLoads_ = 0;
};
