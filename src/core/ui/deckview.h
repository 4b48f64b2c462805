#pragma once

#include "core/consolecontrols.h"
#include "deck/controltable.h"

#include <QRect>
#include <QStringList>
#include <QWidget>

#include <array>

class Lamp;
class LevelLines;
class MarkStrip;
class PictureButton;
class QCheckBox;
class QLabel;
class TimeBar;
class TimeDigits;

// One deck's picture area imgPlayer1(i): its song, artist and third lines, tempo, status word,
// mute, cue and play lamps, large time digits, progress bar, mark strip, time-mode box, level
// lines and the three transport pictures. It shows what the console controls hold for its deck
// and takes the media files dropped on it.
class DeckView : public QWidget {
  Q_OBJECT
public:
  DeckView(const Deck& deck, ConsoleControls& controls, QWidget* parent);

signals:
  // Media dropped on the deck: a list of files, or else the dropped text (which may name one).
  void mediaDropped(int deck, const QStringList& files, const QString& text,
                    Qt::KeyboardModifiers modifiers);
  void transportPressed(int deck, int image);
  void transportReleased(int deck, int image);
  void transportClicked(int deck, int image);
  // The time-mode box was clicked: the keys go back to the key-catching control.
  void timeModeClicked(int deck);
  // The user moved a control of the deck (the time-mode box) to the value.
  void controlMoved(int deck, Control control, double value);

protected:
  void paintEvent(QPaintEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  void Build();
  // Shows what the console and the deck's parameters say, and follows their changes.
  void Bind(const Deck& deck);
  QLabel* Label(const char* name, const QRect& twips, qreal pointSize, bool bold);
  void Place(QWidget* widget, const QRect& twips);

  int deck_;
  ConsoleControls& controls_;
  QLabel* lblSong_ = nullptr;
  QLabel* lblArtist_ = nullptr;
  QLabel* lblGen_ = nullptr;
  QLabel* lblBPM_ = nullptr;
  QLabel* lblBusy_ = nullptr;
  QLabel* lblMute_ = nullptr;
  TimeDigits* lblTime_ = nullptr;
  Lamp* shpCue_ = nullptr;
  Lamp* shpPlaying_ = nullptr;
  TimeBar* picTime_ = nullptr;
  MarkStrip* picCuePoints_ = nullptr;
  QCheckBox* chkTimeMode_ = nullptr;
  LevelLines* levelLines_ = nullptr;
  std::array<PictureButton*, 3> transport_{};
};
