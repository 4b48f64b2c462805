/*
 * Gives every console control one numeric face. TrySet checks a ControlAddress against the control
 * table, clamps range values and hands them to ActOnDeck or ActGlobally; TryPress turns a press
 * into a set. Value reads where a control stands now, and Tell emits valueChanged only when that
 * reading differs from the last one sent for the same deck and control. Deck, console and
 * headphone signals are wired in the constructor. Automix, beats, recording, hot cues and loops
 * are attached later; until then, controls that act only through them fail, and those read only
 * through them read 0.
 */
#include "core/controlsurface.h"

#include "core/automix.h"
#include "core/console.h"
#include "core/consolecontrols.h"
#include "core/deckbeats.h"
#include "core/deckloops.h"
#include "core/hotcues.h"
#include "core/presetplayer.h"
#include "core/setrecording.h"
#include "deck/decks.h"
#include "library/playlistmodel.h"
#include "library/songtable.h"
#include "platform/serverplayer.h"

#include <algorithm>
#include <cmath>

namespace {

bool IsDeck(int deck) { return deck == kDeckA || deck == kDeckB; }
// Any nonzero value, negatives included, counts as on.
bool On(double value) { return value != 0; }
// Rounds to the nearest whole number, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int Whole(double value) { return static_cast<int>(std::lround(value)); }

// How far one tick of the jog control moves a deck set from a key or the desktop.
constexpr double kJogStepSeconds = 0.01;

// The fader buttons of a deck: fade out, mute, fade in.
int FaderButton(int deck, int offset) { return deck * 3 + offset; }

}  // namespace

// Only the deck, console and headphone signals are wired here; the optional parts stay null until
// their Attach call.
ControlSurface::ControlSurface(Decks& decks, const SongTable& songs, ConsoleControls& controls,
                               PlaylistModel& rows, Console& console, PresetPlayer& presets,
                               QObject* parent)
    : QObject(parent),
      decks_(decks),
      songs_(songs),
      controls_(controls),
      rows_(rows),
      console_(console),
      presets_(presets) {
  TellChanges();
}

void ControlSurface::AttachAutomix(Automix& automix) {
  automix_ = &automix;
  // Mode and auto-focus changes are reported without a deck, as kNoDeck.
  connect(automix_, &Automix::playModeChanged, this,
          [this] { Tell(ControlAddress::kNoDeck, Control::PlayMode); });
  connect(automix_, &Automix::autoFocusChanged, this,
          [this] { Tell(ControlAddress::kNoDeck, Control::AutoFocus); });
}

// Only stored: Value reads nothing from the beats, so no signal is connected.
void ControlSurface::AttachBeats(DeckBeats& beats) { beats_ = &beats; }

void ControlSurface::AttachRecording(SetRecording& recording) {
  recording_ = &recording;
  connect(recording_, &SetRecording::recordingChanged, this,
          [this] { Tell(ControlAddress::kNoDeck, Control::Record); });
}

void ControlSurface::AttachCuesAndLoops(HotCues& hotCues, DeckLoops& loops) {
  hotCues_ = &hotCues;
  loops_ = &loops;
  // A change of a deck's pads reports every pad's hot-cue control, and Tell drops those whose
  // value stayed the same. The cast counts on the HotCue controls following one another in the
  // enum.
  connect(hotCues_, &HotCues::padsChanged, this, [this](int deck) {
    for (int pad = 0; pad < HotCues::kPads; ++pad) {
      Tell(deck, static_cast<Control>(static_cast<int>(Control::HotCue1) + pad));
    }
  });
  for (int deck = 0; deck < kDeckCount; ++deck) {
    // Any loop change may move all three loop readings, so each of them is reported.
    connect(&decks_[deck], &Deck::loopChanged, this, [this, deck] {
      for (const Control control : {Control::BeatLoop, Control::Reloop, Control::BeatRoll}) {
        Tell(deck, control);
      }
    });
  }
}

// Wired once from the constructor; each signal reports only the controls its change can move.
void ControlSurface::TellChanges() {
  connect(&controls_, &ConsoleControls::volumeLockChanged, this,
          [this] { Tell(ControlAddress::kNoDeck, Control::VolumeLock); });
  connect(&controls_, &ConsoleControls::quantizeChanged, this,
          [this] { Tell(ControlAddress::kNoDeck, Control::Quantize); });
  connect(&controls_, &ConsoleControls::detailShownChanged, this,
          [this] { Tell(ControlAddress::kNoDeck, Control::DetailWaveforms); });
  connect(&console_.Headphones(), &HeadphoneCue::changed, this, [this] {
    Tell(ControlAddress::kNoDeck, Control::HeadphoneMix);
    Tell(ControlAddress::kNoDeck, Control::HeadphoneLevel);
  });
  for (int deck = 0; deck < kDeckCount; ++deck) {
    const Deck& one = decks_[deck];
    // Every change of play state reports Play. Value reads the player itself, so a pause and a
    // stop both read 0.
    const auto tellPlay = [this, deck] { Tell(deck, Control::Play); };
    connect(&one, &Deck::started, this, tellPlay);
    connect(&one, &Deck::paused, this, tellPlay);
    connect(&one, &Deck::stopped, this, tellPlay);
    connect(&one, &Deck::ended, this, tellPlay);
    connect(&one, &Deck::failed, this, tellPlay);
    connect(&one, &Deck::rateChanged, this, [this, deck] { Tell(deck, Control::Pitch); });
    connect(&one, &Deck::volumePositionChanged, this,
            [this, deck] { Tell(deck, Control::Volume); });
    connect(&one, &Deck::keyLockChanged, this, [this, deck] { Tell(deck, Control::KeyLock); });
    connect(&one, &Deck::syncChanged, this, [this, deck] { Tell(deck, Control::Sync); });
    connect(&one, &Deck::timeModeChanged, this, [this, deck] { Tell(deck, Control::TimeMode); });
    connect(&one, &Deck::cueChanged, this, [this, deck] { Tell(deck, Control::Headphones); });
    connect(&one, &Deck::muteChanged, this, [this, deck] { Tell(deck, Control::Mute); });
  }
}

// The first report for a deck and control always emits, since nothing is stored for it yet. Later
// reports emit only when the value differs exactly from the stored one.
void ControlSurface::Tell(int deck, Control control) {
  const double value = Value(deck, control);
  const auto key = std::make_pair(deck, control);
  const auto told = told_.find(key);
  if (told != told_.end() && told->second == value) {
    return;
  }
  told_[key] = value;
  emit valueChanged(deck, control, value);
}

// The checks run in order: the deck must fit the control, then the value must be finite, then it
// is clamped. The finite check comes first because std::clamp would pass NaN through. Example: a
// per-deck control sent with kNoDeck returns "needs a deck", and a range of 0 to 100 turns 140
// into 100. Only Range controls are clamped.
std::optional<QString> ControlSurface::TrySet(const ControlAddress& address, double value) {
  const ControlSpec& spec = controltable::Spec(address.control);
  if (spec.perDeck != IsDeck(address.deck)) {
    return spec.perDeck ? QStringLiteral("%1 needs a deck").arg(spec.name)
                        : QStringLiteral("%1 belongs to no deck").arg(spec.name);
  }
  if (!std::isfinite(value)) {
    return QStringLiteral("%1 takes a number").arg(controltable::Name(address));
  }
  if (spec.kind == ControlKind::Range) {
    value = std::clamp(value, spec.min, spec.max);
  }
  const bool done = spec.perDeck ? ActOnDeck(address.deck, address.control, value)
                                 : ActGlobally(address.control, value);
  // A refused action gives one message; the reason for the refusal is not passed on.
  if (!done) {
    return QStringLiteral("%1 could not be set").arg(controltable::Name(address));
  }
  return std::nullopt;
}

std::optional<QString> ControlSurface::TryPress(const ControlAddress& address) {
  const bool toggle = controltable::Spec(address.control).kind == ControlKind::Toggle;
  // A toggle flips what Value reads, so 0 becomes 1 and 1 becomes 0. Any other control is sent 1.
  return TrySet(address, toggle ? 1 - Value(address) : 1);
}

double ControlSurface::Value(const ControlAddress& address) const {
  const int deck = address.deck;
  const bool onDeck = IsDeck(deck);
  const HeadphoneCue& headphones = console_.Headphones();
  switch (address.control) {
    // Reads 1 only while the deck's player exists and reports Running.
    case Control::Play: {
      const ServerPlayer* player = onDeck ? decks_[deck].DeckPlayer : nullptr;
      return player && player->State() == ServerPlayer::Running ? 1 : 0;
    }
    case Control::Volume:
      return onDeck ? decks_[deck].VolumePosition() : 0;
    case Control::Pitch:
      // The rate shown as percent off 1, around the pitch fader's centre: a rate of 1.05 reads
      // kPitchCentre + 5.
      return onDeck ? (decks_[deck].DeckRate - 1) * 100 + DeckFaders::kPitchCentre : 0;
    case Control::KeyLock:
      return onDeck && decks_[deck].KeyLocked() ? 1 : 0;
    case Control::Sync:
      return onDeck && decks_[deck].Synced() ? 1 : 0;
    case Control::Quantize:
      return controls_.Quantized() ? 1 : 0;
    case Control::Headphones:
      return onDeck && decks_[deck].Cued() ? 1 : 0;
    case Control::Mute:
      return onDeck && decks_[deck].Muted() ? 1 : 0;
    case Control::TimeMode:
      return onDeck ? decks_[deck].TimeMode() : 0;
    case Control::VolumeLock:
      return controls_.VolumeLocked() ? 1 : 0;
    case Control::DetailWaveforms:
      return controls_.DetailShown() ? 1 : 0;
    case Control::HeadphoneMix:
      return headphones.MixThousandths();
    case Control::HeadphoneLevel:
      return headphones.LevelThousandths();
    case Control::PlayMode:
      return automix_ ? static_cast<int>(automix_->Mode()) : 0;
    case Control::AutoFocus:
      return automix_ && automix_->AutoFocus() ? 1 : 0;
    case Control::Record:
      return recording_ && recording_->IsRecording() ? 1 : 0;
    case Control::HotCue1:
    case Control::HotCue2:
    case Control::HotCue3:
    case Control::HotCue4:
    case Control::HotCue5:
    case Control::HotCue6:
    case Control::HotCue7:
    case Control::HotCue8:
      // A pad reads 1 when PadSeconds for its number, 1 to 8, tests true.
      return hotCues_ && hotCues_->PadSeconds(deck, static_cast<int>(address.control) -
                                                        static_cast<int>(Control::HotCue1) + 1)
                 ? 1
                 : 0;
    case Control::BeatLoop:
      // A plain loop reads its beat count, but never below 1, so a loop of 0.5 beats still reads
      // 1, as on. A rolling loop reads 0 here and shows on BeatRoll instead.
      return onDeck && decks_[deck].Loop().playing && !decks_[deck].Loop().rolling
                 ? std::max(decks_[deck].Loop().beats, 1.0)
                 : 0;
    case Control::Reloop:
      return onDeck && decks_[deck].Loop().playing ? 1 : 0;
    case Control::BeatRoll:
      return onDeck && decks_[deck].Loop().rolling ? decks_[deck].Loop().beats : 0;
    default:
      return 0;  // buttons and steps stand nowhere
  }
}

// Carries out a per-deck control on an address TrySet has already checked, so deck is A or B.
// Returns whether the action was done; any control not listed returns false.
bool ControlSurface::ActOnDeck(int deck, Control control, double value) {
  DeckTransport& transport = console_.Transport();
  DeckFaders& faders = console_.Faders();
  switch (control) {
    case Control::Play:
      // Only a deck standing at its cue has its cue quantized before play, so the play from the
      // cue starts from the quantized cue.
      if (beats_ && decks_[deck].DeckStanding() == Deck::Standing::AtCue) {
        beats_->QuantizeCue(deck);
      }
      transport.PlayButton(deck);
      return true;
    case Control::Cue:
      // Without beats attached, the cue is used as it stands.
      if (beats_) {
        beats_->QuantizeCue(deck);
      }
      transport.CueButton(deck);
      return true;
    case Control::Back:
      transport.BackButton(deck);
      return true;
    case Control::Start:
      transport.ReturnToStart(deck);
      return true;
    case Control::Jump:
      return Jump(deck, value);
    case Control::PunchIn:
      return GoToPunchIn(deck);
    case Control::NextCue:
      NextCuePoint(deck);
      return true;
    case Control::Volume:
      return SetVolume(deck, Whole(value));
    case Control::VolumeStep:
      return StepVolume(deck, Whole(value));
    case Control::Pitch:
    case Control::TempoMatch:
      // The DJ's own hand on the tempo ends the deck's sync.
      if (beats_) {
        beats_->EndSync(deck);
      }
      if (control == Control::Pitch) {
        faders.PitchScrolled(deck, Whole(value));
      } else {
        faders.MatchTempo(deck);
      }
      return true;
    case Control::Sync:
    case Control::GridEarlier:
    case Control::GridLater:
    case Control::BeatHere:
    case Control::DownbeatHere:
    case Control::GridDouble:
    case Control::GridHalve:
      // Sync and the grid edits need DeckBeats; without it they fail.
      return beats_ && beats_->ActOnDeck(deck, control, value);
    case Control::KeyLock:
      decks_[deck].SetKeyLocked(On(value));
      return true;
    case Control::Headphones:
      // Headphones and Mute act by toggling, so they act only when the wanted state differs:
      // setting Mute to 1 on a muted deck does nothing.
      if (console_.Headphones().Cued(deck) != On(value)) {
        console_.Headphones().ToggleCue(deck);
      }
      return true;
    case Control::Mute:
      if (decks_[deck].Muted() != On(value)) {
        // The mute button is a deck's second fader button, so deck 1's is button 4.
        faders.FaderClicked(FaderButton(deck, 1));
      }
      return true;
    case Control::FadeOut:
      faders.FaderClicked(FaderButton(deck, 0));
      return true;
    case Control::FadeIn:
      faders.FaderClicked(FaderButton(deck, 2));
      return true;
    case Control::TimeMode:
      // Counts as done when the result of TrySetTimeMode tests false.
      return !decks_[deck].TrySetTimeMode(Whole(value));
    case Control::Load:
      return LoadSelected(deck, false);
    case Control::LoadOver:
      return LoadSelected(deck, true);
    case Control::HotCue1:
    case Control::HotCue2:
    case Control::HotCue3:
    case Control::HotCue4:
    case Control::HotCue5:
    case Control::HotCue6:
    case Control::HotCue7:
    case Control::HotCue8:
    case Control::LoopIn:
    case Control::LoopOut:
    case Control::Reloop:
    case Control::BeatLoop:
    case Control::LoopHalve:
    case Control::LoopDouble:
    case Control::BeatRoll:
    case Control::BeatJump:
      return ActOnCuesAndLoops(deck, control, value);
    // One jog tick steps 0.01 s: a value of 5 jumps 0.05 s forward, and -5 jumps the same distance
    // back.
    case Control::Jog:
      // A controller's wheel reaches the engine on its own fast way; a key steps the position.
      return Jump(deck, value * kJogStepSeconds);
    default:
      return false;
  }
}

// Carries out a control that belongs to no deck. Returns whether it was done; any control not
// listed returns false.
bool ControlSurface::ActGlobally(Control control, double value) {
  HeadphoneCue& headphones = console_.Headphones();
  switch (control) {
    case Control::VolumeLock:
      controls_.SetVolumeLocked(On(value));
      return true;
    case Control::Quantize:
      controls_.SetQuantized(On(value));
      return true;
    case Control::DetailWaveforms:
      controls_.SetDetailShown(On(value));
      return true;
    case Control::HeadphoneMix:
      headphones.SetMixThousandths(Whole(value));
      return true;
    case Control::HeadphoneLevel:
      headphones.SetLevelThousandths(Whole(value));
      return true;
    case Control::PlayMode:
      if (!automix_) {
        return false;
      }
      // The value is rounded and cast straight to PlayMode; Value reads the mode back as its int.
      automix_->SetMode(static_cast<PlayMode>(Whole(value)));
      return true;
    case Control::AutoFocus:
      if (!automix_) {
        return false;
      }
      automix_->SetAutoFocus(On(value));
      return true;
    case Control::Record:
      return SetRecordingOn(On(value));
    case Control::Preset1:
    case Control::Preset2:
    case Control::Preset3:
    case Control::Preset4:
      // Preset1 to Preset4 become the numbers 1 to 4. A value of 2 or more sets FirePreset's
      // second argument.
      presets_.FirePreset(static_cast<int>(control) - static_cast<int>(Control::Preset1) + 1,
                          value >= 2);
      return true;
    case Control::LoadFree:
      return LoadOntoFreeDeck();
    case Control::RowStep:
      SelectNeighbour(Whole(value));
      return true;
    case Control::Properties:
      // With no row selected nothing is requested, yet the control still counts as done.
      if (!rows_.SelectedKey().isEmpty()) {
        emit propertiesRequested(rows_.SelectedKey());
      }
      return true;
    case Control::MixerPanel:
      emit mixerRequested();
      return true;
    case Control::PlaylistPanel:
      emit playlistPanelRequested();
      return true;
    case Control::Browser:
      emit browserRequested();
      return true;
    case Control::Search:
      emit searchRequested();
      return true;
    default:
      return false;
  }
}

bool ControlSurface::ActOnCuesAndLoops(int deck, Control control, double value) {
  // Both parts must be attached, even for a control that needs only a hot cue or only a loop.
  if (!hotCues_ || !loops_) {
    return false;
  }
  switch (control) {
    case Control::LoopIn:
      return loops_->LoopIn(deck);
    case Control::LoopOut:
      return loops_->LoopOut(deck);
    case Control::Reloop:
      return loops_->Reloop(deck);
    case Control::BeatLoop:
      return loops_->BeatLoop(deck, value);
    case Control::LoopHalve:
      return loops_->Halve(deck);
    case Control::LoopDouble:
      return loops_->Double(deck);
    case Control::BeatRoll:
      return loops_->Roll(deck, value);
    case Control::BeatJump:
      return loops_->BeatJump(deck, value);
    default:
      // A hot cue: a press with Shift (the value 2) clears it.
      return hotCues_->Press(deck,
                             static_cast<int>(control) - static_cast<int>(Control::HotCue1) + 1,
                             value >= 2 ? HotCues::PadPress::Clear : HotCues::PadPress::Use);
  }
}

// Turns a toggle into a set: recording is toggled only when its state differs from on, so repeated
// sets do nothing.
bool ControlSurface::SetRecordingOn(bool on) {
  if (!recording_) {
    return false;
  }
  if (recording_->IsRecording() != on) {
    recording_->Toggle();
  }
  return true;
}

// Fails when the deck has no player or the player refuses the position. Otherwise the cue moves
// with the position, and seeked tells listeners.
bool ControlSurface::SetPositionAndCue(int deck, double positionSeconds) {
  ServerPlayer* player = decks_[deck].DeckPlayer;
  if (!player || !player->SetPosition(positionSeconds)) {
    return false;
  }
  // The player holds the position inside the song; Cue returns to the place reached.
  decks_[deck].DeckCuePos = player->Position();
  // seeked is emitted on the deck from here and carries the new cue position.
  emit decks_[deck].seeked(decks_[deck].DeckCuePos);
  return true;
}

// Moves relative to where the player stands now; negative seconds go back.
bool ControlSurface::Jump(int deck, double seconds) {
  const ServerPlayer* player = decks_[deck].DeckPlayer;
  return player && SetPositionAndCue(deck, player->Position() + seconds);
}

bool ControlSurface::GoToPunchIn(int deck) {
  // Fails when the deck's song has no record in the song table.
  const SongRecord* song = songs_.Find(decks_[deck].DeckSong);
  return song && SetPositionAndCue(deck, song->PunchIn);
}

bool ControlSurface::SetVolume(int deck, int position) {
  // Both steps must succeed: the deck takes the position, with its TrySet result testing false,
  // and then the faders act on it.
  return !decks_[deck].TrySetVolumePosition(position) &&
         console_.Faders().VolumeScrolled(deck, position);
}

// Example: at kVolumeMax - 2, a step of +5 sets kVolumeMax.
bool ControlSurface::StepVolume(int deck, int step) {
  // A step past either end stops at the end of the slider.
  return SetVolume(deck, std::clamp(decks_[deck].VolumePosition() + step,
                                    ConsoleControls::kVolumeMin, ConsoleControls::kVolumeMax));
}

// A song picker, when one is set and it gives a key, wins over the playlist's selected row.
QString ControlSurface::SelectedSongKey() const {
  if (songPicker_) {
    if (const std::optional<QString> picked = songPicker_()) {
      return *picked;
    }
  }
  return rows_.SelectedKey();
}

// Having no selected song is no error and returns true. A running deck takes the song only when
// ontoRunningDeck is set; otherwise the load is skipped and still counts as done.
bool ControlSurface::LoadSelected(int deck, bool ontoRunningDeck) {
  const QString key = SelectedSongKey();
  if (key.isEmpty()) {
    return true;
  }
  const ServerPlayer* player = decks_[deck].DeckPlayer;
  if (!player) {
    return false;
  }
  if (ontoRunningDeck || player->State() != ServerPlayer::Running) {
    console_.Transport().LoadSong(key, deck, DeckLoad::SongAndFile);
  }
  return true;
}

// Tries deck 0 first and then the next. The first deck that is not running, or that runs with
// HoldFlag 0, takes the song. When every deck is on air nothing loads, yet the result is true. A
// deck without a player ends the search with false.
bool ControlSurface::LoadOntoFreeDeck() {
  const QString key = SelectedSongKey();
  if (key.isEmpty()) {
    return true;
  }
  for (int deck = 0; deck < kDeckCount; ++deck) {
    const ServerPlayer* player = decks_[deck].DeckPlayer;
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

// Moves the selection by offset rows and shows its banner. With no selection, or with a target
// outside the list, nothing happens: row 0 with offset -1 stays put.
void ControlSurface::SelectNeighbour(int offset) {
  const int selected = rows_.SelectedRow();
  const int row = selected + offset;
  if (selected < 0 || row < 0 || row >= rows_.RowCount()) {
    return;
  }
  rows_.Select(rows_.KeyAt(row));
  ShowBanner();
}

// Requests a banner with the selected row's title and whether its picture marks a saved song.
void ControlSurface::ShowBanner() {
  const int row = rows_.SelectedRow();
  if (row < 0) {
    return;
  }
  const PlaylistModel::Row& shown = rows_.RowAt(row);
  emit bannerRequested(shown.texts[PlaylistModel::ColTitle],
                       shown.picture == PlaylistModel::SavedSongPicture);
}

// Steps to the next set cue point after DeckCueIndex, wrapping to cue 1, and a cue time of 0
// counts as unset. Example: at cue 3 with only cues 1 and 2 set, the search past 3 finds nothing
// and wraps to 1. With no cue set, the deck stays where it is.
void ControlSurface::NextCuePoint(int deck) {
  const SongRecord* song = songs_.Find(decks_[deck].DeckSong);
  ServerPlayer* player = decks_[deck].DeckPlayer;
  if (!song || !player) {
    return;
  }
  // Cue numbers start at 1, while CueTime is indexed from 0.
  const auto hasCue = [&](int cue) { return song->CueTime[static_cast<size_t>(cue - 1)] != 0; };
  // A DeckCueIndex of 0 or below starts the search at cue 1.
  int cue = std::max(1, decks_[deck].DeckCueIndex + 1);
  while (cue <= SongRecord::kCuePoints && !hasCue(cue)) {
    ++cue;
  }
  if (cue > SongRecord::kCuePoints) {
    cue = 1;
    // The wrapped search can reach the current cue again, so a song with a single cue returns to
    // that cue.
    while (cue <= SongRecord::kCuePoints && !hasCue(cue)) {
      ++cue;
    }
  }
  if (cue > SongRecord::kCuePoints) {
    return;
  }
  GoToCuePoint(decks_, songs_, controls_, deck, cue);
}
