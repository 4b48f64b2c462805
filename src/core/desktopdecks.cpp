/*
 * Answers the desktop's questions about the decks and carries its transport requests to the
 * console. Every query first picks the heard deck through HeardDeck, which also updates
 * lastHeard_, so a query made while no deck runs still names the deck heard last. Each request
 * passes MayControl, read from the store at each call, and then presses the deck's own Play or Cue
 * button on the control surface, so the deck changes exactly as it would from the console. Deck
 * events and MediaKeys changes are forwarded as changed; a seek is forwarded only from the heard
 * deck.
 */
#include "core/desktopdecks.h"

#include "config/preferencekeys.h"
#include "config/preferencesstore.h"
#include "core/automix.h"
#include "core/controlsurface.h"
#include "library/songtable.h"
#include "platform/serverplayer.h"

DesktopDecks::DesktopDecks(const Decks& decks, const SongTable& songs, ControlSurface& surface,
                           Automix& automix, const PreferencesStore& store)
    : decks_(decks), songs_(songs), surface_(surface), automix_(automix), store_(store) {
  for (int deck = 0; deck < kDeckCount; ++deck) {
    const Deck& one = decks_[deck];
    for (auto event : {&Deck::loaded, &Deck::opened, &Deck::started, &Deck::paused, &Deck::stopped,
                       &Deck::ended}) {
      connect(&one, event, this, &DesktopPlayer::changed);
    }
    connect(&one, &Deck::failed, this, &DesktopPlayer::changed);
    connect(&one, &Deck::heardChanged, this, &DesktopPlayer::changed);
    connect(&one, &Deck::rateChanged, this, &DesktopPlayer::changed);
    // The heard deck is checked when the seek happens, so a seek on the deck not heard is not told
    // to the desktop.
    connect(&one, &Deck::seeked, this, [this, deck](double positionSeconds) {
      if (HeardDeck() == deck) {
        emit seeked(positionSeconds);
      }
    });
  }
  store.WatchKey(prefs::MediaKeys, this, [this] { emit changed(); });
}

bool DesktopDecks::IsRunning(int deck) const {
  // A deck without a player counts as not running.
  const ServerPlayer* player = decks_[deck].DeckPlayer;
  return player && player->State() == ServerPlayer::Running;
}

int DesktopDecks::HeardDeck() const {
  const bool a = IsRunning(kDeckA);
  const bool b = IsRunning(kDeckB);
  // Both running: the larger player volume wins; equal volumes go to the larger DeckStartedAt,
  // e.g. volumes 80 and 80 with A's DeckStartedAt above B's gives A.
  if (a && b) {
    const int volumeA = decks_[kDeckA].DeckPlayer->Volume();
    const int volumeB = decks_[kDeckB].DeckPlayer->Volume();
    lastHeard_ =
        volumeA != volumeB
            ? (volumeA > volumeB ? kDeckA : kDeckB)
            : (decks_[kDeckA].DeckStartedAt > decks_[kDeckB].DeckStartedAt ? kDeckA : kDeckB);
  } else if (a || b) {
    lastHeard_ = a ? kDeckA : kDeckB;
  }
  // With none running lastHeard_ is kept as it was: -1 before any deck has run. A heard deck whose
  // DeckSong is 0 gives -1 but is not forgotten.
  return lastHeard_ >= 0 && decks_[lastHeard_].DeckSong != 0 ? lastHeard_ : -1;
}

DesktopPlayer::Status DesktopDecks::PlaybackStatus() const {
  if (IsRunning(kDeckA) || IsRunning(kDeckB)) {
    return Status::Playing;
  }
  const int deck = HeardDeck();
  // A deck paused mid-song is Paused to the desktop; one standing at its start or its cue
  // (loaded, or sent back by Cue or the desktop's Stop) is Stopped.
  const bool paused =
      deck >= 0 && decks_[deck].DeckOpen && decks_[deck].DeckStanding() == Deck::Standing::Paused;
  return paused ? Status::Paused : Status::Stopped;
}

DesktopPlayer::Song DesktopDecks::Heard() const {
  Song heard;
  const int deck = HeardDeck();
  const SongRecord* song = deck >= 0 ? songs_.Find(decks_[deck].DeckSong) : nullptr;
  if (!song) {
    return heard;
  }
  heard.deck = deck;
  heard.songIndex = decks_[deck].DeckSong;
  heard.path = song->FilePath;
  heard.title = song->Title;
  heard.artist = song->Artist;
  heard.album = song->Album;
  heard.genre = song->Genre;
  heard.year = song->Year != 0 ? QString::number(song->Year) : QString();
  heard.comments = song->Comments;
  heard.lengthSeconds = decks_[deck].DeckDuration;
  heard.bpm = song->BPM;
  return heard;
}

double DesktopDecks::PositionSeconds() const {
  const int deck = HeardDeck();
  const ServerPlayer* player = deck >= 0 ? decks_[deck].DeckPlayer : nullptr;
  // A deck without an open file reports 0 instead of asking its player.
  return player && decks_[deck].DeckOpen ? player->Position() : 0;
}

double DesktopDecks::Rate() const {
  const int deck = HeardDeck();
  // Normal speed when no deck is heard.
  return deck >= 0 ? decks_[deck].DeckRate : 1.0;
}

bool DesktopDecks::MayControl() const { return ReadSwitch(store_, prefs::MediaKeys); }

void DesktopDecks::Play() {
  const int deck = HeardDeck();
  // Only when no deck runs and the heard deck has a file open; Play on a running deck would pause
  // it instead.
  if (MayControl() && deck >= 0 && !IsRunning(kDeckA) && !IsRunning(kDeckB) &&
      decks_[deck].DeckOpen) {
    Press(deck, Control::Play);
  }
}

// The Play button pauses a running deck, so Pause presses it on each running one.
void DesktopDecks::Pause() { PressOnRunningDecks(Control::Play); }

void DesktopDecks::PlayPause() {
  if (IsRunning(kDeckA) || IsRunning(kDeckB)) {
    Pause();
  } else {
    Play();
  }
}

// Cue on a running deck returns it to its cue position, paused.
void DesktopDecks::Stop() { PressOnRunningDecks(Control::Cue); }

void DesktopDecks::PressOnRunningDecks(Control button) {
  if (!MayControl()) {
    return;
  }
  for (int deck = 0; deck < kDeckCount; ++deck) {
    if (IsRunning(deck)) {
      Press(deck, button);
    }
  }
}

void DesktopDecks::Press(int deck, Control button) {
  // A deck that cannot take the press is left as it stands; the desktop sees it unchanged.
  [[maybe_unused]] const auto refused = surface_.TryPress({deck, button});
}

void DesktopDecks::Next() {
  const int deck = HeardDeck();
  if (MayControl() && deck >= 0) {
    // Automix chooses the following song from the heard deck.
    automix_.StartNextNow(deck);
  }
}
