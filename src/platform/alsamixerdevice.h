#pragma once

#include "platform/mixerdevice.h"
#include "platform/mixerelements.h"
#include "platform/serverplayer.h"

#include <memory>
#include <vector>

struct _snd_mixer;
struct _snd_mixer_elem;

// A sound card's ALSA mixer as a mixer device: each active simple element with a playback
// volume is one control, kept as a binding by its name and index (see MixerElements).
class AlsaMixerDevice : public MixerDevice {
public:
  // The mixer of the `index`th sound card (0 the first one there is); nothing when there is no
  // such card or its mixer cannot be opened.
  static std::shared_ptr<AlsaMixerDevice> Open(int index);
  ~AlsaMixerDevice() override;

  std::vector<Line> Lines() const override { return {}; }
  std::vector<Control> Controls() const override { return names_.Controls(); }
  std::optional<double> Level(std::int32_t id) const override;
  bool SetLevel(std::int32_t id, double fraction) override;
  QString BindingText(std::int32_t id) const override { return names_.BindingText(id); }
  std::optional<std::int32_t> BindingId(const QString& text) const override {
    return names_.BindingId(text);
  }

private:
  AlsaMixerDevice(_snd_mixer* mixer, std::vector<_snd_mixer_elem*> elements);
  _snd_mixer_elem* Element(std::int32_t id) const;

  _snd_mixer* mixer_;
  std::vector<_snd_mixer_elem*> elements_;
  MixerElements names_;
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
