#pragma once

#include <QString>
#include <QVector>

// The favourite folders of one browser window, kept for as long as the window exists. At most one
// is checked: the one added or chosen last; the mark stays on it while the user goes elsewhere.
// Paths are compared exactly, case included.
class FavouriteFolders {
public:
  struct Entry {
    QString caption;  // the folder's full path
    bool checked = false;
  };

  // Adds the folder and checks it; a folder that is already a favourite is left alone.
  void Add(const QString& folder);
  // Takes the favourite out when it is the checked one and equals the folder; false (nothing
  // changes) otherwise. Afterwards no favourite is checked.
  bool Remove(const QString& folder);
  // Checks the chosen favourite and returns its folder; empty for a position out of range.
  QString Choose(int index);

  bool IsEmpty() const { return entries_.isEmpty(); }
  const QVector<Entry>& Entries() const { return entries_; }

private:
  QVector<Entry> entries_;
};
