#pragma once

#include "engine/mix/mixlines.h"
#include "platform/mixerdevice.h"

#include <array>
#include <memory>

class AudioEngine;

// Korvel's own mixer as a mixer device (device 0 of the mixer strips): the lines "Master",
// "Deck A", "Deck B", "Presets" and "Preview", each a volume, and the controls a sound card
// would name "Master Volume" (the master line's volume), "Wave" (every player together, before
// the tone controls), "Bass" and "Treble" (shelves on the master, ±12 dB, flat in the middle).
// A volume's gain follows the fader's travel squared, as the deck sliders do.
class EngineMixerDevice : public MixerDevice {
public:
  static constexpr std::int32_t kMasterVolumeId = 101;
  static constexpr std::int32_t kWaveId = 102;
  static constexpr std::int32_t kBassId = 104;
  static constexpr std::int32_t kTrebleId = 105;
  static constexpr double kShelfRangeDb = 12;

  // The line identifier of a line.
  static constexpr std::int32_t LineId(int line) { return line + 1; }

  explicit EngineMixerDevice(std::shared_ptr<AudioEngine> engine);

  std::vector<Line> Lines() const override;
  std::vector<Control> Controls() const override;
  std::optional<double> Level(std::int32_t id) const override;
  bool SetLevel(std::int32_t id, double fraction) override;

  // The shelf gain a Bass or Treble fader position gives.
  static double ShelfDb(double fraction) { return (fraction - 0.5) * 2 * kShelfRangeDb; }

private:
  // Where an identifier's level is kept in levels_: the lines first, then Wave, Bass, Treble;
  // -1 for an identifier the device does not know.
  enum Slot { kWaveSlot = MixLines::kLineCount, kBassSlot, kTrebleSlot, kSlotCount };
  static int SlotOf(std::int32_t id);

  std::shared_ptr<AudioEngine> engine_;
  std::array<double, kSlotCount> levels_;
};
