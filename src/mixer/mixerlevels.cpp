#include "mixer/mixerlevels.h"

#include "config/preferencesstore.h"
#include "platform/mixerdevice.h"

#include <cmath>

namespace {

// The keys' unit: thousandths of a fader's travel, as fine as the fader moves.
constexpr double kLevelSteps = 1000;

struct KeptLevel {
  const char* name;  // the line's or control's name on the device
  const PreferenceKey& key;
};

// The Master line and the "Master Volume" control are one level: it is kept once.
const KeptLevel kKeptLevels[] = {
    {"Master", prefs::LevelMaster},   {"Deck A", prefs::LevelDeckA},
    {"Deck B", prefs::LevelDeckB},    {"Presets", prefs::LevelPresets},
    {"Preview", prefs::LevelPreview}, {"Wave", prefs::LevelWave},
    {"Bass", prefs::LevelBass},       {"Treble", prefs::LevelTreble},
};

std::optional<std::int32_t> IdNamed(const MixerDevice& mixer, const char* name) {
  for (const MixerDevice::Line& line : mixer.Lines()) {
    if (line.name == QLatin1String(name)) {
      return line.id;
    }
  }
  for (const MixerDevice::Control& control : mixer.Controls()) {
    if (control.name == QLatin1String(name)) {
      return control.id;
    }
  }
  return std::nullopt;
}

}  // namespace

void RestoreMixerLevels(const PreferencesStore& store, MixerDevice& mixer) {
  for (const KeptLevel& kept : kKeptLevels) {
    if (const std::optional<std::int32_t> id = IdNamed(mixer, kept.name)) {
      mixer.SetLevel(*id, ReadInRange(store, kept.key) / kLevelSteps);
    }
  }
}

int SaveMixerLevels(PreferencesStore& store, const MixerDevice& mixer) {
  int failed = 0;
  for (const KeptLevel& kept : kKeptLevels) {
    const std::optional<std::int32_t> id = IdNamed(mixer, kept.name);
    const std::optional<double> level = id ? mixer.Level(*id) : std::nullopt;
    if (level) {
      const long steps = std::lround(*level * kLevelSteps);
      failed += store.Write(kept.key, QString::number(steps)) ? 0 : 1;
    }
  }
  return failed;
}
