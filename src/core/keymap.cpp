/*
 * Holds the whole keyboard map as one ordered table and looks keys up in it. Find walks the table
 * from the top and returns the first entry whose key matches and whose modifiers either equal the
 * ones held or are the any-modifier marker. So for each key, the exact-modifier entries must sit
 * above its any-modifier entry, or they are never reached. A key held with modifiers that have no
 * exact entry takes the any-modifier entry, which is how Shift makes the jump steps coarse while
 * Ctrl or Alt keep the plain step. KeyHandler sets the bound control to the value, or presses it
 * for kFlip.
 */
#include "core/keymap.h"

#include "core/virtualkeys.h"
#include "deck/deck.h"
#include "platform/shiftstate.h"

#include <vector>

namespace {

// A held modifier state is a sum of the bits 1, 2 and 4, so it never equals this marker; the
// marker matches only through Find's second test.
constexpr int kAny = KeyBinding::kAnyModifiers;
// Bindings for no deck: the playlist rows, the windows, the recording and the presets.
constexpr int kNoDeck = ControlAddress::kNoDeck;
// Toggle bindings carry this value, and KeyHandler presses the control instead of setting it.
constexpr double kFlip = KeyBinding::kFlip;
// A/Q and H/Y jump a whole minute back and forward, in seconds like the other steps; with no Shift
// entry, Shift+A jumps a minute too.
constexpr double kMinute = 60;
// Shift alone makes the big and fine steps coarser: 10 s and 0.1 s instead of 1 s and 0.01 s.
constexpr double kBig = 1;
// Shift+W gives +10 and Shift+S gives -10, while plain or Ctrl+W gives +1.
constexpr double kBigShifted = 10;
constexpr double kFine = 0.01;
constexpr double kFineShifted = 0.1;
// Insert and Delete step deck A's volume by this, and Page Up and Page Down step deck B's, with
// any modifiers but Ctrl alone, which fades instead; the sign gives the direction.
constexpr double kVolumeKeyStep = 125;
// A preset fired with Shift held loops until it is stopped.
constexpr double kPresetLooped = 2;
// A hot cue pad pressed with Shift held is cleared.
constexpr double kPadPressed = 1;
// Each pad's Shift entry sits above its any-modifier entry, so only Shift alone clears; Alt+Shift
// on a pad presses it.
constexpr double kPadCleared = 2;
// The loop keys set or end a loop of this many beats.
constexpr double kLoopKeyBeats = 4;

// The bindings for exact modifiers come before the key's binding for any.
const std::vector<KeyBinding> kKeys = {
    {vk::kReturn, AltBit, {kNoDeck, Control::Properties}, 1},
    {vk::kPageUp, CtrlBit, {kDeckB, Control::FadeIn}, 1},
    {vk::kPageUp, kAny, {kDeckB, Control::VolumeStep}, kVolumeKeyStep},
    {vk::kPageDown, CtrlBit, {kDeckB, Control::FadeOut}, 1},
    {vk::kPageDown, kAny, {kDeckB, Control::VolumeStep}, -kVolumeKeyStep},
    {vk::kEnd, CtrlBit, {kDeckB, Control::Mute}, kFlip},
    {vk::kHome, CtrlBit, {kDeckA, Control::Mute}, kFlip},
    {vk::kUp, kAny, {kNoDeck, Control::RowStep}, -1},
    {vk::kDown, kAny, {kNoDeck, Control::RowStep}, 1},
    {vk::kInsert, CtrlBit, {kDeckA, Control::FadeIn}, 1},
    {vk::kInsert, kAny, {kDeckA, Control::VolumeStep}, kVolumeKeyStep},
    {vk::kDelete, CtrlBit, {kDeckA, Control::FadeOut}, 1},
    {vk::kDelete, kAny, {kDeckA, Control::VolumeStep}, -kVolumeKeyStep},
    {vk::k1, CtrlBit, {kDeckA, Control::LoadOver}, 1},
    {vk::k1, kAny, {kDeckA, Control::Load}, 1},
    {vk::k2, CtrlBit, {kDeckB, Control::LoadOver}, 1},
    {vk::k2, kAny, {kDeckB, Control::Load}, 1},
    {vk::kLeftOfOne, kAny, {kNoDeck, Control::LoadFree}, 1},
    // The hot cue pads 1 to 4 along the number row: 3 to 6 deck A's, 7 to 0 deck B's.
    {vk::k1 + 2, ShiftBit, {kDeckA, Control::HotCue1}, kPadCleared},
    {vk::k1 + 2, kAny, {kDeckA, Control::HotCue1}, kPadPressed},
    {vk::k1 + 3, ShiftBit, {kDeckA, Control::HotCue2}, kPadCleared},
    {vk::k1 + 3, kAny, {kDeckA, Control::HotCue2}, kPadPressed},
    {vk::k1 + 4, ShiftBit, {kDeckA, Control::HotCue3}, kPadCleared},
    {vk::k1 + 4, kAny, {kDeckA, Control::HotCue3}, kPadPressed},
    {vk::k1 + 5, ShiftBit, {kDeckA, Control::HotCue4}, kPadCleared},
    {vk::k1 + 5, kAny, {kDeckA, Control::HotCue4}, kPadPressed},
    {vk::k1 + 6, ShiftBit, {kDeckB, Control::HotCue1}, kPadCleared},
    {vk::k1 + 6, kAny, {kDeckB, Control::HotCue1}, kPadPressed},
    {vk::k1 + 7, ShiftBit, {kDeckB, Control::HotCue2}, kPadCleared},
    {vk::k1 + 7, kAny, {kDeckB, Control::HotCue2}, kPadPressed},
    {vk::k1 + 8, ShiftBit, {kDeckB, Control::HotCue3}, kPadCleared},
    {vk::k1 + 8, kAny, {kDeckB, Control::HotCue3}, kPadPressed},
    {vk::k0, ShiftBit, {kDeckB, Control::HotCue4}, kPadCleared},
    {vk::k0, kAny, {kDeckB, Control::HotCue4}, kPadPressed},
    // Deck A, left hand.
    {'Z', CtrlBit, {kDeckA, Control::Start}, 1},
    {'Z', kAny, {kDeckA, Control::Cue}, 1},
    {'X', kAny, {kDeckA, Control::Play}, 1},
    {'A', CtrlBit, {kDeckA, Control::PunchIn}, 1},
    {'A', kAny, {kDeckA, Control::Jump}, -kMinute},
    {'Q', CtrlBit, {kDeckA, Control::NextCue}, 1},
    {'Q', kAny, {kDeckA, Control::Jump}, kMinute},
    {'S', ShiftBit, {kDeckA, Control::Jump}, -kBigShifted},
    {'S', kAny, {kDeckA, Control::Jump}, -kBig},
    {'W', ShiftBit, {kDeckA, Control::Jump}, kBigShifted},
    {'W', kAny, {kDeckA, Control::Jump}, kBig},
    {'D', ShiftBit, {kDeckA, Control::Jump}, -kFineShifted},
    {'D', kAny, {kDeckA, Control::Jump}, -kFine},
    {'E', ShiftBit, {kDeckA, Control::Jump}, kFineShifted},
    {'E', kAny, {kDeckA, Control::Jump}, kFine},
    // Ctrl+F: the collection's search.
    {'F', CtrlBit, {kNoDeck, Control::Search}, 1},
    {'C', kAny, {kDeckA, Control::Headphones}, kFlip},
    {'V', kAny, {kDeckA, Control::KeyLock}, kFlip},
    {'R', kAny, {kDeckA, Control::BeatLoop}, kLoopKeyBeats},
    {'F', kAny, {kDeckA, Control::Sync}, kFlip},
    // Deck B, right hand.
    {'N', CtrlBit, {kDeckB, Control::Start}, 1},
    {'N', kAny, {kDeckB, Control::Cue}, 1},
    {'M', kAny, {kDeckB, Control::Play}, 1},
    {'H', CtrlBit, {kDeckB, Control::PunchIn}, 1},
    {'H', kAny, {kDeckB, Control::Jump}, -kMinute},
    {'Y', CtrlBit, {kDeckB, Control::NextCue}, 1},
    {'Y', kAny, {kDeckB, Control::Jump}, kMinute},
    {'J', ShiftBit, {kDeckB, Control::Jump}, -kBigShifted},
    {'J', kAny, {kDeckB, Control::Jump}, -kBig},
    {'U', ShiftBit, {kDeckB, Control::Jump}, kBigShifted},
    {'U', kAny, {kDeckB, Control::Jump}, kBig},
    {'K', ShiftBit, {kDeckB, Control::Jump}, -kFineShifted},
    {'K', kAny, {kDeckB, Control::Jump}, -kFine},
    {'I', ShiftBit, {kDeckB, Control::Jump}, kFineShifted},
    {'I', kAny, {kDeckB, Control::Jump}, kFine},
    {vk::kComma, kAny, {kDeckB, Control::Headphones}, kFlip},
    {vk::kPeriod, kAny, {kDeckB, Control::KeyLock}, kFlip},
    {'O', kAny, {kDeckB, Control::BeatLoop}, kLoopKeyBeats},
    {'L', kAny, {kDeckB, Control::Sync}, kFlip},
    // The windows and the recording.
    {vk::kF5 - 1, kAny, {kNoDeck, Control::DetailWaveforms}, kFlip},
    {vk::kF5, kAny, {kNoDeck, Control::MixerPanel}, 1},
    {vk::kF6, kAny, {kNoDeck, Control::PlaylistPanel}, 1},
    {vk::kF7, kAny, {kNoDeck, Control::Browser}, 1},
    {vk::kF8, kAny, {kNoDeck, Control::Record}, kFlip},
    // The presets: Shift with anything but Ctrl alone (Ctrl+Shift is the search by first
    // letter) loops the sample.
    {vk::kF9, ShiftBit, {kNoDeck, Control::Preset1}, kPresetLooped},
    {vk::kF9, ShiftBit | AltBit, {kNoDeck, Control::Preset1}, kPresetLooped},
    {vk::kF9, ShiftBit | CtrlBit | AltBit, {kNoDeck, Control::Preset1}, kPresetLooped},
    {vk::kF9, kAny, {kNoDeck, Control::Preset1}, 1},
    {vk::kF9 + 1, ShiftBit, {kNoDeck, Control::Preset2}, kPresetLooped},
    {vk::kF9 + 1, ShiftBit | AltBit, {kNoDeck, Control::Preset2}, kPresetLooped},
    {vk::kF9 + 1, ShiftBit | CtrlBit | AltBit, {kNoDeck, Control::Preset2}, kPresetLooped},
    {vk::kF9 + 1, kAny, {kNoDeck, Control::Preset2}, 1},
    {vk::kF9 + 2, ShiftBit, {kNoDeck, Control::Preset3}, kPresetLooped},
    {vk::kF9 + 2, ShiftBit | AltBit, {kNoDeck, Control::Preset3}, kPresetLooped},
    {vk::kF9 + 2, ShiftBit | CtrlBit | AltBit, {kNoDeck, Control::Preset3}, kPresetLooped},
    {vk::kF9 + 2, kAny, {kNoDeck, Control::Preset3}, 1},
    {vk::kF12, ShiftBit, {kNoDeck, Control::Preset4}, kPresetLooped},
    {vk::kF12, ShiftBit | AltBit, {kNoDeck, Control::Preset4}, kPresetLooped},
    {vk::kF12, ShiftBit | CtrlBit | AltBit, {kNoDeck, Control::Preset4}, kPresetLooped},
    {vk::kF12, kAny, {kNoDeck, Control::Preset4}, 1},
};

}  // namespace

namespace keymap {

// The first match wins, so table order decides. Example: Page Up with Ctrl returns FadeIn for deck
// B. With Shift, that entry fails its modifier test and the next, any-modifier entry returns a
// volume step of +125.
std::optional<KeyBinding> Find(int keyCode, int modifiers) {
  // Entries for one key need not be adjacent: Ctrl+F's Search sits apart from F's Sync and still
  // wins because it comes first.
  for (const KeyBinding& binding : kKeys) {
    if (binding.keyCode == keyCode &&
        (binding.modifiers == modifiers || binding.modifiers == kAny)) {
      // The table entry is copied into the optional, so callers hold no reference into the table.
      return binding;
    }
  }
  // Keys with no entry at all, such as plain B or G, come out empty.
  return std::nullopt;
}

}  // namespace keymap
