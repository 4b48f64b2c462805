#pragma once

#include "beats/musicalkey.h"
#include "collection/collectiondatabase.h"

#include <QAbstractTableModel>
#include <QString>
#include <QTimer>

#include <vector>

class SongCollection;

// The collection's search results as a table: the first kPageRows songs the search finds, in the
// order of the sort column (sorted by the database, never here), and how many it found in all.
// The query follows the DJ's typing: each change asks the collection again at once, and a newer
// answer replaces the rows. Changes to the collection (a scan, a play, an analysis) refresh the
// rows a moment later.
//
// Like the playlist, the results hold one selected row, which the load keys take while the
// results are shown in the playlist's place.
class CollectionResults : public QAbstractTableModel {
  Q_OBJECT
public:
  enum Column {
    ColTitle,
    ColArtist,
    ColBPM,
    ColKey,
    ColLength,
    ColLoudness,
    ColLastPlayed,
    ColumnCount
  };
  enum Role {
    PathRole = Qt::UserRole + 1,
    // True in the key column when the song's key mixes with a deck's song's key.
    CompatibleKeyRole,
  };
  static constexpr int kPageRows = 1000;
  // How long changes to the collection gather before shown results are asked for again.
  static constexpr int kRefreshDelayMs = 1000;

  explicit CollectionResults(SongCollection& collection, QObject* parent = nullptr);

  // The DJ's search text; asks for its results.
  void SetQueryText(const QString& text);
  QString QueryText() const { return queryText_; }
  void SetNotation(KeyNotation notation);
  // The keys of the decks' songs: results in a key that mixes with one are marked.
  void SetDeckKeys(const std::vector<int>& keys);

  // Whether the results stand in the playlist's place, where the load keys take their song.
  void SetShown(bool shown) { shown_ = shown; }
  bool IsShown() const { return shown_; }
  // The selected row (-1 none) and its song's path.
  void Select(int row);
  int SelectedRow() const { return selectedRow_; }
  QString SelectedPath() const;
  QString PathAt(int row) const;

  // All the songs the last answer found; the rows hold at most kPageRows of them.
  int MatchCount() const { return matchCount_; }
  // "1,000 of 12,345 songs", "12 songs", or why nothing can be found.
  QString CountText() const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Asks the collection for the results in this order.
  void sort(int column, Qt::SortOrder order) override;

  // The texts each column shows of a row.
  static QString CellText(const CollectionRow& row, int column, KeyNotation notation);

signals:
  void selectionChanged(int row);
  void countChanged(const QString& text);

private:
  void Ask();
  void Take(const CollectionAnswer& answer);
  bool KeyMixesWithDecks(int key) const;

  SongCollection& collection_;
  QString queryText_;
  CollectionSort sort_ = CollectionSort::Title;
  bool descending_ = false;
  KeyNotation notation_ = KeyNotation::Camelot;
  std::vector<int> deckKeys_;
  std::vector<CollectionRow> rows_;
  int matchCount_ = 0;
  bool failed_ = false;
  bool shown_ = false;
  int selectedRow_ = -1;
  QTimer refreshTimer_;
};
