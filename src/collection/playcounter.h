#pragma once

#include <QObject>

class Decks;
class SongCollection;
class SongTable;

// Counts the plays of the decks' songs in the collection: a song a deck plays past its first
// minute is played once more, and now (play count and last played), once per load. It follows
// the decks' events: a start arms a one-shot deadline for the moment the song's first minute
// ends at the deck's speed; a pause, seek, end or new load disarms it. Nothing polls a deck.
class PlayCounter : public QObject {
  Q_OBJECT
public:
  static constexpr double kCountedAfterSeconds = 60;

  PlayCounter(Decks& decks, SongTable& songs, SongCollection& collection,
              QObject* parent = nullptr);

private:
  class DeckWatch;
};
