#pragma once

#include <QString>

#include <optional>
#include <vector>

struct PreferenceKey;

// Every control a DJ can reach, by keys, the console's widgets, a controller or the desktop. A
// deck control exists once per deck ("A.play", "B.play"); a global one once ("record").
enum class Control {
  // Deck controls.
  Play,
  Cue,
  Back,
  Start,
  Jump,
  PunchIn,
  NextCue,
  // Hot cues 1 to 8 in order (the song's first eight cue points), then the loops.
  HotCue1,
  HotCue2,
  HotCue3,
  HotCue4,
  HotCue5,
  HotCue6,
  HotCue7,
  HotCue8,
  LoopIn,
  LoopOut,
  Reloop,
  BeatLoop,
  LoopHalve,
  LoopDouble,
  BeatRoll,
  BeatJump,
  Volume,
  VolumeStep,
  Pitch,
  TempoMatch,
  Sync,
  // Corrections of the deck's beat grid.
  GridEarlier,
  GridLater,
  BeatHere,
  DownbeatHere,
  GridDouble,
  GridHalve,
  KeyLock,
  Headphones,
  Mute,
  FadeIn,
  FadeOut,
  TimeMode,
  Load,
  LoadOver,
  Jog,
  // Global controls.
  VolumeLock,
  HeadphoneMix,
  HeadphoneLevel,
  PlayMode,
  AutoFocus,
  Record,
  Preset1,
  Preset2,
  Preset3,
  Preset4,
  LoadFree,
  RowStep,
  Properties,
  MixerPanel,
  PlaylistPanel,
  Browser,
  Quantize,
  DetailWaveforms,
  Search,
};

// How a control takes its value:
//  - Button: any value presses it once (a preset's value 2 presses it with Shift);
//  - Toggle: a value flips it between off (0) and on (1); Set with the value it has is no change;
//  - Range: a value within min to max, held there;
//  - Step: a value added to where the control stands (a jump in seconds, a volume step).
enum class ControlKind { Button, Toggle, Range, Step };

struct ControlSpec {
  Control control;
  const char* name;  // "play" gives "A.play" and "B.play"; a global's name is whole
  bool perDeck;
  ControlKind kind;
  double min;
  double max;
  double defaultValue;
  // The settings key the value is kept in between runs, one per deck; none when not kept.
  const PreferenceKey* setting[2];
  // A held key sets it again at the keyboard's repeat rate.
  bool repeats;
  const char* does;  // one line for the DJ: what setting it does
};

// A control of one deck, or a global control (deck kNoDeck).
struct ControlAddress {
  static constexpr int kNoDeck = -1;
  int deck = kNoDeck;
  Control control = Control::Play;
};

// The table of controls, in the order they are restored at start-up and listed.
namespace controltable {

const std::vector<ControlSpec>& All();
const ControlSpec& Spec(Control control);
// "A.play", "B.volume", "headphones.mix".
QString Name(const ControlAddress& address);
// The control a name stands for; none for a name no control has.
std::optional<ControlAddress> Find(const QString& name);
// Every control with its deck, in table order, deck A before deck B.
std::vector<ControlAddress> Addresses();
// One line for the control: its name, kind, range, default, the settings key it is kept in, and
// what it does: "A.volume range 0 to 6000, default 3000, kept in [Preferences] VolA: ...".
QString Describe(const ControlAddress& address);

}  // namespace controltable
