#pragma once

#include "analysis/analysisresult.h"
#include "beats/beatgrid.h"
#include "core/detailwindow.h"

#include <QPixmap>
#include <QWidget>

#include <memory>

// A deck's scrolling detail waveform: a few seconds of its song around the play position, which
// stays on the centre line while the song moves past, with the beat and bar ticks of the deck's
// grid. What it shows for a position is the DetailWindow's; it draws its song into a picture a
// few views wide once, and each repaint copies the part under the view, drawn only when the
// position moved by a whole pixel.
class DetailStrip : public QWidget {
  Q_OBJECT
public:
  explicit DetailStrip(QWidget* parent = nullptr);

  void SetDetail(std::shared_ptr<const WaveformDetail> detail);
  void SetGrid(const BeatGrid& grid);
  void SetPosition(double positionSeconds);

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  // The picture of the tile around the position: background, waveform, ticks.
  void MakeTile();
  void DrawWaveform(QPainter& painter) const;
  void DrawTicks(QPainter& painter) const;
  // The picture is made again at the next paint.
  void DropTile();

  DetailWindow window_;
  std::shared_ptr<const WaveformDetail> detail_;
  int loudest_ = 1;
  BeatGrid grid_;
  DetailWindow::Tile tileAt_;
  QPixmap tile_;
};
