#pragma once

#include <QObject>

#include <array>

class HeadphoneCue;
class PictureButton;
class QWidget;

// The decks' headphone buttons, beside each deck's fader buttons: lit while the deck is in the
// headphones, greyed without a headphone output. A click acts as the deck's key (C or comma).
class HeadphoneButtons : public QObject {
  Q_OBJECT
public:
  HeadphoneButtons(HeadphoneCue& cue, QWidget* window);

  // The buttons show only while the lower panel shows the mixer.
  void SetShown(bool shown);

private:
  void Refresh();

  HeadphoneCue& cue_;
  std::array<PictureButton*, 2> buttons_{};
};
