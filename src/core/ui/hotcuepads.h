#pragma once

#include "deck/controltable.h"

#include <QObject>

#include <array>

class Deck;
class HotCues;
class QToolButton;
class QWidget;

// One deck's hot cue pads and loop button, in the console's wing beside the deck: eight
// numbered pads, lit while their cue point is set, with the cue point's description (or its
// time) as tooltip; a click presses the pad, with Shift clears it. The loop button shows the
// size of the loop it sets in beats (the wheel over it halves or doubles the size), lit while
// the deck loops. A thin view: it forwards presses as controls and shows what HotCues and the
// deck say.
class HotCuePads : public QObject {
  Q_OBJECT
public:
  HotCuePads(const Deck& deck, HotCues& cues, QWidget* window);

  // The beats the loop button sets, 1/32 to 32.
  double LoopBeats() const { return loopBeats_; }

signals:
  void controlMoved(int deck, Control control, double value);

private:
  void ShowPads();
  void ShowLoop();
  bool eventFilter(QObject* watched, QEvent* event) override;

  const Deck& deck_;
  HotCues& cues_;
  std::array<QToolButton*, 8> pads_{};
  QToolButton* loop_ = nullptr;
  double loopBeats_ = 4;
};
