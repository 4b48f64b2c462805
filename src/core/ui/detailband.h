#pragma once

#include "deck/decks.h"

#include <QObject>
#include <QRect>

#include <array>

class ConsoleControls;
class QAction;
class DetailStrip;
class LowerPanel;
class QWidget;
class WindowOutline;

// The decks' detail waveforms on the console: deck A's strip above deck B's, the same width and
// centre line, at the bottom of the lower panel while it is open, below the mixer strips (the
// short panel grows to hold them) or below the playlist (which gives up its bottom to them).
// The compact console, the panel closed, keeps its size; the DJ may hide the strips altogether
// (ConsoleControls::DetailShown). Each strip follows its deck's play position, song and grid.
class DetailBand : public QObject {
  Q_OBJECT
public:
  // The strips are made on `window`; `playlist` is placed at `playlistTwips` without the band;
  // the check `toggle` shows and hides them.
  DetailBand(const Decks& decks, ConsoleControls& controls, LowerPanel& panel,
             WindowOutline& outline, QWidget& playlist, const QRect& playlistTwips, QAction& toggle,
             QWidget* window);

  DetailStrip& Strip(int deck) const { return *strips_[static_cast<std::size_t>(deck)]; }

private:
  void Bind(const Deck& deck, ConsoleControls& controls);
  // Shows, places and hides the strips as the panel and the DJ's choice say.
  void Fit();

  ConsoleControls& controls_;
  LowerPanel& panel_;
  WindowOutline& outline_;
  QWidget& playlist_;
  QRect playlistTwips_;
  std::array<DetailStrip*, kDeckCount> strips_{};
};
