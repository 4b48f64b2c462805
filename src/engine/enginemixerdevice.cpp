/*
 * Presents the engine's mixer as a generic mixer device. Lines and Controls list fixed names and
 * identifiers. Level and SetLevel map an identifier to a slot in levels_, keep the fader position
 * there, and push the matching value to the mixer's lines. Only positions are stored; the mixer
 * receives them as squared gains or as shelf decibels.
 */
#include "engine/enginemixerdevice.h"

#include "engine/audioengine.h"

#include <algorithm>

namespace {

const char* const kLineNames[MixLines::kLineCount] = {"Master", "Deck A", "Deck B", "Presets",
                                                      "Preview"};

// For example, a fader at 0.5 gives a linear gain of 0.25, and a fader at 0.1 gives 0.01.
float VolumeGain(double fraction) { return static_cast<float>(fraction * fraction); }

}  // namespace

EngineMixerDevice::EngineMixerDevice(std::shared_ptr<AudioEngine> engine)
    : engine_(std::move(engine)) {
  levels_.fill(1.0);
  // Bass and Treble at 0.5 give ShelfDb(0.5) = 0 dB; volumes start at the top, which is a gain of
  // 1.
  levels_[kBassSlot] = levels_[kTrebleSlot] = 0.5;  // flat
}

std::vector<MixerDevice::Line> EngineMixerDevice::Lines() const {
  std::vector<Line> lines;
  for (int line = 0; line < MixLines::kLineCount; ++line) {
    lines.push_back({QString::fromLatin1(kLineNames[line]), LineId(line)});
  }
  return lines;
}

std::vector<MixerDevice::Control> EngineMixerDevice::Controls() const {
  return {
      {QStringLiteral("Master Volume"), kMasterVolumeId, kVolume, false, QStringLiteral("Master")},
      {QStringLiteral("Wave"), kWaveId, kVolume, false, QStringLiteral("Players")},
      {QStringLiteral("Bass"), kBassId, kBass, false, QStringLiteral("Master")},
      {QStringLiteral("Treble"), kTrebleId, kTreble, false, QStringLiteral("Master")},
  };
}

int EngineMixerDevice::SlotOf(std::int32_t id) {
  switch (id) {
    case kMasterVolumeId:
      return MixLines::Master;
    case kWaveId:
      return kWaveSlot;
    case kBassId:
      return kBassSlot;
    case kTrebleId:
      return kTrebleSlot;
    default:
      break;
  }
  // Line identifiers are the index plus one, so id 1 and kMasterVolumeId both reach the Master
  // slot. Id 0, negative ids and ids past the last line yield -1.
  const int line = id - LineId(0);
  return line >= 0 && line < MixLines::kLineCount ? line : -1;
}

std::optional<double> EngineMixerDevice::Level(std::int32_t id) const {
  const int slot = SlotOf(id);
  return slot >= 0 ? std::optional<double>(levels_[slot]) : std::nullopt;
}

bool EngineMixerDevice::SetLevel(std::int32_t id, double fraction) {
  const int slot = SlotOf(id);
  if (slot < 0) {
    return false;
  }
  // Out-of-range positions are clamped before they are stored, so Level reads back 1.0 after a
  // request of 1.3. For example, Bass at 0.75 gives (0.25) * 2 * 12 = +6 dB.
  const double level = levels_[slot] = std::clamp(fraction, 0.0, 1.0);
  MixLines& lines = engine_->GetMixer().Lines();
  switch (slot) {
    case kWaveSlot:
      lines.SetWaveGain(VolumeGain(level));
      break;
    case kBassSlot:
      lines.SetBassDb(static_cast<float>(ShelfDb(level)));
      break;
    case kTrebleSlot:
      lines.SetTrebleDb(static_cast<float>(ShelfDb(level)));
      break;
    default:
      lines.SetLineGain(slot, VolumeGain(level));
      break;
  }
  return true;
}
