#pragma once

#include "platform/mixerdevice.h"
#include "platform/serverplayer.h"

#include <memory>
#include <vector>

struct _snd_mixer;
struct _snd_mixer_elem;

// A sound card's ALSA mixer as a mixer device: each simple element with a playback volume is a
// line (its name) and a control ("<name> Volume", a bass or treble kind when the name says so).
class AlsaMixerDevice : public MixerDevice {
public:
  static constexpr std::int32_t kLineIdBase = 0x10000;
  static constexpr std::int32_t kControlIdBase = 0x20000;

  // The mixer of the `index`th sound card (0 the first one there is); nothing when there is no
  // such card or its mixer cannot be opened.
  static std::shared_ptr<AlsaMixerDevice> Open(int index);
  ~AlsaMixerDevice() override;

  std::vector<Line> Lines() const override;
  std::vector<Control> Controls() const override;
  std::optional<double> Level(std::int32_t id) const override;
  bool SetLevel(std::int32_t id, double fraction) override;

private:
  explicit AlsaMixerDevice(_snd_mixer* mixer);
  _snd_mixer_elem* Element(std::int32_t id) const;

  _snd_mixer* mixer_;
  std::vector<_snd_mixer_elem*> elements_;
};

// Device 0 is the players' own mixer (once the factory has made a player), 1 and up the sound
// cards' ALSA mixers.
class SystemMixers : public MixerDevices {
public:
  explicit SystemMixers(ServerPlayerFactory& players) : players_(players) {}
  std::shared_ptr<MixerDevice> Device(int mixerId) override;

private:
  ServerPlayerFactory& players_;
};
