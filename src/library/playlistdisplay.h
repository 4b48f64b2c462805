#pragma once

// What the adding of songs asks of the list on screen. The playlist view implements it; without
// one (a test, a tool) rows are added all the same. The selected row is the playlist model's.
class PlaylistDisplay {
public:
  virtual ~PlaylistDisplay() = default;
  // Fits every column to the wider of its caption and its widest cell.
  virtual void FitColumns() = 0;
  // The same for a long list whose texts changed in the background (its tags arrived): the
  // cells may be measured a few rows at a time, the thread going back to its events between.
  virtual void FitColumnsBySlices() { FitColumns(); }
};
