#include "core/decktransport.h"

#include "core/consolecontrols.h"
#include "core/playlistselection.h"
#include "library/songtable.h"
#include "platform/serverplayer.h"

#include <QTimer>

#include <cmath>

namespace {

const QString kBusy = QStringLiteral("BUSY");
const QString kError = QStringLiteral("ERROR");
// Separates the two copies of artist and title in the scrolling caption text.
const QString kMarqueeGap = QStringLiteral("   \u2022   ");

bool validDeck(int deck) { return deck >= 0 && deck < kDeckCount; }

}  // namespace

DeckTransport::DeckTransport(DeckState& decks, SongTable& songs, ConsoleControls& controls,
                             PlaylistSelection& playlist, QTimer& automixTimer)
    : decks_(decks),
      songs_(songs),
      controls_(controls),
      playlist_(playlist),
      automixTimer_(automixTimer) {}

ServerPlayer* DeckTransport::player(int deck) const {
  return validDeck(deck) ? decks_.DeckPlayers[deck] : nullptr;
}

QString DeckTransport::TempoText(float bpm) {
  const long whole = static_cast<long>(std::trunc(bpm));
  const QString digits = QStringLiteral("%1").arg(std::labs(whole), 3, 10, QLatin1Char('0'));
  return whole < 0 ? QLatin1Char('-') + digits : digits;
}

void DeckTransport::LoadSong(const QString& sSongIdx, int PlayerID, bool UpdateInfoOnly) {
  if (!validDeck(PlayerID)) {
    return;
  }
  const int d = PlayerID;
  if (!UpdateInfoOnly) {
    decks_.DeckOpen[d] = false;
    controls_.setStatusWord(d, kBusy);
  }
  // Index 0 and indices past the last song name no record and so no file: the load ends here.
  const int index = SongIndexFromKey(sSongIdx);
  const SongRecord* song = songs_.Find(index);
  if (!song) {
    return;
  }
  controls_.setSongLine(d, song->Title);
  controls_.setArtistLine(d, song->Artist);
  controls_.setThirdLine(d, song->Folder);

  if (!UpdateInfoOnly) {
    ServerPlayer* deckPlayer = player(d);
    if (!deckPlayer || !deckPlayer->SetFileName(song->FilePath)) {
      return;
    }
    if (controls_.volumeLocked()) {
      if (!deckPlayer->SetVolume(controls_.volumePosition(d) - ConsoleControls::kVolumeMax)) {
        return;
      }
    } else {
      if (!deckPlayer->SetVolume(song->Volume) ||
          controls_.setVolumePosition(d, song->Volume + ConsoleControls::kVolumeMax)) {
        return;
      }
    }
    controls_.ShowVolumeLevel(d);
    if (!deckPlayer->SetRate(1)) {
      return;
    }
  }
  controls_.setTempoText(d, TempoText(song->BPM));
  decks_.DeckSong[d] = static_cast<int16_t>(index);
  playlist_.SelectRowKey(sSongIdx);
}

void DeckTransport::PlayButton(int Index) {
  if (!validDeck(Index)) {
    return;
  }
  if (!decks_.DeckOpen[Index]) {
    const QString selected = playlist_.SelectedRowKey();
    if (!selected.isEmpty()) {
      LoadSong(selected, Index, false);
    }
    return;
  }
  ServerPlayer* deckPlayer = player(Index);
  if (!deckPlayer) {
    return;
  }
  if (deckPlayer->State() == ServerPlayer::Running) {
    if (!deckPlayer->Pause()) {
      return;
    }
    // Cue now returns to where the deck was paused.
    decks_.DeckCuePos[Index] = deckPlayer->Position();
  } else if (!deckPlayer->Run()) {
    return;
  }
  controls_.setTransportLamps(Index, false, true);

  const SongRecord* song = songs_.Find(decks_.DeckSong[Index]);
  const QString once = song ? song->Artist + QStringLiteral(" - ") + song->Title
                            : QStringLiteral(" - ");
  decks_.MarqueeText = once + kMarqueeGap + once;
}

void DeckTransport::CueButton(int Index) {
  if (!validDeck(Index) || !decks_.DeckOpen[Index]) {
    return;
  }
  ServerPlayer* deckPlayer = player(Index);
  if (!deckPlayer || !deckPlayer->SetPosition(decks_.DeckCuePos[Index])) {
    return;
  }
  controls_.setTransportLamps(Index, true, false);
  if (deckPlayer->State() == ServerPlayer::Running) {
    deckPlayer->Pause();
  }
}

void DeckTransport::BackButton(int Index) {
  if (validDeck(Index) && decks_.DeckOpen[Index]) {
    ReturnToStart(Index);
  }
}

void DeckTransport::ReturnToStart(int Index) {
  ServerPlayer* deckPlayer = player(Index);
  if (deckPlayer && deckPlayer->SetPosition(0)) {
    decks_.DeckCuePos[Index] = 0;
  }
}

void DeckTransport::OpenComplete(int d) {
  if (!validDeck(d)) {
    return;
  }
  decks_.DeckCuePos[d] = 0;
  if (!automixTimer_.isActive()) {
    automixTimer_.start();
  }
  decks_.DeckOpen[d] = true;
  CueButton(d);
  if (ServerPlayer* deckPlayer = player(d)) {
    decks_.DeckDuration[d] = deckPlayer->Duration();
  }
}

void DeckTransport::Error(int d, int Code, const QString& Description) {
  if (!validDeck(d)) {
    return;
  }
  decks_.DeckOpen[d] = false;
  controls_.setSongLine(d, QStringLiteral("ERROR: %1").arg(Code));
  controls_.setArtistLine(d, Description.left(kErrorLineLength));
  controls_.setThirdLine(d, Description.mid(kErrorLineLength));
  controls_.setStatusWord(d, kError);
}
