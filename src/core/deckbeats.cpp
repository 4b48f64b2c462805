/*
 * Keeps each deck's beat grid, built from its song's analysed grid and the stored corrections, and
 * passes it to the deck's player. It also runs Sync, where one deck's player follows the other's,
 * works out beat-matched start frames, and moves cue positions onto beats. Deck signals drive the
 * updates: a load ends Sync on both decks and rebuilds the grid, a grid change reaches the player
 * and the follower's rate, and a rate change reaches the follower's rate. Until SetAnalysedGrids
 * is called, every deck gets an empty grid.
 */
#include "core/deckbeats.h"

#include "core/consolecontrols.h"
#include "core/deckfaders.h"
#include "library/songtable.h"
#include "platform/serverplayer.h"

#include <cmath>

namespace {

QString DeckName(int deck) {
  return deck == kDeckA ? QStringLiteral("Player A") : QStringLiteral("Player B");
}

}  // namespace

DeckBeats::DeckBeats(Decks& decks, const SongTable& songs, ConsoleControls& controls,
                     DeckFaders& faders, BeatGridEdits& edits, QObject* parent)
    : QObject(parent),
      decks_(decks),
      songs_(songs),
      controls_(controls),
      faders_(faders),
      edits_(edits) {
  for (int deck = 0; deck < kDeckCount; ++deck) {
    Deck& one = decks_[deck];
    // The other deck is 1 - deck, so this pairing assumes the two decks are numbered 0 and 1.
    const int other = 1 - deck;
    // A new song ends the deck's sync, and that of the deck following it, which plays on at
    // its tempo; the new song's grid is known once its analysis is.
    connect(&one, &Deck::loaded, this, [this, deck, other] {
      EndSync(deck);
      EndSync(other);
      Refresh(deck);
    });
    // When this deck leads, its new grid tempo changes the rate its follower needs.
    connect(&one, &Deck::gridChanged, this, [this, deck, other] {
      SendGrid(deck);
      if (decks_[other].Synced()) {
        FollowRate(other);
      }
    });
    // The follower's rate shows the leader's pitch moves.
    connect(&one, &Deck::rateChanged, this, [this, other] {
      if (decks_[other].Synced()) {
        FollowRate(other);
      }
    });
  }
}

void DeckBeats::SetAnalysedGrids(AnalysedGrids grids) {
  grids_ = std::move(grids);
  for (int deck = 0; deck < kDeckCount; ++deck) {
    Refresh(deck);
  }
}

void DeckBeats::Refresh(int deck) {
  const SongRecord* song = songs_.Find(decks_[deck].DeckSong);
  // With no song, or with no grid source set yet, the deck gets an empty grid.
  if (!song || !grids_) {
    decks_[deck].SetGrid({});
    return;
  }
  decks_[deck].SetGrid(
      gridcorrection::Corrected(grids_(song->FilePath), song->BPM, edits_.Find(song->FilePath)));
}

// Both decks may hold the same file, so each one holding it is rebuilt.
void DeckBeats::RefreshPath(const QString& path) {
  for (int deck = 0; deck < kDeckCount; ++deck) {
    const SongRecord* song = songs_.Find(decks_[deck].DeckSong);
    if (song && song->FilePath == path) {
      Refresh(deck);
    }
  }
}

void DeckBeats::SendGrid(int deck) {
  ServerPlayer* player = decks_[deck].DeckPlayer;
  if (!player) {
    return;
  }
  // The engine keeps a steady beat: a beat list goes as its mean tempo from its first beat.
  const BeatGrid& grid = decks_[deck].DeckGrid();
  const bool valid = grid.Valid();
  // An invalid grid sends a beat length of 0. A steady grid sends its anchor, and a beat list
  // sends its first beat.
  player->SetBeatGrid(valid ? grid.BeatSeconds() : 0,
                      valid && !grid.Steady() ? grid.beats.front() : grid.anchorSeconds);
}

std::optional<QString> DeckBeats::TryCorrect(int deck, GridEdit edit) {
  const SongRecord* song = songs_.Find(decks_[deck].DeckSong);
  const ServerPlayer* player = decks_[deck].DeckPlayer;
  const BeatGrid& shown = decks_[deck].DeckGrid();
  if (!song || !player || !shown.Valid()) {
    return Refuse(deck, QStringLiteral("No beat grid to correct"));
  }
  // The edit is applied at the player's current position, on top of the correction already stored
  // for the file.
  const GridCorrection corrected =
      gridcorrection::Edited(edits_.Find(song->FilePath), shown, edit, player->Position());
  const std::optional<QString> unsaved = edits_.TrySet(song->FilePath, corrected);
  // The decks are rebuilt even when saving failed. The failure is only told through notice, and no
  // refusal is returned.
  RefreshPath(song->FilePath);
  if (unsaved) {
    emit notice(*unsaved);
  }
  return std::nullopt;
}

bool DeckBeats::ActOnDeck(int deck, Control control, double value) {
  switch (control) {
    case Control::Sync:
      // The Try methods return a reason only when they refuse, so a reason present here becomes
      // false.
      return !TrySetSync(deck, value != 0);
    case Control::GridEarlier:
      return !TryCorrect(deck, GridEdit::Earlier);
    case Control::GridLater:
      return !TryCorrect(deck, GridEdit::Later);
    case Control::BeatHere:
      return !TryCorrect(deck, GridEdit::BeatHere);
    case Control::DownbeatHere:
      return !TryCorrect(deck, GridEdit::DownbeatHere);
    case Control::GridDouble:
      return !TryCorrect(deck, GridEdit::Double);
    case Control::GridHalve:
      return !TryCorrect(deck, GridEdit::Halve);
    // Controls other than Sync and the grid corrections are not acted on here.
    default:
      return false;
  }
}

QString DeckBeats::Refuse(int deck, const QString& reason) {
  controls_.SetThirdLine(deck, reason);
  return reason;
}

std::optional<QString> DeckBeats::TrySetSync(int deck, bool on) {
  if (!on) {
    EndSync(deck);
    return std::nullopt;
  }
  Deck& follower = decks_[deck];
  const Deck& leader = decks_[1 - deck];
  // Switching Sync on for a deck that is already synced changes nothing.
  if (follower.Synced()) {
    return std::nullopt;
  }
  if (!follower.DeckGrid().Valid()) {
    return Refuse(deck, QStringLiteral("No beat grid: Sync needs the song's beats"));
  }
  if (!leader.DeckGrid().Valid()) {
    return Refuse(deck, QStringLiteral("%1 has no beat grid to sync to").arg(DeckName(1 - deck)));
  }
  // Ending the leader's own Sync keeps the two decks from following each other.
  EndSync(1 - deck);  // one deck leads
  if (!follower.DeckPlayer || !follower.DeckPlayer->FollowBeats(leader.DeckPlayer)) {
    return Refuse(deck, QStringLiteral("This player cannot sync"));
  }
  follower.SetSynced(true);
  FollowRate(deck);
  return std::nullopt;
}

void DeckBeats::EndSync(int deck) {
  Deck& one = decks_[deck];
  if (!one.Synced()) {
    return;
  }
  one.SetSynced(false);
  if (ServerPlayer* player = one.DeckPlayer) {
    // The deck plays on at the tempo it followed, without the last phase nudge.
    player->FollowBeats(nullptr);
    player->SetRate(one.DeckRate);
  }
}

void DeckBeats::FollowRate(int deck) {
  const Deck& leader = decks_[1 - deck];
  const BeatGrid& own = decks_[deck].DeckGrid();
  ServerPlayer* player = decks_[deck].DeckPlayer;
  if (!player || !own.Valid() || !leader.DeckGrid().Valid()) {
    return;
  }
  // The ratio is folded by a power of two into [1/√2, √2]. Leader 128 bpm at rate 1 and own grid
  // 70 bpm give 1.829; log2 rounds to 1, so the rate is 0.914, two of this deck's beats per leader
  // beat.
  const double sameBeats = leader.DeckGrid().bpm * leader.DeckRate / own.bpm;
  faders_.SetRate(deck, *player, sameBeats * std::exp2(-std::round(std::log2(sameBeats))));
}

namespace {

// The time of the first downbeat of the grid at or after `seconds`.
double DownbeatFrom(const BeatGrid& grid, double seconds) {
  // The 1e-6 keeps a position a hair past a beat on that beat: 3.0000004 gives beat 3. The loop
  // then walks forward to the next downbeat.
  auto beat = static_cast<std::int64_t>(std::ceil(grid.BeatPosition(seconds) - 1e-6));
  while (!grid.IsDownbeat(beat)) {
    ++beat;
  }
  return grid.BeatTime(static_cast<double>(beat));
}

}  // namespace

std::optional<std::int64_t> DeckBeats::BeatMatchedStart(int outgoing, int incoming,
                                                        double windowSeconds) {
  const Deck& out = decks_[outgoing];
  Deck& in = decks_[incoming];
  const BeatGrid& outGrid = out.DeckGrid();
  const BeatGrid& inGrid = in.DeckGrid();
  if (!outGrid.Valid() || !inGrid.Valid() || !out.DeckPlayer || !in.DeckPlayer) {
    return std::nullopt;
  }
  const double sameBeats = outGrid.bpm * out.DeckRate / inGrid.bpm;
  // This is the same folded ratio, which must lie within 8% of 1. A fold of 0.914 misses by 0.086
  // and is refused.
  if (std::abs(sameBeats * std::exp2(-std::round(std::log2(sameBeats))) - 1) >
      kBeatMatchTolerance) {
    return std::nullopt;
  }
  const std::optional<ServerPlayer::PlayClock> clock = out.DeckPlayer->Clock();
  if (!clock || clock->songSecondsPerFrame <= 0) {
    return std::nullopt;
  }
  // The lead of 0.2 real seconds covers 0.2 × rate song seconds, and the landing is the first
  // downbeat after that point.
  const double landing =
      DownbeatFrom(outGrid, clock->positionSeconds + kStartLeadSeconds * out.DeckRate);
  // The window counts real seconds, so the song seconds until landing are divided by the rate.
  if ((landing - clock->positionSeconds) / out.DeckRate > windowSeconds) {
    return std::nullopt;
  }
  if (TrySetSync(incoming, true)) {
    return std::nullopt;
  }
  // A cue position above 0 is taken as the punch-in. Otherwise the incoming deck starts at its
  // first downbeat from 0.
  const double start = in.DeckCuePos > 0 ? in.DeckCuePos : DownbeatFrom(inGrid, 0);
  if (start != in.DeckCuePos && in.DeckPlayer->SetPosition(start)) {
    in.DeckCuePos = start;
    emit in.seeked(start);
  }
  // Example: landing 0.5 song seconds ahead at 1/44100 song seconds per frame gives outputFrame +
  // 22050.
  return clock->outputFrame +
         std::llround((landing - clock->positionSeconds) / clock->songSecondsPerFrame);
}

void DeckBeats::QuantizeCue(int deck) {
  Deck& one = decks_[deck];
  const BeatGrid& grid = one.DeckGrid();
  if (!controls_.Quantized() || !grid.Valid()) {
    return;
  }
  const double beat = grid.NearestBeat(one.DeckCuePos);
  // A negative result means there is no nearest beat, and a cue already on a beat stays.
  if (beat < 0 || beat == one.DeckCuePos) {
    return;
  }
  one.DeckCuePos = beat;
  ServerPlayer* player = one.DeckPlayer;
  // The player is moved only while the deck stands at its cue. Otherwise only the cue position
  // changes.
  if (player && one.DeckStanding() == Deck::Standing::AtCue && player->SetPosition(beat)) {
    emit one.seeked(beat);
  }
}
