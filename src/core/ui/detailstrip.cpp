/*
 * Draws a deck's waveform and beat ticks into a cached pixmap tile wider than the view. Paints
 * copy only the slice under the window's current left edge. Setting the detail or a different
 * grid, or resizing, drops the tile. The next paint rebuilds it, as it also does when the height
 * changed or the window has moved outside the tile. Position changes repaint only when the
 * DetailWindow reports a change, reusing the tile.
 */
#include "core/ui/detailstrip.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace {

const QColor kBackground(0x0d, 0x0f, 0x12);
const QColor kPeak(0x2f, 0x5a, 0x86);
const QColor kRms(0x8c, 0xc4, 0xf0);
const QColor kBeat(0xff, 0xff, 0xff, 0xc0);
const QColor kBeatLine(0xff, 0xff, 0xff, 0x38);
const QColor kBar(0xff, 0xc0, 0x40, 0xd0);
const QColor kCentre(0xff, 0x40, 0x40);

}  // namespace

DetailStrip::DetailStrip(QWidget* parent) : QWidget(parent) {
  // The picture covers every pixel: the console behind is never painted for the strip's sake.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void DetailStrip::SetDetail(std::shared_ptr<const WaveformDetail> detail) {
  detail_ = std::move(detail);
  // The song's loudest peak fills the strip's height, as on the deck's overview.
  loudest_ = detail_ && !detail_->peak.empty()
                 ? std::max<int>(1, *std::max_element(detail_->peak.begin(), detail_->peak.end()))
                 : 1;
  DropTile();
}

void DetailStrip::SetGrid(const BeatGrid& grid) {
  // An equal grid keeps the tile, so repeated grid signals cost no redraw.
  if (grid != grid_) {
    grid_ = grid;
    DropTile();
  }
}

void DetailStrip::SetPosition(double positionSeconds) {
  if (window_.SetPosition(positionSeconds)) {
    update();
  }
}

void DetailStrip::DropTile() {
  tile_ = QPixmap();
  update();
}

void DetailStrip::resizeEvent(QResizeEvent*) {
  // A new width changes how much of the song the view spans, so the window learns it and the tile
  // is redrawn.
  window_.SetWidth(width());
  DropTile();
}

void DetailStrip::MakeTile() {
  tileAt_ = window_.TileAround();
  tile_ = QPixmap(tileAt_.widthPixels, height());
  tile_.fill(kBackground);
  QPainter painter(&tile_);
  DrawWaveform(painter);
  DrawTicks(painter);
}

void DetailStrip::DrawWaveform(QPainter& painter) const {
  if (!detail_) {
    return;
  }
  const auto columns = static_cast<std::int64_t>(detail_->peak.size());
  const qreal middle = height() / 2.0;
  for (int x = 0; x < tileAt_.widthPixels; ++x) {
    const DetailWindow::Columns covered =
        window_.ColumnsOf(tileAt_.leftPixel + x, WaveformDetail::kColumnsPerSecond);
    int peak = 0;
    int rms = 0;
    // The covered columns are clamped to the detail's range; pixels before the song's start or
    // past its end get peak 0 and keep the background. The rms values are read at the same indices
    // as peak.
    for (std::int64_t column = std::max<std::int64_t>(0, covered.first);
         column < std::min(covered.end, columns); ++column) {
      peak = std::max<int>(peak, detail_->peak[static_cast<std::size_t>(column)]);
      rms = std::max<int>(rms, detail_->rms[static_cast<std::size_t>(column)]);
    }
    if (peak == 0) {
      continue;
    }
    // This scales to the song's loudest peak. For example, with height 48 (middle 24), loudest 200
    // and peak 100, the line reaches 12 pixels each side of the middle.
    const qreal peakHalf = middle * peak / loudest_;
    const qreal rmsHalf = middle * rms / loudest_;
    painter.setPen(kPeak);
    painter.drawLine(QPointF(x + 0.5, middle - peakHalf), QPointF(x + 0.5, middle + peakHalf));
    painter.setPen(kRms);
    // The rms line is drawn after the peak line so the brighter inner band lies over the darker
    // outer one; x + 0.5 centres the line on the pixel column.
    painter.drawLine(QPointF(x + 0.5, middle - rmsHalf), QPointF(x + 0.5, middle + rmsHalf));
  }
}

// Over the waveform: bars a strong line the full height; beats a faint line with bright marks at
// the top and bottom edges, which read on a loud beat as on silence.
void DetailStrip::DrawTicks(QPainter& painter) const {
  // The edge marks are a fifth of the height but never under 3 pixels; a height of 48 gives 9.
  const int mark = std::max(3, height() / 5);
  for (const BeatTick& tick : window_.Ticks(grid_, tileAt_)) {
    if (tick.bar) {
      painter.fillRect(tick.x, 0, 1, height(), kBar);
    } else {
      painter.fillRect(tick.x, 0, 1, height(), kBeatLine);
      painter.fillRect(tick.x, 0, 1, mark, kBeat);
      painter.fillRect(tick.x, height() - mark, 1, mark, kBeat);
    }
  }
}

void DetailStrip::paintEvent(QPaintEvent*) {
  if (tile_.isNull() || tile_.height() != height() || !window_.Covers(tileAt_)) {
    MakeTile();
  }
  QPainter painter(this);
  // This is the view's offset inside the tile: a tile starting at pixel 1000 with the view at 1250
  // copies from x 250.
  const auto from = static_cast<int>(window_.LeftPixel() - tileAt_.leftPixel);
  painter.drawPixmap(0, 0, tile_, from, 0, width(), height());
  // The centre line is painted after the copy, never into the tile, so it stays fixed while the
  // song scrolls under it.
  painter.fillRect(window_.CentreX(), 0, 1, height(), kCentre);
}
