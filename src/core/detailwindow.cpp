/*
 * Keeps a detail view's scale and its position in whole song pixels, so the view redraws only when
 * the position crosses a pixel and retiles only when it leaves the drawn tile. SetWidth fixes the
 * scale, width over kSpanSeconds, and rounds the stored position again; ColumnsOf, TileAround and
 * Ticks all use that scale.
 */
#include "core/detailwindow.h"

#include <algorithm>
#include <cmath>

// A new width is a new scale: the position falls on another pixel.
void DetailWindow::SetWidth(int widthPixels) {
  width_ = std::max(0, widthPixels);
  positionPixel_ = PixelOf(positionSeconds_);
}

std::int64_t DetailWindow::PixelOf(double seconds) const {
  // Floor, so times before the start give negative pixels: width 500 is 100 px/s, 1.234 s gives
  // 123 and -0.005 s gives -1.
  return static_cast<std::int64_t>(std::floor(seconds * PixelsPerSecond()));
}

bool DetailWindow::SetPosition(double positionSeconds) {
  positionSeconds_ = positionSeconds;
  const std::int64_t pixel = PixelOf(positionSeconds);
  if (pixel == positionPixel_) {
    return false;
  }
  positionPixel_ = pixel;
  return true;
}

DetailWindow::Columns DetailWindow::ColumnsOf(std::int64_t pixel, int columnsPerSecond) const {
  const double columnsPerPixel = columnsPerSecond / PixelsPerSecond();
  const auto first = static_cast<std::int64_t>(std::floor(pixel * columnsPerPixel));
  const auto end = static_cast<std::int64_t>(std::floor((pixel + 1) * columnsPerPixel));
  // At 50 columns/s and 100 px/s, pixel 2 spans floor(1) to floor(1.5), both 1, widened to [1, 2).
  return {first, std::max(first + 1, end)};
}

bool DetailWindow::Covers(const Tile& tile) const {
  return LeftPixel() >= tile.leftPixel && LeftPixel() + width_ <= tile.leftPixel + tile.widthPixels;
}

DetailWindow::Tile DetailWindow::TileAround() const {
  // One view to the left: width 500 and LeftPixel 1000 give the tile from 500, 1500 wide.
  return {LeftPixel() - std::int64_t{width_} * (kTileViews / 2), width_ * kTileViews};
}

std::vector<BeatTick> DetailWindow::Ticks(const BeatGrid& grid, const Tile& tile) const {
  // A zero width has no scale to divide by.
  if (width_ == 0) {
    return {};
  }
  return PlaceBeatTicks(grid, {static_cast<double>(tile.leftPixel) / PixelsPerSecond(),
                               PixelsPerSecond(), tile.widthPixels});
}
