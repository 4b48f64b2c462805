/*
 * Holds the headphone buttons, mix and level, and hands them to the headphone bus once one is set.
 * The cue flags live on each Deck; mix and level live here in thousandths and reach the bus as
 * fractions from 0 to 1. Refresh sends the whole state again, so SetBus and Restore both end in
 * it.
 */
#include "core/headphonecue.h"

#include "config/preferencekeys.h"
#include "config/preferencesstore.h"
#include "config/settingconversion.h"
#include "deck/decks.h"
#include "platform/headphonebus.h"

#include <algorithm>

namespace {

// Indexed by deck number, in the same order as kCueKeys.
constexpr HeadphoneBus::Source kDeckSources[] = {HeadphoneBus::Source::DeckA,
                                                 HeadphoneBus::Source::DeckB};
constexpr const PreferenceKey* kCueKeys[] = {&prefs::CueA, &prefs::CueB};

}  // namespace

void HeadphoneCue::SetBus(std::shared_ptr<HeadphoneBus> bus) {
  bus_ = std::move(bus);
  Refresh();
}

bool HeadphoneCue::Available() const { return bus_ && bus_->Available(); }

void HeadphoneCue::ToggleCue(int deck) {
  if (!Available()) {
    return;
  }
  // The deck's flag flips first, so the bus is sent the new state.
  decks_[deck].SetCued(!Cued(deck));
  bus_->SetCue(kDeckSources[deck], Cued(deck));
  emit changed();
}

void HeadphoneCue::SetMixThousandths(int thousandths) {
  // Out-of-range values are clamped: 1200 is kept as 1000 and sent as 1.0.
  mix_ = std::clamp(thousandths, 0, kKnobMax);
  if (bus_) {
    bus_->SetMix(static_cast<double>(mix_) / kKnobMax);
  }
  emit changed();
}

void HeadphoneCue::SetLevelThousandths(int thousandths) {
  level_ = std::clamp(thousandths, 0, kKnobMax);
  if (bus_) {
    bus_->SetLevel(static_cast<double>(level_) / kKnobMax);
  }
  emit changed();
}

void HeadphoneCue::Restore(const PreferencesStore& store) {
  for (int deck = 0; deck < kDeckCount; ++deck) {
    // Any nonzero stored value cues the deck.
    decks_[deck].SetCued(ReadInRange(store, *kCueKeys[deck]) != 0);
  }
  mix_ = ReadInRange(store, prefs::HeadphoneMix);
  level_ = ReadInRange(store, prefs::HeadphoneLevel);
  Refresh();
}

int HeadphoneCue::Save(PreferencesStore& store) const {
  int failures = 0;
  for (int deck = 0; deck < kDeckCount; ++deck) {
    // Every key is written even after one fails; the count runs from 0 to 4.
    failures += store.Write(*kCueKeys[deck], Cued(deck) ? "1" : "0") ? 0 : 1;
  }
  failures += store.Write(prefs::HeadphoneMix, QString::number(mix_)) ? 0 : 1;
  failures += store.Write(prefs::HeadphoneLevel, QString::number(level_)) ? 0 : 1;
  return failures;
}

// Without a headphone output nothing is sent, so the preview and a cued deck stay on the master
// alone; the buttons keep their state for when there is one.
void HeadphoneCue::Refresh() {
  if (bus_) {
    const bool available = bus_->Available();
    for (int deck = 0; deck < kDeckCount; ++deck) {
      // With the bus unavailable every deck is sent uncued while its flag stays set.
      bus_->SetCue(kDeckSources[deck], available && Cued(deck));
    }
    bus_->SetCue(HeadphoneBus::Source::Preview, available);
    bus_->SetMix(static_cast<double>(mix_) / kKnobMax);
    bus_->SetLevel(static_cast<double>(level_) / kKnobMax);
  }
  emit changed();
}
