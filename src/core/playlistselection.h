#pragma once

#include <QString>

// What the decks need of the playlist: the selected row's key, and selecting a row by its key
// (scrolled into view). Rows are keyed ":" and the song index.
class PlaylistSelection {
public:
  virtual ~PlaylistSelection() = default;
  // The key of the selected row; empty when no row is selected.
  virtual QString SelectedRowKey() const = 0;
  // Selects the row with this key and scrolls it into view; a key without a row changes nothing.
  virtual void SelectRowKey(const QString& key) = 0;
};
