#pragma once

class PreferencesStore;

// The configuration's "Beat-matched crossfades" option, on its Mixer page: whether automix
// starts a song whose tempo suits the playing one synced, its first downbeat on a downbeat of
// the playing song (BeatMatchedCrossfades, on at first). Read on opening, written on OK.
class BeatMatchChoice {
public:
  void Open(const PreferencesStore& store);
  // Returns how many writes failed.
  int Apply(PreferencesStore& store) const;

  bool Checked() const { return checked_; }
  void Clicked(bool checked) { checked_ = checked; }

private:
  bool checked_ = true;
};
