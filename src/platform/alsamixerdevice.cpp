/*
 * Opens a sound card's ALSA mixer by the card's position among the cards present, keeps its active
 * elements that have a playback volume in card order, and reads or sets each one's level as a
 * fraction of its range. Open finds the card, then attaches, registers and loads the mixer before
 * handing the device those elements and the names made from them. An id is turned back into an
 * element through its name's place in that list. SystemMixers sends mixer id 0 to the players' own
 * mixer and each higher id to the card at id minus 1.
 */
#include "platform/alsamixerdevice.h"

#include <alsa/asoundlib.h>

#include <algorithm>

namespace {

// The ALSA card number of the `index`th card there is; -1 when there are fewer.
int CardNumber(int index) {
  int card = -1;
  // snd_card_next starts from -1 and gives the next card number, or -1 after the last one, so
  // cards are counted by position even when their numbers have gaps: with cards 0 and 2, index 1
  // gives 2.
  for (int seen = 0; snd_card_next(&card) == 0 && card >= 0; ++seen) {
    if (seen == index) {
      return card;
    }
  }
  return -1;
}

// The active elements with a playback volume, in the card's order.
std::vector<snd_mixer_elem_t*> VolumeElements(snd_mixer_t* mixer) {
  std::vector<snd_mixer_elem_t*> elements;
  for (snd_mixer_elem_t* element = snd_mixer_first_elem(mixer); element;
       element = snd_mixer_elem_next(element)) {
    if (snd_mixer_selem_is_active(element) && snd_mixer_selem_has_playback_volume(element)) {
      elements.push_back(element);
    }
  }
  return elements;
}

std::vector<MixerElementName> NamesOf(const std::vector<snd_mixer_elem_t*>& elements) {
  std::vector<MixerElementName> names;
  for (snd_mixer_elem_t* element : elements) {
    // The names keep the elements' order, so a name's place is also its element's place in
    // elements_.
    names.push_back({QString::fromUtf8(snd_mixer_selem_get_name(element)),
                     static_cast<int>(snd_mixer_selem_get_index(element))});
  }
  return names;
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
    // Every failure after the open closes the mixer, so no handle is left behind.
    snd_mixer_close(mixer);
    return nullptr;
  }
  return std::shared_ptr<AlsaMixerDevice>(new AlsaMixerDevice(mixer, VolumeElements(mixer)));
}

AlsaMixerDevice::AlsaMixerDevice(snd_mixer_t* mixer, std::vector<snd_mixer_elem_t*> elements)
    : mixer_(mixer), elements_(std::move(elements)), names_(NamesOf(elements_)) {}

AlsaMixerDevice::~AlsaMixerDevice() { snd_mixer_close(mixer_); }

snd_mixer_elem_t* AlsaMixerDevice::Element(std::int32_t id) const {
  const int place = names_.Place(id);
  return place >= 0 ? elements_[place] : nullptr;
}

std::optional<double> AlsaMixerDevice::Level(std::int32_t id) const {
  snd_mixer_elem_t* element = Element(id);
  long minimum = 0, maximum = 0, value = 0;
  if (!element || snd_mixer_selem_get_playback_volume_range(element, &minimum, &maximum) < 0 ||
      maximum <= minimum ||
      snd_mixer_selem_get_playback_volume(element, SND_MIXER_SCHN_FRONT_LEFT, &value) < 0) {
    return std::nullopt;
  }
  // The front-left channel stands for the whole element: with a range of 0 to 87 and a value of
  // 58, the level is 58/87, about 0.67.
  return static_cast<double>(value - minimum) / static_cast<double>(maximum - minimum);
}

bool AlsaMixerDevice::SetLevel(std::int32_t id, double fraction) {
  snd_mixer_elem_t* element = Element(id);
  long minimum = 0, maximum = 0;
  if (!element || snd_mixer_selem_get_playback_volume_range(element, &minimum, &maximum) < 0) {
    return false;
  }
  // The fraction is clamped to 0..1 and rounded onto the range, then set on all channels: 0.5 on 0
  // to 87 gives 43.5, which rounds to 44.
  const long value = minimum + std::lround(std::clamp(fraction, 0.0, 1.0) * (maximum - minimum));
  return snd_mixer_selem_set_playback_volume_all(element, value) == 0;
}

std::shared_ptr<MixerDevice> SystemMixers::Device(int mixerId) {
  if (mixerId == 0) {
    return players_.OwnMixer();
  }
  // A negative id gives no device.
  return mixerId > 0 ? AlsaMixerDevice::Open(mixerId - 1) : nullptr;
}
