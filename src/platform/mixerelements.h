#pragma once

#include "platform/mixerdevice.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// A sound card's mixer elements that have a playback volume, in the card's order, as ALSA names
// a simple element: its name and its index among the elements of that name ("PCM" 0 and 1).
struct MixerElementName {
  QString name;
  int index = 0;
};

// The controls of a card's mixer elements and the bindings the settings keep for them. Each
// element is offered once, as one control ("<name> Volume", of the bass or treble kind when its
// name says so), identified in this run by its place in the list. A binding is stored as the
// element's name and index, as amixer writes them ("'PCM',1"), so an element that appears before
// it in another run (a jack's sensing, a card of another make) never moves it onto another
// control. Bindings of earlier runs, stored as the place among the elements (a line or a control
// of it), are read as the element at that place now.
class MixerElements {
public:
  static constexpr std::int32_t kLineIdBase = 0x10000;
  static constexpr std::int32_t kControlIdBase = 0x20000;

  explicit MixerElements(std::vector<MixerElementName> elements) : elements_(std::move(elements)) {}

  std::vector<MixerDevice::Control> Controls() const;
  // The place of the element a control identifier names; -1 for none.
  int Place(std::int32_t id) const;
  // See MixerDevice: "'<name>',<index>" for a control of an element, the identifier in decimal
  // otherwise.
  QString BindingText(std::int32_t id) const;
  std::optional<std::int32_t> BindingId(const QString& text) const;

private:
  std::vector<MixerElementName> elements_;
};
