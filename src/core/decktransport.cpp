/*
 * Drives each deck's transport and song display: loading a song, Play, Cue and Back, and what a
 * deck does once open, on a position report or on an error. LoadSong shows the song and, for a
 * file load, hands file, volume and rate to the player; OpenComplete then marks the deck open,
 * takes its duration and parks it at the cue point. FollowEnd and StopAtPunchOut compare each
 * reported position with the previous one kept in TimerPosition. DeckEvents numbers every load and
 * first run.
 */
#include "core/decktransport.h"

#include "core/consolecontrols.h"
#include "core/decktimedisplay.h"
#include "library/playlistmodel.h"
#include "library/songtable.h"
#include "platform/serverplayer.h"

#include <QTimer>

#include <cmath>
#include <utility>

namespace {

const QString kBusy = QStringLiteral("BUSY");
const QString kError = QStringLiteral("ERROR");
// Separates the two copies of artist and title in the scrolling caption text.
const QString kMarqueeGap = QStringLiteral("   \u2022   ");

bool ValidDeck(int deck) { return deck >= 0 && deck < kDeckCount; }

}  // namespace

DeckTransport::DeckTransport(Decks& decks, SongTable& songs, ConsoleControls& controls,
                             PlaylistModel& playlist, QTimer& automixTimer)
    : decks_(decks),
      songs_(songs),
      controls_(controls),
      playlist_(playlist),
      automixTimer_(automixTimer) {}

ServerPlayer* DeckTransport::Player(int deck) const {
  return ValidDeck(deck) ? decks_[deck].DeckPlayer : nullptr;
}

// Whole beats are cut toward zero and padded to three digits: 127.9 gives "127", 95.5 gives "095",
// -5.2 gives "-005".
QString DeckTransport::TempoText(float bpm) {
  const long whole = static_cast<long>(std::trunc(bpm));
  const QString digits = QStringLiteral("%1").arg(std::labs(whole), 3, 10, QLatin1Char('0'));
  return whole < 0 ? QLatin1Char('-') + digits : digits;
}

// The tempo as heard is the song's tempo times the rate: 120 at 1.25 gives "150", shown as "~150"
// when the tempo was detected.
QString DeckTransport::HeardTempoText(const SongRecord& song, double rate) {
  const QString text = TempoText(static_cast<float>(song.TempoInUse() * rate));
  return song.TempoIsDetected() ? QLatin1Char('~') + text : text;
}

// Any load other than SongAndFile only shows the song, makes it the deck's song and selects its
// row, leaving the player as it is.
void DeckTransport::LoadSong(const QString& rowKey, int deck, DeckLoad load) {
  if (!ValidDeck(deck)) {
    return;
  }
  const bool withFile = load == DeckLoad::SongAndFile;
  if (withFile) {
    // The deck counts as closed until OpenComplete: Cue and Back ignore it, and Play loads the
    // selected row instead.
    decks_[deck].DeckOpen = false;
    controls_.SetStatusWord(deck, kBusy);
  }
  // deck 0 and indices past the last song name no record and so no file: the load ends here.
  const int index = SongIndexFromKey(rowKey);
  const SongRecord* song = songs_.Find(index);
  if (!song) {
    return;
  }
  ShowSongLines(deck, *song);

  if (withFile) {
    ServerPlayer* deckPlayer = Player(deck);
    if (!deckPlayer || !deckPlayer->SetFileName(song->FilePath)) {
      return;
    }
    // Called before the volume is set, so a slider restored from an automix fade-out is what a
    // locked volume then sends to the player.
    NoteNewSong(deck);
    // With volume lock the player takes the slider's level; otherwise the song's own volume goes
    // to both the player and the slider.
    if (controls_.VolumeLocked()) {
      if (!deckPlayer->SetVolume(decks_[deck].VolumePosition() - ConsoleControls::kVolumeMax)) {
        return;
      }
    } else {
      if (!deckPlayer->SetVolume(song->Volume)) {
        return;
      }
      const std::optional<SettingError> refused =
          decks_[deck].TrySetVolumePosition(song->Volume + ConsoleControls::kVolumeMax);
      if (refused) {
        return;
      }
    }
    controls_.ShowVolumeLevel(deck, decks_[deck].VolumePosition());
    if (!deckPlayer->SetRate(1)) {
      return;
    }
    if (std::exchange(decks_[deck].DeckRate, 1.0) != 1.0) {
      emit decks_[deck].rateChanged(1.0);
    }
  }
  // After a file load the tempo shows at rate 1; a load of the song alone keeps the deck's current
  // rate.
  controls_.SetTempoText(deck, HeardTempoText(*song, decks_[deck].DeckRate));
  decks_[deck].DeckSong = static_cast<int16_t>(index);
  playlist_.Select(rowKey);
  if (withFile) {
    emit decks_[deck].loaded();
  }
}

void DeckTransport::ShowSongLines(int deck, const SongRecord& song) {
  controls_.SetSongLine(deck, song.Title);
  controls_.SetArtistLine(deck, song.Artist);
  controls_.SetThirdLine(deck, song.Folder);
}

void DeckTransport::ShowSongTexts(int deck) {
  const SongRecord* song = ValidDeck(deck) ? songs_.Find(decks_[deck].DeckSong) : nullptr;
  if (song) {
    ShowSongLines(deck, *song);
    controls_.SetTempoText(deck, HeardTempoText(*song, decks_[deck].DeckRate));
  }
}

void DeckTransport::PlayButton(int deck, std::optional<std::int64_t> atOutputFrame) {
  if (!ValidDeck(deck)) {
    return;
  }
  // Play on a closed deck loads the playlist's selected row instead; with no row selected nothing
  // happens.
  if (!decks_[deck].DeckOpen) {
    const QString selected = playlist_.SelectedKey();
    if (!selected.isEmpty()) {
      LoadSong(selected, deck, DeckLoad::SongAndFile);
    }
    return;
  }
  ServerPlayer* deckPlayer = Player(deck);
  if (!deckPlayer) {
    return;
  }
  bool firstRun = false;
  // A running deck pauses; in any other state it runs, at the given output frame when one is
  // passed.
  if (deckPlayer->State() == ServerPlayer::Running) {
    if (!deckPlayer->Pause()) {
      return;
    }
    // Cue now returns to where the deck was paused.
    decks_[deck].DeckCuePos = deckPlayer->Position();
  } else if (!(atOutputFrame ? deckPlayer->RunAtFrame(*atOutputFrame) : deckPlayer->Run())) {
    return;
  } else if (decks_[deck].DeckStartedAt == 0) {
    decks_[deck].DeckStartedAt = ++decks_.DeckEvents;
    firstRun = true;
  }
  controls_.SetTransportLamps(deck, false, true);

  const SongRecord* song = songs_.Find(decks_[deck].DeckSong);
  const QString once =
      song ? song->Artist + QStringLiteral(" - ") + song->Title : QStringLiteral(" - ");
  // Artist and title appear twice so the marquee can wrap after the first copy; with no song the
  // text is only the dashes.
  decks_.MarqueeText = once + kMarqueeGap + once;
  if (firstRun) {
    emit decks_[deck].songStarted();
  }
  if (deckPlayer->State() == ServerPlayer::Running) {
    emit decks_[deck].started();
  } else {
    emit decks_[deck].paused();
  }
}

void DeckTransport::CueButton(int deck) {
  if (!ValidDeck(deck) || !decks_[deck].DeckOpen) {
    return;
  }
  ServerPlayer* deckPlayer = Player(deck);
  if (!deckPlayer || !deckPlayer->SetPosition(decks_[deck].DeckCuePos)) {
    return;
  }
  controls_.SetTransportLamps(deck, true, false);
  emit decks_[deck].seeked(decks_[deck].DeckCuePos);
  // A running deck stops at the cue point, and stopped fires only if the pause worked.
  if (deckPlayer->State() == ServerPlayer::Running && deckPlayer->Pause()) {
    emit decks_[deck].stopped();
  }
}

void DeckTransport::BackButton(int deck) {
  if (ValidDeck(deck) && decks_[deck].DeckOpen) {
    ReturnToStart(deck);
  }
}

void DeckTransport::ReturnToStart(int deck) {
  ServerPlayer* deckPlayer = Player(deck);
  if (deckPlayer && deckPlayer->SetPosition(0)) {
    decks_[deck].DeckCuePos = 0;
    emit decks_[deck].seeked(0);
  }
}

void DeckTransport::OpenComplete(int deck) {
  if (!ValidDeck(deck)) {
    return;
  }
  decks_[deck].DeckCuePos = 0;
  if (!automixTimer_.isActive()) {
    automixTimer_.start();
  }
  decks_[deck].DeckOpen = true;
  if (ServerPlayer* deckPlayer = Player(deck)) {
    decks_[deck].DeckDuration = decks_[deck].PlayerDuration = deckPlayer->Duration();
  }
  const SongRecord* song = songs_.Find(decks_[deck].DeckSong);
  if (decks_.LiveCrossfadeOptions.AutoPunchIn && song) {
    // With AutoPunchIn the cue point moves to the song's PunchInWithin position, so the CueButton
    // call below parks the deck there.
    decks_[deck].DeckCuePos = song->PunchInWithin(decks_[deck].DeckDuration);
  }
  CueButton(deck);
  emit decks_[deck].opened();
}

void DeckTransport::NoteNewSong(int deck) {
  // Every file load takes the next event number and clears the first-run number, so PlayButton
  // counts the new song's first run.
  decks_[deck].DeckLoadedAt = ++decks_.DeckEvents;
  decks_[deck].DeckStartedAt = 0;
  decks_[deck].DeckCueIndex = 0;
  decks_[deck].TimerPosition = 0;
  // A deck faded out by automix gets its slider back for the new song.
  if (const std::optional<int16_t> before =
          std::exchange(decks_[deck].VolumeBeforeAutoFade, std::nullopt)) {
    (void)decks_[deck].TrySetVolumePosition(*before);
  }
}

void DeckTransport::FollowEnd(int deck, double positionSeconds) {
  // Fires ended on the report that carries the position from below the length to it while the
  // player is not running. TimerPosition must still hold the previous report, so a call made after
  // StopAtPunchOut for the same report never fires.
  const ServerPlayer* deckPlayer = Player(deck);
  const double length = decks_[deck].DeckDuration;
  // The player stops by itself at the end of the file, where the position stands at its length.
  if (deckPlayer && length > 0 && decks_[deck].TimerPosition < length &&
      positionSeconds >= length && deckPlayer->State() != ServerPlayer::Running) {
    emit decks_[deck].ended();
  }
}

void DeckTransport::StopAtPunchOut(int deck, double positionSeconds) {
  // The position is recorded on every call, even with StopOnPunchOut off, so turning the option on
  // later compares against a fresh position.
  const double before = std::exchange(decks_[deck].TimerPosition, positionSeconds);
  if (!ValidDeck(deck) || !decks_.LiveCrossfadeOptions.StopOnPunchOut) {
    return;
  }
  const SongRecord* song = songs_.Find(decks_[deck].DeckSong);
  const double punchOut = song ? song->PunchOutWithin(decks_[deck].DeckDuration) : 0;
  const ServerPlayer* deckPlayer = Player(deck);
  // Fires once as the position crosses the punch-out: with punch-out at 200 s, a move from 199.9 s
  // to 200.1 s pauses the deck, and the next report starts from 200.1 s and does not fire again.
  if (punchOut > 0 && before < punchOut && positionSeconds >= punchOut && deckPlayer &&
      deckPlayer->State() == ServerPlayer::Running) {
    PlayButton(deck);  // pauses there, as the DJ's Play would
    emit decks_[deck].ended();
  }
}

void DeckTransport::FollowDuration(int deck) {
  ServerPlayer* deckPlayer = ValidDeck(deck) && decks_[deck].DeckOpen ? Player(deck) : nullptr;
  if (deckPlayer && deckPlayer->Duration() != decks_[deck].PlayerDuration) {
    decks_[deck].DeckDuration = decks_[deck].PlayerDuration = deckPlayer->Duration();
  }
}

void DeckTransport::Error(int deck, int code, const QString& description) {
  if (!ValidDeck(deck)) {
    return;
  }
  decks_[deck].DeckOpen = false;
  ClearDeck(deck);
  controls_.SetSongLine(deck, QStringLiteral("ERROR: %1").arg(code));
  // The description is split at kErrorLineLength, the first part on the artist line and the rest
  // on the third line.
  controls_.SetArtistLine(deck, description.left(kErrorLineLength));
  controls_.SetThirdLine(deck, description.mid(kErrorLineLength));
  controls_.SetStatusWord(deck, kError);
  emit decks_[deck].failed(code, description);
}

void DeckTransport::ClearDeck(int deck) {
  // The player has dropped the file it could not open, and with it any song before: nothing of
  // the old song may stay lit, frozen or measured, or the next song's marks would be placed
  // with the old length.
  decks_[deck].DeckDuration = 0;
  decks_[deck].DeckCuePos = 0;
  controls_.SetTransportLamps(deck, false, false);
  // Zeroed fields show "00:00:00".
  controls_.SetTimeText(deck, DeckTimeText(DeckTimeFields{}));
  controls_.SetTimeBar(deck, ConsoleControls::TimeBarFill{});
  controls_.SetMarks(deck, {});
}
