#pragma once

#include "deck/decks.h"

#include <QObject>
#include <QRect>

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

signals:
  // Where the strips go now, the top of deck A's in twips, and whether they show; each strip
  // places itself by its deck.
  void stripsPlaced(int topTwips, bool shown);

private:
  // The strip follows its deck and takes its place from stripsPlaced.
  void Bind(DetailStrip* strip, const Deck& deck, ConsoleControls& controls);
  // Shows, places and hides the strips as the panel and the DJ's choice say.
  void Fit();

  ConsoleControls& controls_;
  LowerPanel& panel_;
  WindowOutline& outline_;
  QWidget& playlist_;
  QRect playlistTwips_;
};
