#include "collection/playcounter.h"

#include "collection/songcollection.h"
#include "deck/decks.h"
#include "library/songtable.h"
#include "platform/serverplayer.h"

#include <QTimer>

#include <cmath>

// One deck's song on its way through its first minute.
class PlayCounter::DeckWatch : public QObject {
public:
  DeckWatch(Deck& deck, SongTable& songs, SongCollection& collection, QObject* parent)
      : QObject(parent), deck_(deck), songs_(songs), collection_(collection) {
    deadline_.setSingleShot(true);
    deadline_.setTimerType(Qt::CoarseTimer);
    connect(&deadline_, &QTimer::timeout, this, &DeckWatch::Arm);
    connect(&deck_, &Deck::loaded, this, [this] {
      counted_ = false;
      deadline_.stop();
    });
    connect(&deck_, &Deck::started, this, &DeckWatch::Arm);
    connect(&deck_, &Deck::rateChanged, this, &DeckWatch::Rearm);
    connect(&deck_, &Deck::seeked, this, &DeckWatch::Rearm);
    for (const auto stop : {&Deck::paused, &Deck::stopped, &Deck::ended}) {
      connect(&deck_, stop, &deadline_, qOverload<>(&QTimer::stop));
    }
    connect(&deck_, &Deck::failed, &deadline_, qOverload<>(&QTimer::stop));
  }

private:
  // The deck runs: counts the song when its first minute is behind it, else waits for the rest.
  void Arm() {
    const ServerPlayer* player = deck_.DeckPlayer;
    if (counted_ || !player) {
      return;
    }
    const double leftSeconds = kCountedAfterSeconds - player->Position();
    if (leftSeconds <= 0) {
      Count();
      return;
    }
    const double rate = deck_.DeckRate > 0 ? deck_.DeckRate : 1.0;
    deadline_.start(static_cast<int>(std::ceil(leftSeconds / rate * 1000)));
  }
  // A new place or speed while the deadline runs: it is worked out again.
  void Rearm() {
    if (deadline_.isActive()) {
      Arm();
    }
  }
  void Count() {
    counted_ = true;
    if (const SongRecord* song = songs_.Find(deck_.DeckSong)) {
      collection_.RecordPlay(song->FilePath);
    }
  }

  Deck& deck_;
  SongTable& songs_;
  SongCollection& collection_;
  QTimer deadline_;
  bool counted_ = false;
};

PlayCounter::PlayCounter(Decks& decks, SongTable& songs, SongCollection& collection,
                         QObject* parent)
    : QObject(parent) {
  for (int deck = 0; deck < kDeckCount; ++deck) {
    new DeckWatch(decks[deck], songs, collection, this);
  }
}
