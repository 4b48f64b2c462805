#include "core/keyhandler.h"

#include "core/console.h"
#include "core/consolecontrols.h"
#include "core/deckstate.h"
#include "core/presetplayer.h"
#include "core/virtualkeys.h"
#include "library/playlistmodel.h"
#include "library/songtable.h"
#include "platform/serverplayer.h"
#include "platform/shiftstate.h"

#include <algorithm>

namespace {

// Shift alone makes the big and fine steps coarser: 10 s and 0.1 s instead of 1 s and 0.01 s.
double BigStep(int shift) { return shift == ShiftBit ? 10.0 : 1.0; }
double FineStep(int shift) { return shift == ShiftBit ? 0.1 : 0.01; }

}  // namespace

KeyHandler::KeyHandler(DeckState& decks, const SongTable& songs, ConsoleControls& controls,
                       PlaylistModel& rows, Console& console, PresetPlayer& presets,
                       QObject* parent)
    : QObject(parent),
      decks_(decks),
      songs_(songs),
      controls_(controls),
      rows_(rows),
      console_(console),
      presets_(presets) {}

void KeyHandler::Form_KeyDown(int keyCode, int shift) {
  if (shift == (ShiftBit | CtrlBit) && keyCode >= vk::k0) {
    // Ctrl+Shift with a key is the search by first letter, F-keys included (F9 is "x").
    if (JumpToLetter(QString(QChar(keyCode)).toLower())) {
      ShowBanner();
    }
    return;
  }
  if (Act(keyCode, shift)) {
    console_.TimeDisplay().RefreshDecks();
  }
}

void KeyHandler::TransportClicked(int deck, int image) {
  if (deck < 0 || deck >= kDeckCount) {
    return;
  }
  const int cueKey = deck == kDeckA ? 'Z' : 'N';
  switch (image) {
    case ConsoleControls::ImgCue:
      Form_KeyDown(cueKey, 0);
      break;
    case ConsoleControls::ImgPlay:
      Form_KeyDown(deck == kDeckA ? 'X' : 'M', 0);
      break;
    case ConsoleControls::ImgBack:
      if (decks_.DeckOpen[deck]) {
        Form_KeyDown(cueKey, CtrlBit);
      }
      break;
  }
}

bool KeyHandler::Act(int keyCode, int shift) {
  const bool ctrl = shift == CtrlBit;
  DeckTransport& transport = console_.Transport();
  DeckFaders& faders = console_.Faders();
  const double big = BigStep(shift);
  const double fine = FineStep(shift);
  switch (keyCode) {
    case vk::kReturn:
      if (shift == AltBit && !rows_.SelectedKey().isEmpty()) {
        emit propertiesRequested(rows_.SelectedKey());
      }
      return true;
    case vk::kPageUp:
      return VolumeKey(kDeckB, kVolumeKeyStep, ctrl ? DeckFaders::FadeInB : kNoFade);
    case vk::kPageDown:
      return VolumeKey(kDeckB, -kVolumeKeyStep, ctrl ? DeckFaders::FadeOutB : kNoFade);
    case vk::kEnd:
      if (ctrl) faders.FaderClicked(DeckFaders::MuteB);
      return true;
    case vk::kHome:
      if (ctrl) faders.FaderClicked(DeckFaders::MuteA);
      return true;
    case vk::kUp:
      SelectNeighbour(-1);
      return true;
    case vk::kDown:
      SelectNeighbour(1);
      return true;
    case vk::kInsert:
      return VolumeKey(kDeckA, kVolumeKeyStep, ctrl ? DeckFaders::FadeInA : kNoFade);
    case vk::kDelete:
      return VolumeKey(kDeckA, -kVolumeKeyStep, ctrl ? DeckFaders::FadeOutA : kNoFade);
    case vk::k1:
      return LoadSelected(kDeckA, ctrl);
    case vk::k2:
      return LoadSelected(kDeckB, ctrl);
    case 'A':
      return ctrl ? GoToPunchIn(kDeckA) : Seek(kDeckA, -kMinuteSeconds);
    case 'C':
      console_.Headphones().ToggleCue(kDeckA);
      return true;
    case 'D':
      return Seek(kDeckA, -fine);
    case 'E':
      return Seek(kDeckA, fine);
    case 'H':
      return ctrl ? GoToPunchIn(kDeckB) : Seek(kDeckB, -kMinuteSeconds);
    case 'I':
      return Seek(kDeckB, fine);
    case 'J':
      return Seek(kDeckB, -big);
    case 'K':
      return Seek(kDeckB, -fine);
    case 'M':
      transport.PlayButton(kDeckB);
      return true;
    case 'N':
      ctrl ? transport.ReturnToStart(kDeckB) : transport.CueButton(kDeckB);
      return true;
    case 'Q':
      return ctrl ? (NextCuePoint(kDeckA), true) : Seek(kDeckA, kMinuteSeconds);
    case 'S':
      return Seek(kDeckA, -big);
    case 'U':
      return Seek(kDeckB, big);
    case 'V':
      faders.KeyLockClicked(kDeckA);
      return true;
    case 'W':
      return Seek(kDeckA, big);
    case 'X':
      transport.PlayButton(kDeckA);
      return true;
    case 'Y':
      return ctrl ? (NextCuePoint(kDeckB), true) : Seek(kDeckB, kMinuteSeconds);
    case 'Z':
      ctrl ? transport.ReturnToStart(kDeckA) : transport.CueButton(kDeckA);
      return true;
    case vk::kF5:
      emit mixerRequested();
      return true;
    case vk::kF6:
      emit playlistPanelRequested();
      return true;
    case vk::kF7:
      emit browserRequested();
      return true;
    case vk::kF8:
      emit recordRequested();
      return true;
    case vk::kF9:
    case vk::kF9 + 1:
    case vk::kF9 + 2:
    case vk::kF12:
      presets_.FirePreset(keyCode - vk::kF9 + 1, (shift & ShiftBit) != 0);
      return true;
    case vk::kComma:
      console_.Headphones().ToggleCue(kDeckB);
      return true;
    case vk::kLeftOfOne:
      return LoadOntoFreeDeck();
    case vk::kPeriod:
      faders.KeyLockClicked(kDeckB);
      return true;
    default:
      return true;
  }
}

bool KeyHandler::SetPositionAndCue(int deck, double positionSeconds) {
  ServerPlayer* player = decks_.DeckPlayers[deck];
  if (!player || !player->SetPosition(positionSeconds)) {
    return false;
  }
  // The player holds the position inside the song; Cue returns to the place reached.
  decks_.DeckCuePos[deck] = player->Position();
  return true;
}

bool KeyHandler::Seek(int deck, double seconds) {
  const ServerPlayer* player = decks_.DeckPlayers[deck];
  return player && SetPositionAndCue(deck, player->Position() + seconds);
}

bool KeyHandler::GoToPunchIn(int deck) {
  const SongRecord* song = songs_.Find(decks_.DeckSong[deck]);
  return song && SetPositionAndCue(deck, song->PunchIn);
}

bool KeyHandler::VolumeKey(int deck, int step, int faderButton) {
  if (faderButton == kNoFade) {
    return StepVolume(deck, step);
  }
  console_.Faders().FaderClicked(faderButton);
  return true;
}

bool KeyHandler::StepVolume(int deck, int step) {
  // A step past either end stops at the end of the slider.
  const int position = std::clamp(controls_.VolumePosition(deck) + step,
                                  ConsoleControls::kVolumeMin, ConsoleControls::kVolumeMax);
  if (controls_.TrySetVolumePosition(deck, position)) {
    return false;
  }
  ServerPlayer* player = decks_.DeckPlayers[deck];
  return player && player->SetVolume(position - ConsoleControls::kVolumeMax);
}

bool KeyHandler::LoadSelected(int deck, bool ontoRunningDeck) {
  const QString key = rows_.SelectedKey();
  if (key.isEmpty()) {
    return true;
  }
  const ServerPlayer* player = decks_.DeckPlayers[deck];
  if (!player) {
    return false;
  }
  if (ontoRunningDeck || player->State() != ServerPlayer::Running) {
    console_.Transport().LoadSong(key, deck, DeckLoad::SongAndFile);
  }
  return true;
}

bool KeyHandler::LoadOntoFreeDeck() {
  const QString key = rows_.SelectedKey();
  if (key.isEmpty()) {
    return true;
  }
  for (int deck = 0; deck < kDeckCount; ++deck) {
    const ServerPlayer* player = decks_.DeckPlayers[deck];
    if (!player) {
      return false;
    }
    // A deck that runs audibly is on air and keeps its song.
    if (player->State() != ServerPlayer::Running || player->HoldFlag() == 0) {
      console_.Transport().LoadSong(key, deck, DeckLoad::SongAndFile);
      return true;
    }
  }
  return true;
}

void KeyHandler::SelectNeighbour(int offset) {
  const int selected = rows_.SelectedRow();
  const int row = selected + offset;
  if (selected < 0 || row < 0 || row >= rows_.RowCount()) {
    return;
  }
  rows_.Select(rows_.KeyAt(row));
  ShowBanner();
}

bool KeyHandler::JumpToLetter(const QString& letter) {
  const int selected = rows_.SelectedRow();
  if (selected < 0) {
    return false;
  }
  const int rowCount = rows_.RowCount();
  const int column = rows_.SortColumn();
  for (int step = 1; step < rowCount; ++step) {
    const int row = (selected + step) % rowCount;
    if (rows_.RowAt(row).texts[static_cast<size_t>(column)].left(1).toLower() == letter) {
      rows_.Select(rows_.KeyAt(row));
      break;
    }
  }
  return true;
}

void KeyHandler::ShowBanner() {
  const int row = rows_.SelectedRow();
  if (row < 0) {
    return;
  }
  const PlaylistModel::Row& shown = rows_.RowAt(row);
  emit bannerRequested(shown.texts[PlaylistModel::ColTitle],
                       shown.picture == PlaylistModel::SavedSongPicture);
}

void KeyHandler::NextCuePoint(int deck) {
  const SongRecord* song = songs_.Find(decks_.DeckSong[deck]);
  ServerPlayer* player = decks_.DeckPlayers[deck];
  if (!song || !player) {
    return;
  }
  const auto hasCue = [&](int cue) { return song->CueTime[static_cast<size_t>(cue - 1)] != 0; };
  int cue = std::max(1, decks_.DeckCueIndex[deck] + 1);
  while (cue <= SongRecord::kCuePoints && !hasCue(cue)) ++cue;
  if (cue > SongRecord::kCuePoints) {
    cue = 1;
    while (cue <= SongRecord::kCuePoints && !hasCue(cue)) ++cue;
  }
  if (cue > SongRecord::kCuePoints) {
    return;
  }
  const double cueTime = song->CueTime[static_cast<size_t>(cue - 1)];
  if (!player->SetPosition(cueTime)) {
    return;
  }
  controls_.SetThirdLine(deck, song->CueDesc[static_cast<size_t>(cue - 1)]);
  decks_.DeckCueIndex[deck] = static_cast<int16_t>(cue);
  decks_.DeckCuePos[deck] = cueTime;
}
