#pragma once

#include "deck/decks.h"

#include <QObject>

#include <memory>

class HeadphoneBus;
class PreferencesStore;

// The console's headphone controls: a headphone button per deck (keys C and comma), the
// headphone mix (cue alone to master alone) and level on the mixer panel. Without a headphone
// output the buttons do nothing and are shown disabled; with one the preview player is always
// in the headphones. The buttons, mix and level are restored at start-up and saved at shutdown
// like the rest of the console.
class HeadphoneCue : public QObject {
  Q_OBJECT
public:
  static constexpr int kKnobMax = 1000;  // the mix and the level, in thousandths of the travel

  // The decks whose headphone buttons these are.
  explicit HeadphoneCue(Decks& decks, QObject* parent = nullptr) : QObject(parent), decks_(decks) {}

  // The bus comes with the players; until then (and without one) nothing is heard.
  void SetBus(std::shared_ptr<HeadphoneBus> bus);
  bool Available() const;

  bool Cued(int deck) const { return decks_[deck].Cued(); }
  void ToggleCue(int deck);
  int MixThousandths() const { return mix_; }
  void SetMixThousandths(int thousandths);
  int LevelThousandths() const { return level_; }
  void SetLevelThousandths(int thousandths);

  void Restore(const PreferencesStore& store);
  // The number of keys that could not be written.
  int Save(PreferencesStore& store) const;
  // Hands the whole state to the bus again: after start-up, and after the sound device was
  // reopened with another headphone output.
  void Refresh();

signals:
  void changed();

private:
  Decks& decks_;
  std::shared_ptr<HeadphoneBus> bus_;
  int mix_ = 0;
  int level_ = kKnobMax;
};
