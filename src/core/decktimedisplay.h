#pragma once

#include "deck/decks.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <optional>

class ConsoleControls;
class SongTable;

// A time split for the deck displays: whole minutes (not limited to two digits), seconds and
// hundredths, each cut toward zero, so a time past the end of a song shows minus signs.
struct DeckTimeFields {
  long minutes = 0;
  long seconds = 0;
  long hundredths = 0;
};
DeckTimeFields SplitDeckTime(double timeSeconds);
// "mm:ss:hh", each field with at least two digits: 83.456 gives "01:23:45".
QString DeckTimeText(const DeckTimeFields& fields);

// Each deck's large digits, progress bar and mark strip, and the caption of the minimized
// window with its scrolling artist and title. Follows the deck players' Timer events.
class DeckTimeDisplay {
public:
  DeckTimeDisplay(Decks& decks, const SongTable& songs, ConsoleControls& controls);

  // A Timer event of the deck's player. A deck with no known duration ignores it.
  void Timer(int deck, double positionSeconds);
  // Shows the time on the deck's digits, or in the caption while the window is minimized and
  // the deck runs; every call moves the marquee on by the characters its pace has come to.
  void DisplayTime(int deck, double timeSeconds);
  // After a key or a transport picture: both decks as if their players had just reported.
  void RefreshDecks();
  // Redraws the deck's punch and cue marks (the automix tick does, for every deck with a duration).
  void DrawMarks(int deck);

  static constexpr int kMarqueeWidth = 20;
  // The marquee moves one character per step: about three a second, readable on a task bar.
  static constexpr qint64 kMarqueeStepMs = 333;
  // A longer gap between calls (nothing minimized and running) starts the pace afresh.
  static constexpr qint64 kMarqueeCatchUpMs = 2000;

  // The monotonic clock the marquee keeps its pace by, in milliseconds (tests step their own).
  void SetClock(std::function<qint64()> nowMs);

private:
  void StepMarquee();

  Decks& decks_;
  const SongTable& songs_;
  ConsoleControls& controls_;
  QElapsedTimer uptime_;
  std::function<qint64()> nowMs_;
  std::optional<qint64> lastMarqueeStepMs_;
};
