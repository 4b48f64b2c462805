#include "platform/alsamixerdevice.h"

#include <alsa/asoundlib.h>

#include <algorithm>

namespace {

// The ALSA card number of the `index`th card there is; -1 when there are fewer.
int CardNumber(int index) {
  int card = -1;
  for (int seen = 0; snd_card_next(&card) == 0 && card >= 0; ++seen) {
    if (seen == index) {
      return card;
    }
  }
  return -1;
}

std::int32_t KindOf(const QString& name) {
  if (name.contains(QLatin1String("Bass"))) return MixerDevice::kBass;
  if (name.contains(QLatin1String("Treble"))) return MixerDevice::kTreble;
  return MixerDevice::kVolume;
}

QString NameOf(snd_mixer_elem_t* element) {
  return QString::fromUtf8(snd_mixer_selem_get_name(element));
}

}  // namespace

std::shared_ptr<AlsaMixerDevice> AlsaMixerDevice::Open(int index) {
  const int card = CardNumber(index);
  if (card < 0) {
    return nullptr;
  }
  snd_mixer_t* mixer = nullptr;
  if (snd_mixer_open(&mixer, 0) < 0) {
    return nullptr;
  }
  const QByteArray name = QByteArray("hw:") + QByteArray::number(card);
  if (snd_mixer_attach(mixer, name.constData()) < 0 ||
      snd_mixer_selem_register(mixer, nullptr, nullptr) < 0 || snd_mixer_load(mixer) < 0) {
    snd_mixer_close(mixer);
    return nullptr;
  }
  return std::shared_ptr<AlsaMixerDevice>(new AlsaMixerDevice(mixer));
}

AlsaMixerDevice::AlsaMixerDevice(snd_mixer_t* mixer) : mixer_(mixer) {
  for (snd_mixer_elem_t* element = snd_mixer_first_elem(mixer_); element;
       element = snd_mixer_elem_next(element)) {
    if (snd_mixer_selem_is_active(element) && snd_mixer_selem_has_playback_volume(element)) {
      elements_.push_back(element);
    }
  }
}

AlsaMixerDevice::~AlsaMixerDevice() { snd_mixer_close(mixer_); }

std::vector<MixerDevice::Line> AlsaMixerDevice::Lines() const {
  std::vector<Line> lines;
  for (std::size_t i = 0; i < elements_.size(); ++i) {
    lines.push_back({NameOf(elements_[i]), kLineIdBase + static_cast<std::int32_t>(i)});
  }
  return lines;
}

std::vector<MixerDevice::Control> AlsaMixerDevice::Controls() const {
  std::vector<Control> controls;
  for (std::size_t i = 0; i < elements_.size(); ++i) {
    const QString name = NameOf(elements_[i]);
    controls.push_back({name + QStringLiteral(" Volume"),
                        kControlIdBase + static_cast<std::int32_t>(i), KindOf(name), false, name});
  }
  return controls;
}

snd_mixer_elem_t* AlsaMixerDevice::Element(std::int32_t id) const {
  for (const std::int32_t base : {kLineIdBase, kControlIdBase}) {
    const std::int32_t index = id - base;
    if (index >= 0 && index < static_cast<std::int32_t>(elements_.size())) {
      return elements_[index];
    }
  }
  return nullptr;
}

std::optional<double> AlsaMixerDevice::Level(std::int32_t id) const {
  snd_mixer_elem_t* element = Element(id);
  long minimum = 0, maximum = 0, value = 0;
  if (!element || snd_mixer_selem_get_playback_volume_range(element, &minimum, &maximum) < 0 ||
      maximum <= minimum ||
      snd_mixer_selem_get_playback_volume(element, SND_MIXER_SCHN_FRONT_LEFT, &value) < 0) {
    return std::nullopt;
  }
  return static_cast<double>(value - minimum) / static_cast<double>(maximum - minimum);
}

bool AlsaMixerDevice::SetLevel(std::int32_t id, double fraction) {
  snd_mixer_elem_t* element = Element(id);
  long minimum = 0, maximum = 0;
  if (!element || snd_mixer_selem_get_playback_volume_range(element, &minimum, &maximum) < 0) {
    return false;
  }
  const long value = minimum + std::lround(std::clamp(fraction, 0.0, 1.0) * (maximum - minimum));
  return snd_mixer_selem_set_playback_volume_all(element, value) == 0;
}

std::shared_ptr<MixerDevice> SystemMixers::Device(int mixerId) {
  if (mixerId == 0) {
    return players_.OwnMixer();
  }
  return mixerId > 0 ? AlsaMixerDevice::Open(mixerId - 1) : nullptr;
}
