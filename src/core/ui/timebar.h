#pragma once

#include "beats/beatgrid.h"
#include "core/consolecontrols.h"

#include <QColor>
#include <QPixmap>
#include <QWidget>

#include <memory>

// A deck's progress bar picTime: a grey picture box with one dark span drawn on it in twips
// across its full width of 3855 units, and behind both the picture of the song's sound (peak
// and RMS level across the song), lighter where the span covers it, with the ticks of the song's
// beat grid: short ones for beats, whole ones for bars, thinned where they would crowd.
class TimeBar : public QWidget {
  Q_OBJECT
public:
  explicit TimeBar(QWidget* parent = nullptr);
  void SetBackground(const QColor& colour);
  QColor Background() const { return background_; }
  void SetFill(const ConsoleControls::TimeBarFill& fill);
  void SetWaveform(std::shared_ptr<const WaveformOverview> overview);
  // The deck's grid, ticked across the song's length; none without a grid or a length.
  void SetGrid(const BeatGrid& grid);
  void SetSongSeconds(double durationSeconds);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  // The painted span in whole pixels, clipped to the bar; empty when nothing is painted.
  QRect FillRect() const;

  // The two pictures of the waveform (on the bar's background and on the span), made once per
  // song and size.
  void MakePictures();
  void DropPictures();

  QColor background_;
  ConsoleControls::TimeBarFill fill_;
  std::shared_ptr<const WaveformOverview> waveform_;
  BeatGrid grid_;
  double durationSeconds_ = 0;
  QPixmap outside_;
  QPixmap inside_;
};
