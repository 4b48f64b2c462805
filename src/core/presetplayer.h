#pragma once

#include "deck/decks.h"

#include <QObject>

#include <optional>

class PreferencesStore;

// F9 to F12: four preset samples on the third player, one at a time. A new preset replaces the
// file of the one playing; the same preset again while it runs stops it. LastPreset remembers
// the preset fired last even after it has ended, so its key starts it again.
class PresetPlayer : public QObject {
  Q_OBJECT
public:
  static constexpr int kPresetCount = 4;

  PresetPlayer(Decks& decks, const PreferencesStore& store, QObject* parent = nullptr);

  // Connects the preset player's OpenComplete. Called once the players exist.
  void ConnectPlayer();
  // index: 1 to 4; withShift: the sample loops until stopped (its PresetOption).
  void FirePreset(int index, bool withShift);
  // The sample opened: it plays at the level of the deck that runs alone, else at the mean of
  // both decks' volumes (halves to the even neighbour); a missing deck player counts as stopped
  // and adds no volume.
  void OpenComplete();
  // The volume OpenComplete gives the sample; empty when no deck player can be read.
  std::optional<int> PresetVolume() const;

private:
  Decks& decks_;
  const PreferencesStore& store_;
};
