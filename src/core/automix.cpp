/*
 * Drives automix from the deck timer and the decks' open and failure events. Each Tick walks deck
 * A, then deck B, through TickDeck. TickDeck follows newly loaded songs and arms a deck inside its
 * window, keeping the DJ's song on the other deck or loading a pick there; at the start point it
 * calls StartNext to fade and start that deck. Per-deck state lives in the decks' NextArmed and
 * Followed fields, compared against DeckLoadedAt stamps so that each stamp stands for one song.
 * OpenComplete and Error record answers to loads, then start a waiting deck or re-arm after a
 * failure.
 */
#include "core/automix.h"

#include "core/deckfaders.h"
#include "core/decktransport.h"
#include "library/playlistmodel.h"
#include "library/songtable.h"
#include "platform/serverplayer.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

Automix::Automix(Decks& decks, const SongTable& songs, const PlaylistModel& rows,
                 DeckTransport& transport, DeckFaders& faders, QObject* parent)
    : QObject(parent),
      decks_(decks),
      songs_(songs),
      rows_(rows),
      transport_(transport),
      faders_(faders),
      random_([] { return QRandomGenerator::global()->generateDouble(); }) {
  // The decks tell automix of the songs it follows once they have handled the players' answers.
  for (int deck = 0; deck < kDeckCount; ++deck) {
    // The deck index is captured by value, so each lambda reports its own deck.
    connect(&decks_[deck], &Deck::opened, this, [this, deck] { OpenComplete(deck); });
    connect(&decks_[deck], &Deck::failed, this, [this, deck] { Error(deck); });
  }
}

void Automix::SetMode(PlayMode mode) {
  if (mode_ == mode) {
    return;
  }
  mode_ = mode;
  // Only a switch to Single forgets the arming; switching between Continue and Shuffle keeps it.
  if (mode == PlayMode::Single) {
    Disarm();
  }
  emit playModeChanged(mode);
}

void Automix::SetAutoFocus(bool pressed) {
  if (autoFocus_ != pressed) {
    autoFocus_ = pressed;
    emit autoFocusChanged(pressed);
  }
}

void Automix::Tick() {
  for (int deck = 0; deck < kDeckCount; ++deck) {
    // A deck A without a player skips deck B as well; focus is still requested below.
    if (!TickDeck(deck)) {
      break;
    }
  }
  if (autoFocus_) {
    emit focusRequested();
  }
}

bool Automix::TickDeck(int deck) {
  const ServerPlayer* player = decks_[deck].DeckPlayer;
  if (!player) {
    return false;
  }
  // Runs even in Single mode, so the seen stamp stays current and a later mode switch does not
  // treat an old load as new.
  FollowNewSong(deck);
  // A deck still opening its song has no length yet; an empty deck has none at all.
  if (mode_ == PlayMode::Single || !decks_[deck].DeckOpen || decks_[deck].DeckDuration == 0) {
    return true;
  }
  const int other = 1 - deck;
  if (decks_[deck].NextArmed == 1 && decks_[other].DeckStartedAt != 0) {
    decks_[deck].NextArmed = 0;  // the DJ has started the other deck
  }
  const double position = player->Position();
  const double end = SongEnd(deck);
  const int crossfade = decks_.LiveCrossfadeSeconds;
  // Whole seconds, truncated toward zero: 14.9 seconds left counts as 14, and a position past the
  // end gives a negative count.
  const long secondsLeft = static_cast<long>(std::trunc(end - position));
  // The window keeps its ten seconds and always ends above the start point.
  const int armLow = std::max(kArmLowSeconds, crossfade);
  const int armHigh = std::max(kArmHighSeconds, crossfade + kArmHighSeconds - kArmLowSeconds);
  // armedAt equal to the load stamp means the deck already armed for this song; too many failed
  // automix loads stop arming until an open resets the count.
  const bool mayArm = decks_[deck].NextArmed == 0 &&
                      decks_[deck].Followed.armedAt != decks_[deck].DeckLoadedAt &&
                      failedLoads_ < kMaxFailedLoads;
  // Once set, armLate stays set until the deck arms or gets a new song.
  if (mayArm && IsRunning(other)) {
    // A song that has played kept from its window by the other deck: it arms once that deck
    // stops.
    decks_[deck].Followed.armLate = decks_[deck].Followed.armLate ||
                                    (secondsLeft <= armHigh && decks_[deck].DeckStartedAt != 0);
  } else if (mayArm && (decks_[deck].Followed.armLate ||
                        (secondsLeft > armLow && secondsLeft <= armHigh && position < end))) {
    // When Arm returns false, NextArmed and armedAt stay as they were, so later ticks may try
    // again; a failed load also sets armLate, so the retry does not need the window.
    Arm(deck);
  }
  // Checked in the same tick as arming, so a deck armed late with L seconds or less left starts
  // the other deck at once.
  if (decks_[deck].NextArmed == 1 && secondsLeft <= crossfade) {
    decks_[deck].NextArmed = 0;
    StartNext(deck);
  }
  return true;
}

bool Automix::IsRunning(int deck) const {
  const ServerPlayer* player = decks_[deck].DeckPlayer;
  return player && player->State() == ServerPlayer::Running;
}

void Automix::FollowNewSong(int deck) {
  // seenAt trails DeckLoadedAt; a difference means a load happened since the last look.
  if (decks_[deck].Followed.seenAt == decks_[deck].DeckLoadedAt) {
    return;
  }
  decks_[deck].Followed.seenAt = decks_[deck].DeckLoadedAt;
  decks_[deck].NextArmed = 0;
  decks_[deck].Followed.armLate = false;
  // A start the other deck was waiting to make belonged to this deck's old song, so it is dropped.
  decks_[1 - deck].Followed.startWhenOpen = false;
}

double Automix::SongEnd(int deck) const {
  const double duration = decks_[deck].DeckDuration;
  const CrossfadeOptions& options = decks_.LiveCrossfadeOptions;
  const SongRecord* song = songs_.Find(decks_[deck].DeckSong);
  // With no song in the table there is no punch-out. A punch-out of 0 or less falls back to the
  // length: duration 240 and punch-out 225 with FromPunchOut ends at 225.
  const double punchOut = song ? song->PunchOutWithin(duration) : 0;
  return punchOut > 0 && (options.FromPunchOut || options.StopOnPunchOut) ? punchOut : duration;
}

bool Automix::Arm(int deck) {
  const int other = 1 - deck;
  // A song already waiting on the other deck, loaded after this one and not played, is kept and
  // nothing is picked.
  if (!HoldsNextSong(other, deck)) {
    const int next = PickNextSong(deck);
    if (next == 0) {
      return false;  // nothing after the last row: the song plays out and automix waits
    }
    // LoadSong's success shows only as a new load stamp on the other deck.
    const uint32_t before = decks_[other].DeckLoadedAt;
    transport_.LoadSong(RowKey(next), other, DeckLoad::SongAndFile);
    if (decks_[other].DeckLoadedAt == before) {
      // The player did not take the file: a failed load, tried again on the next tick.
      decks_[deck].Followed.failedSong = next;
      ++failedLoads_;
      decks_[deck].Followed.armLate = true;
      return false;
    }
    // These stamps let OpenComplete and Error tell automix's own loads from the DJ's.
    decks_[other].Followed.automixLoadAt = decks_[other].DeckLoadedAt;
    decks_[other].Followed.automixSong = next;
  }
  decks_[deck].NextArmed = 1;
  // Recording the load stamp blocks a second arming for this song in TickDeck.
  decks_[deck].Followed.armedAt = decks_[deck].DeckLoadedAt;
  decks_[deck].Followed.armLate = false;
  return true;
}

bool Automix::HoldsNextSong(int deck, int ending) const {
  const uint32_t loadedAt = decks_[deck].DeckLoadedAt;
  // A deck is opening while no open or failure answer has come for its current load stamp.
  const bool opening = decks_[deck].Followed.answeredAt != loadedAt;
  // A greater load stamp means loaded after the ending deck's song; a zero start stamp means not
  // yet played.
  return loadedAt > decks_[ending].DeckLoadedAt && decks_[deck].DeckStartedAt == 0 &&
         (decks_[deck].DeckOpen || opening);
}

bool Automix::StartNextNow(int deck) {
  // Arm runs only when the other deck is not running, and it may load a pick there.
  if (IsRunning(1 - deck) || !Arm(deck)) {
    return false;
  }
  decks_[deck].NextArmed = 0;
  StartNext(deck);
  return true;
}

void Automix::StartNext(int ending) {
  const int next = 1 - ending;
  // Any earlier waiting start is cleared first; it is set again below only while the deck is still
  // opening.
  decks_[next].Followed.startWhenOpen = false;
  if (!HoldsNextSong(next, ending)) {
    return;  // the DJ has played or replaced it: nothing of it is started again
  }
  if (!decks_[next].DeckOpen) {
    decks_[next].Followed.startWhenOpen = true;
    return;
  }
  FadeAcross(ending, next);
  // Without a BeatStart callback, or when it gives none, no start frame is passed to PlayButton.
  const bool onTheBeat = decks_.LiveCrossfadeOptions.BeatMatched && beatStart_;
  transport_.PlayButton(next, onTheBeat ? beatStart_(ending, next) : std::nullopt);
}

void Automix::FadeAcross(int ending, int next) {
  const CrossfadeOptions& options = decks_.LiveCrossfadeOptions;
  const int crossfadeMs = decks_.LiveCrossfadeSeconds * 1000;
  // Stopping at the punch-out leaves nothing to fade out.
  if (options.AutoFade && options.FromPunchOut && !options.StopOnPunchOut && crossfadeMs > 0) {
    faders_.Crossfade(ending, next, crossfadeMs);
  }
}

void Automix::LoadFailed(int deck) {
  const int ending = 1 - deck;
  // The ending deck loses its arming and its armed stamp, so TickDeck may arm it again for the
  // same song; armLate lets it do so outside the window.
  decks_[ending].NextArmed = 0;
  decks_[ending].Followed.armedAt = 0;
  decks_[ending].Followed.armLate = true;
}

void Automix::Disarm() {
  for (int deck = 0; deck < kDeckCount; ++deck) {
    decks_[deck].NextArmed = 0;
    decks_[deck].Followed.armedAt = 0;
    decks_[deck].Followed.startWhenOpen = false;
    decks_[deck].Followed.armLate = false;
  }
}

int Automix::ContinueAfterRow(int deck) const {
  // After a failed load the next pick goes on from the failed song's row rather than the playing
  // one's, so that row is passed over.
  const int song = decks_[deck].Followed.failedSong != 0 ? decks_[deck].Followed.failedSong
                                                         : decks_[deck].DeckSong;
  return rows_.RowOfKey(RowKey(song));
}

int Automix::PickNextSong(int deck) {
  const int rowCount = rows_.RowCount();
  if (rowCount == 0) {
    return 0;
  }
  int next = 0;
  switch (mode_) {
    case PlayMode::Continue: {
      // A playing song whose row is gone has no next row: automix waits, as after the last.
      const int after = ContinueAfterRow(deck);
      // Ten rows with the song at row 9, the last, give 0; at row 3 they give row 4's song.
      next = after >= 0 && after + 1 < rowCount ? rows_.RowAt(after + 1).songIndex : 0;
      break;
    }
    case PlayMode::Shuffle:
      next = PickShuffled(decks_[deck].DeckSong);
      break;
    case PlayMode::Single:
      next = rows_.RowAt(0).songIndex;
      break;
  }
  if (next != 0) {
    // Every pick enters the played history, whichever mode made it.
    lvPlayed_.insert(next);
  }
  return next;
}

int Automix::PickShuffled(int currentSong) {
  // The playing song joins the history and the recent list, without repeating the list's last
  // entry.
  if (currentSong != 0) {
    lvPlayed_.insert(currentSong);
    if (recentSongs_.empty() || recentSongs_.back() != currentSong) {
      recentSongs_.push_back(currentSong);
    }
  }
  std::vector<std::pair<int, QString>> candidates;  // song and artist key of each row
  std::set<QString> artists;
  for (int row = 0; row < rows_.RowCount(); ++row) {
    const int song = rows_.RowAt(row).songIndex;
    const SongRecord* record = songs_.Find(song);
    candidates.emplace_back(song, ArtistKey(record ? record->Artist : QString()));
    artists.insert(candidates.back().second);
  }
  // Artists kept apart never cover every artist in the list: 3 distinct artist keys look at min(5,
  // 2) = 2 recent songs, and one artist looks at none.
  const int kept = std::min<int>(kArtistsKeptApart, static_cast<int>(artists.size()) - 1);
  std::set<QString> recentArtists;
  int looked = 0;
  // Walks newest first over at most kept songs; repeats of one artist shrink the set, so fewer
  // artists than kept may be excluded.
  for (auto it = recentSongs_.rbegin(); it != recentSongs_.rend() && looked < kept;
       ++it, ++looked) {
    const SongRecord* record = songs_.Find(*it);
    recentArtists.insert(ArtistKey(record ? record->Artist : QString()));
  }
  const auto draw = [&](bool keepArtistsApart) {
    std::vector<int> pool;
    for (const auto& [song, artist] : candidates) {
      if (!Played(song) && !(keepArtistsApart && recentArtists.count(artist) != 0)) {
        pool.push_back(song);
      }
    }
    if (pool.empty()) {
      return 0;
    }
    const int n = static_cast<int>(pool.size());
    // The min keeps the index below n: 4 candidates and a draw of 0.6 give index 2.
    return pool[static_cast<size_t>(std::min(n - 1, static_cast<int>(n * random_())))];
  };
  int pick = draw(true);
  pick = pick != 0 ? pick : draw(false);
  if (pick == 0) {
    // Every row has played: the history starts over, without the song playing now.
    lvPlayed_.clear();
    if (currentSong != 0) {
      // The current song stays in the fresh history so it is not drawn again at once.
      lvPlayed_.insert(currentSong);
    }
    pick = draw(true);
    pick = pick != 0 ? pick : draw(false);
    // When the current song is the only row left it is picked again.
    pick = pick != 0 ? pick : currentSong;
  }
  // The deque keeps only the last kArtistsKeptApart songs.
  recentSongs_.push_back(pick);
  while (static_cast<int>(recentSongs_.size()) > kArtistsKeptApart) {
    recentSongs_.pop_front();
  }
  return pick;
}

QString Automix::ArtistKey(const QString& artist) {
  // Removes everything from a feat., ft. or featuring word to the end, with any bracket before it:
  // "artist (feat. other)" becomes "artist".
  static const QRegularExpression featuring(
      QStringLiteral(R"(\s*[(\[]?\b(feat\.?|ft\.|featuring)(\s.*)?$)"));
  // Case folding runs first, so the test for "the " below matches any capitalisation, and
  // simplified squeezes inner spaces.
  QString key = artist.toCaseFolded().simplified();
  key.remove(featuring);
  if (key.startsWith(QLatin1String("the "))) {
    key.remove(0, 4);
  }
  return key.trimmed();
}

void Automix::OpenComplete(int deck) {
  // The answer stamp ends the opening state that HoldsNextSong reads for this load.
  decks_[deck].Followed.answeredAt = decks_[deck].DeckLoadedAt;
  // Any successful open resets the failure count, so arming resumes after kMaxFailedLoads
  // failures.
  failedLoads_ = 0;
  decks_[deck].Followed.failedSong = 0;
  // The deck opened automix's own pick, so the ending deck no longer needs to skip past a failed
  // song.
  if (decks_[deck].Followed.automixLoadAt == decks_[deck].DeckLoadedAt) {
    decks_[1 - deck].Followed.failedSong = 0;
  }
  FollowNewSong(1 - deck);  // a new song on the ending deck ends the waiting start
  // A start left waiting by StartNext happens now that this deck is open.
  if (decks_[deck].Followed.startWhenOpen) {
    StartNext(1 - deck);
  }
}

void Automix::Error(int deck) {
  decks_[deck].Followed.answeredAt = decks_[deck].DeckLoadedAt;
  // The waiting start is read and cleared in one step; its old value decides below whether the
  // ending deck re-arms.
  const bool waitedToStart = std::exchange(decks_[deck].Followed.startWhenOpen, false);
  // A deck that had been started failed while playing, so this is not a load failure.
  if (decks_[deck].DeckStartedAt != 0) {
    SongFailed(deck);
    return;
  }
  const int ending = 1 - deck;
  const bool ownLoad = decks_[deck].Followed.automixLoadAt == decks_[deck].DeckLoadedAt;
  if (ownLoad) {
    // The ending deck picks again on its next tick, past the song that failed.
    decks_[ending].Followed.failedSong = decks_[deck].Followed.automixSong;
    // Only automix's own failed loads count toward kMaxFailedLoads.
    ++failedLoads_;
  }
  // The ending deck re-arms when the failed load was automix's, when the failed deck was waiting
  // to start, or when the ending deck was armed on it.
  if (ownLoad || waitedToStart || decks_[ending].NextArmed == 1) {
    LoadFailed(deck);
  }
}

void Automix::SongFailed(int deck) {
  // The failure ends the song where it stopped: the next song starts now.
  if (mode_ == PlayMode::Single) {
    return;
  }
  // An unarmed deck arms now if it has not armed for this song, the other deck is idle and loads
  // have not failed too often; Arm runs last, only when the other tests pass.
  const bool armed = decks_[deck].NextArmed == 1 ||
                     (decks_[deck].Followed.armedAt != decks_[deck].DeckLoadedAt &&
                      !IsRunning(1 - deck) && failedLoads_ < kMaxFailedLoads && Arm(deck));
  if (armed) {
    decks_[deck].NextArmed = 0;
    StartNext(deck);
  }
}
