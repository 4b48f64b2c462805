#pragma once

#include "deck/decks.h"

#include <QObject>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <set>

class DeckFaders;
class DeckTransport;
class PlaylistModel;
class SongTable;

// Which song automix takes next: none (automix off), the row after the playing song's row, or a
// random row. The three play-mode buttons exclude each other.
enum class PlayMode { Single, Continue, Shuffle };

// Automix: on each tick of tmrTimer, while one deck plays towards its end, the next song is
// loaded onto the other deck and started a crossfade length L before the end, so the two overlap.
// The end is the song's punch-out when the crossfade counts from it (or Stop On PunchOut stops
// the deck there) and it lies inside the song; else the song's length.
//
// Per deck, for each song it holds: idle (NextArmed 0) -> armed (1; the next song loads or waits
// on the other deck) when more than max(5, L) and at most max(15, L + 10) whole seconds are left
// -> idle again once at most L seconds are left and the other deck has been started (or its start
// waits for its open). A deck arms once per song. The DJ's hands come first:
//  - a song playing on the other deck is never replaced: a deck arms only while the other deck
//    does not run; if the other deck ran through the window, the deck arms as soon as it stops,
//    even below the window or past the end, so a short song never breaks the chain;
//  - a song the DJ loaded onto the idle deck after the playing song is kept and started at the
//    start point in place of a pick;
//  - the other deck is started only while it holds the song loaded for it, never played: a deck
//    the DJ started, or a song that has played, is never started again;
//  - a deck's arming ends when it gets a new song, or when the DJ starts the other deck;
//  - a song that fails while playing ends there: the next one starts at once.
// At the end of the list nothing is loaded and automix waits. A song that fails to load is
// skipped on the next tick; after kMaxFailedLoads failures of automix's own loads in a row,
// automix stops arming until a song opens again.
//
// With beat-matched crossfades, a next song whose tempo is within 8 % of the ending one's (or of
// its double or half), both with beat grids, starts synced, its first downbeat (or punch-in) on
// a downbeat of the ending song within the crossfade; other songs start as they come.
//
// With Auto FadeIn/FadeOut (counted from the punch-out, without Stop On PunchOut), the start
// fades the outgoing deck out and the incoming one in from silence over L, through the decks'
// volume sliders; the outgoing slider comes back with that deck's next song.
//
// Picks work on the playlist's displayed rows (sorted or with rows removed as they are) and load
// the picked row's song. The played history, lvPlayed, holds every song picked or played since
// it last started over. Shuffle draws among the rows not in the history whose artist is not one
// of the last min(5, artists - 1) songs' (artists compared by ArtistKey), then among the rows
// not in the history; once every row has played the history starts over.
class Automix : public QObject {
  Q_OBJECT
public:
  // A number drawn uniformly from [0, 1).
  using RandomSource = std::function<double()>;

  static constexpr int kArmLowSeconds = 5;
  static constexpr int kArmHighSeconds = 15;
  static constexpr int kMaxFailedLoads = 3;
  static constexpr int kArtistsKeptApart = 5;

  Automix(Decks& decks, const SongTable& songs, const PlaylistModel& rows, DeckTransport& transport,
          DeckFaders& faders, QObject* parent = nullptr);

  PlayMode Mode() const { return mode_; }
  // Single ends every deck's arming and waiting start: the DJ has the decks.
  void SetMode(PlayMode mode);
  // "AF": while pressed, every tick gives the keyboard focus back to the key-catching control.
  bool AutoFocus() const { return autoFocus_; }
  void SetAutoFocus(bool pressed);
  void SetRandomSource(RandomSource random) { random_ = std::move(random); }
  // Beat-matched crossfades: readies the next deck to start synced on a downbeat of the ending
  // deck and gives the output frame to start it at; none when the songs do not suit.
  using BeatStart = std::function<std::optional<std::int64_t>(int ending, int next)>;
  void SetBeatStart(BeatStart beatStart) { beatStart_ = std::move(beatStart); }

  // The tmrTimer tick: deck A, then deck B; a deck without a player ends the decks' work.
  void Tick();
  // The song index to load after the song of the ending deck; 0 when there is none (past the
  // last row in Continue mode, the playing song's row removed, or an empty list). With neither
  // Continue nor Shuffle it is the first row's song.
  int PickNextSong(int deck);
  // Starts now, on the other deck, what would follow the deck's song at its start point: the
  // song the DJ loaded there after it, else the pick, loaded first. Never over a running deck;
  // false when nothing was started or is opening to start.
  bool StartNextNow(int deck);
  // Whether lvPlayed holds the song.
  bool Played(int songIndex) const { return lvPlayed_.count(songIndex) != 0; }
  int FailedLoads() const { return failedLoads_; }

  // An artist's name as Shuffle compares it: case folded, without a leading "The " and without
  // featured artists ("feat.", "ft.", "featuring").
  static QString ArtistKey(const QString& artist);

signals:
  void playModeChanged(PlayMode mode);
  void autoFocusChanged(bool pressed);
  // A tick with "AF" pressed: the window gives the focus to its key-catching control.
  void focusRequested();

private:
  // The decks opened a song or failed on one (their opened and failed events).
  void OpenComplete(int deck);
  void Error(int deck);
  // Arms or starts for one deck; false when the deck has no player.
  bool TickDeck(int deck);
  bool IsRunning(int deck) const;
  // The deck got a new song since automix last looked: its arming for the old one ends.
  void FollowNewSong(int deck);
  // Where the deck's song ends for automix, in seconds.
  double SongEnd(int deck) const;
  // Keeps the DJ's song on the other deck, or picks and loads one; false when nothing is there.
  bool Arm(int deck);
  // The ending deck's start point: starts the other deck, or has it start once it opens.
  void StartNext(int ending);
  // Whether `deck` holds a song loaded after the ending deck's song, not yet played, and open or
  // opening.
  bool HoldsNextSong(int deck, int ending) const;
  // The ending deck fades out and the next one fades in over the crossfade, when asked for.
  void FadeAcross(int ending, int next);
  // A load automix made onto `deck` failed, or the DJ's song it would start: the ending deck
  // arms again at the first chance.
  void LoadFailed(int deck);
  // The song on a deck that had been started failed: it ends there and the next one starts now.
  void SongFailed(int deck);
  // Forgets every deck's arming, waiting start and late arming.
  void Disarm();
  // The displayed row (0-based) after which Continue picks for the ending deck; -1 when the
  // song has no row.
  int ContinueAfterRow(int deck) const;
  int PickShuffled(int currentSong);

  Decks& decks_;
  const SongTable& songs_;
  const PlaylistModel& rows_;
  DeckTransport& transport_;
  DeckFaders& faders_;
  PlayMode mode_ = PlayMode::Single;
  bool autoFocus_ = false;
  RandomSource random_;
  BeatStart beatStart_;
  std::set<int> lvPlayed_;
  // The last songs picked or played, newest last, whose artists Shuffle keeps apart.
  std::deque<int> recentSongs_;
  int failedLoads_ = 0;
};
