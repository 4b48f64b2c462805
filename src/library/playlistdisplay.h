#pragma once

// What the adding of songs asks of the list on screen. The playlist view implements it; without
// one (a test, a tool) rows are added all the same.
class PlaylistDisplay {
public:
  virtual ~PlaylistDisplay() = default;
  // Scrolls the row into view and makes it the one selected row.
  virtual void ShowRow(int row) = 0;
  // Fits every column to the wider of its caption and its widest cell.
  virtual void FitColumns() = 0;
};
