#pragma once

#include "core/consolecontrols.h"
#include "deck/controltable.h"

#include <QObject>
#include <QRect>

#include <array>
#include <vector>

class PictureButton;
class QSlider;
class QWidget;

// One deck's controls in the short lower panel: the volume slider (0 to 6000), the pitch slider
// (0 to 32, normal speed at 16), the fade out, mute and fade in buttons, tempo match and the
// tempo button, the key-lock button beside the pitch slider, shown down while key lock is on, Sync
// beside tempo match, lit while on, and the grid button with its menu of corrections.
// The volume slider shows the console controls' position; the pitch slider is the user's alone. Its
// widgets are the window's own, laid on the lower panel of the skin.
class DeckFaderView : public QObject {
  Q_OBJECT
public:
  DeckFaderView(const Deck& deck, QWidget* window);

  // Shows or hides the deck's controls: they show only while the lower panel shows the mixer.
  void SetShown(bool shown);

signals:
  // A button of the deck's control was clicked (fade out, mute, fade in, tempo match, key lock).
  void controlPressed(int deck, Control control);
  // The user moved a slider of the deck's control (volume, pitch) to the value.
  void controlMoved(int deck, Control control, double value);
  void tempoClicked(int deck);
  // A slider took the keyboard focus: it goes on to the key-catching control.
  void focusArrived();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QSlider* Slider(const char* name, const QRect& twips);
  PictureButton* Button(const char* name, const QString& picture, const QRect& twips,
                        const QString& toolTip);
  void Caption(const QString& text, const QRect& twips);
  void Place(QWidget* widget, const QRect& twips);
  void BuildBeatButtons(const Deck& deck, const QRect& syncTwips, const QRect& gridTwips);

  int deck_;
  QWidget* window_;
  std::vector<QWidget*> widgets_;  // every control and caption, as placed
  QSlider* sldVolume_ = nullptr;
  QSlider* sldPitch_ = nullptr;
  std::array<PictureButton*, 3> btnFaders_{};
  PictureButton* imgMatchBPM_ = nullptr;
  PictureButton* imgBPM_ = nullptr;
  PictureButton* imgKeyLock_ = nullptr;
  PictureButton* imgSync_ = nullptr;
  PictureButton* imgGrid_ = nullptr;
};
