#pragma once

#include "core/beatticks.h"

#include <cstdint>
#include <vector>

// What a deck's scrolling detail view shows for a play position: kSpanSeconds of the song around
// it, the position fixed at the centre line. Every deck's view has the same width and so the
// same scale: two views one above the other line up, the same distance from their centre lines
// being the same time from each deck's position, and a DJ matches the beats by eye.
//
// Places are in song pixels: song pixel p covers the song from p / PixelsPerSecond() on. The view
// draws its waveform and ticks once into a tile kTileViews views wide and copies the part under
// it each frame; it draws again only when its position moved by a pixel, and makes a new tile
// only when it has scrolled off the old one.
class DetailWindow {
public:
  static constexpr double kSpanSeconds = 5;
  static constexpr int kTileViews = 3;

  explicit DetailWindow(int widthPixels = 0) { SetWidth(widthPixels); }

  void SetWidth(int widthPixels);
  int Width() const { return width_; }
  double PixelsPerSecond() const { return width_ / kSpanSeconds; }
  // The centre line's column: the play position is drawn there.
  int CentreX() const { return width_ / 2; }

  // Takes the play position; true when the view must be drawn again (it moved by a pixel or more).
  bool SetPosition(double positionSeconds);
  // The song pixel under the view's left edge (negative before the song's start).
  std::int64_t LeftPixel() const { return positionPixel_ - CentreX(); }

  // The detail columns [first, end) song pixel `pixel` covers, at `columnsPerSecond`; always at
  // least one column, for a scale finer than the columns.
  struct Columns {
    std::int64_t first;
    std::int64_t end;
    bool operator==(const Columns& other) const { return first == other.first && end == other.end; }
  };
  Columns ColumnsOf(std::int64_t pixel, int columnsPerSecond) const;

  // A drawn stretch of the song: its first song pixel and its width.
  struct Tile {
    std::int64_t leftPixel = 0;
    int widthPixels = 0;
  };
  // Whether the tile holds the whole view at its position.
  bool Covers(const Tile& tile) const;
  // The tile to draw for the position: kTileViews views wide, the view in its middle.
  Tile TileAround() const;
  // The beat and bar ticks on a tile, in the tile's columns.
  std::vector<BeatTick> Ticks(const BeatGrid& grid, const Tile& tile) const;

private:
  std::int64_t PixelOf(double seconds) const;

  int width_ = 0;
  double positionSeconds_ = 0;
  std::int64_t positionPixel_ = 0;
};
