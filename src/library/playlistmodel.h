#pragma once

#include "library/songrecord.h"

#include <QAbstractTableModel>
#include <QString>

#include <array>
#include <unordered_map>
#include <vector>

// The rows of the playlist lvPlayList: one row per added song, bound to its record in the song
// table by its key (":" and the song index). A row keeps the texts it was given, so the table's
// records are never touched by sorting, moving or removing rows.
//
// Sorting happens on a header click and places the rows once; rows added or moved later stay
// where they are put until the next click, so the order a DJ builds by dragging holds.
//
// The model also holds the one selected row, by its key: the decks load from it and select the
// row of the song they load, the keys move it, and the list on screen mirrors it both ways. It
// follows its row through sorting and moves and is gone with its row.
class PlaylistModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum Column { ColTitle, ColArtist, ColAlbum, ColGenre, ColBPM, ColumnCount };
  // Pictures of the image lists: ilSongIcons for rows, ilColHeadIcons for column headers.
  enum Picture { NoPicture = 0, NewSongPicture = 1, SavedSongPicture = 2 };
  enum SortMarker { NoMarker = 0, DescendingMarker = 1, AscendingMarker = 2 };
  // Data roles beside the texts: the row's key, and the picture number of a row or a header.
  enum Role { KeyRole = Qt::UserRole + 1, PictureRole, AnalysedRole };

  struct Row {
    int songIndex = 0;
    std::array<QString, ColumnCount> texts;
    int picture = NoPicture;
    bool analysed = false;  // the background analysis is through with the song
  };

  explicit PlaylistModel(QObject* parent = nullptr);

  // Marks a tempo in the BPM column that the analysis found and the user has not kept.
  static constexpr QLatin1Char kDetectedTempoMark{'~'};

  // The row of a song as it is added: title, then artist, album and genre in proper case, then the
  // tempo with two decimals (a detected one marked).
  static Row RowForSong(int songIndex, const SongRecord& song, int picture);
  static QString TempoColumnText(const SongRecord& song);
  // The song's rows show its detected tempo, marked, when it has no tempo of its own.
  void ShowDetectedTempo(int songIndex, const SongRecord& song);
  // The song's rows show that the analysis is through with it (AnalysedRole).
  void MarkAnalysed(int songIndex);

  // The rows of the song, top first; empty when it has none.
  const std::vector<int>& RowsOfSong(int songIndex) const;

  int RowCount() const { return static_cast<int>(rows_.size()); }
  const Row& RowAt(int row) const { return rows_[static_cast<size_t>(row)]; }
  QString KeyAt(int row) const;
  // The row holding the key, or -1.
  int RowOfKey(const QString& key) const;

  // Appends a row and returns its position.
  int AppendRow(Row row);
  void RemoveRowAt(int row);
  void Clear();
  // Moves a row so that it stands before the row now at position beforeRow (RowCount() for the
  // end). The row keeps its key, texts and icon. False when nothing moved.
  bool MoveRow(int row, int beforeRow);
  // Shows new texts in a row (the properties dialog's values, as typed).
  void SetRowTexts(int row, const std::array<QString, ColumnCount>& texts);
  // Shows another picture beside a row's title (a song saved to its data file).
  void SetRowPicture(int row, int picture);

  // The selected row's key; empty when no row is selected.
  QString SelectedKey() const { return selectedKey_; }
  // The selected row, or -1.
  int SelectedRow() const;
  // Selects the row holding the key; an empty key selects none, a key without a row changes
  // nothing.
  void Select(const QString& key);

  // A click on a column header: a new column sorts ascending, the sort column again turns its
  // direction; the rows are sorted and only that header shows its marker.
  void HeaderClick(int column);
  void SetSortMarker(int column, SortMarker marker);
  SortMarker SortMarkerAt(int column) const { return markers_[static_cast<size_t>(column)]; }
  int SortColumn() const { return sortColumn_; }
  Qt::SortOrder SortOrder() const { return sortOrder_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
  // Another row (or none: an empty key) is selected.
  void selectionChanged(const QString& key);

private:
  void SetSelectedKey(const QString& key);

  void SortRows();
  // Applies `change` to every row of the song; a row it changed (it returns true) is repainted
  // from its first column (or only its tempo) to lastColumn for `role`.
  template <typename Change>
  void ChangeRowsOf(int songIndex, int lastColumn, int role, Change change);

  // The rows of each song, kept up to date as rows are appended and made afresh from the rows
  // after any other change, on the next look: a song's rows are found without a pass over all.
  void ForgetRowsOfSongs() { rowsOfSongsKnown_ = false; }

  std::vector<Row> rows_;
  mutable std::unordered_map<int, std::vector<int>> rowsOfSongs_;
  mutable bool rowsOfSongsKnown_ = true;
  int sortColumn_ = ColTitle;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
  std::array<SortMarker, ColumnCount> markers_{};
  QString selectedKey_;
};
