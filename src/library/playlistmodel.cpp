/*
 * Holds the playlist's rows for Qt's item views: each row keeps a song index, one text per column,
 * a picture and an analysed flag. Rows are found by their song through a song-to-rows map that is
 * built on first use; appends extend it, while removal, move and sort call ForgetRowsOfSongs
 * instead of patching it. The selection is kept as a song key rather than a row number, so it
 * follows the song as rows move, and each change of it emits selectionChanged. A header click
 * picks the sort column and direction, sets the header markers and reorders the rows stably,
 * remapping persistent indexes so views keep their cells.
 */
#include "library/playlistmodel.h"

#include "library/songtable.h"
#include "library/textconversion.h"

#include <QCollator>

#include <algorithm>
#include <numeric>

namespace {

// One caption per column, in the same order as the texts RowForSong puts into a row.
const char* const kCaptions[PlaylistModel::ColumnCount] = {"Title", "Artist", "Album", "Genre",
                                                           "BPM"};

// Text columns compare without regard to case, in the user's language order. The C locale
// compares code points, where case matters, so there the language-neutral order is used.
QCollator CaseInsensitiveCollator() {
  const QLocale locale = QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale();
  QCollator collator(locale);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  return collator;
}

// The order of the rows (old positions, in their new sequence) by one column; rows that compare
// equal keep their order.
template <typename Key>
std::vector<int> StableOrder(const std::vector<Key>& keys, Qt::SortOrder order,
                             bool (*less)(const Key&, const Key&)) {
  // positions starts as 0..n-1 and is sorted by the keys it points to. Descending swaps the
  // arguments rather than negating, so equal keys keep their old order either way: keys {3, 1, 3}
  // give {1, 0, 2} ascending and {0, 2, 1} descending.
  std::vector<int> positions(keys.size());
  std::iota(positions.begin(), positions.end(), 0);
  std::stable_sort(positions.begin(), positions.end(), [&](int a, int b) {
    return order == Qt::AscendingOrder ? less(keys[a], keys[b]) : less(keys[b], keys[a]);
  });
  return positions;
}

bool NumberLess(const double& a, const double& b) { return a < b; }

// Sets a value; true when it changed.
template <typename Value>
bool ChangeTo(Value& value, const Value& to) {
  if (value == to) {
    return false;
  }
  value = to;
  return true;
}
bool SortKeyLess(const QCollatorSortKey& a, const QCollatorSortKey& b) { return a.compare(b) < 0; }

}  // namespace

PlaylistModel::PlaylistModel(QObject* parent) : QAbstractTableModel(parent) {}

PlaylistModel::Row PlaylistModel::RowForSong(int songIndex, const SongRecord& song, int picture) {
  Row row;
  row.songIndex = songIndex;
  // Artist, album and genre are shown through ProperCase; the title is shown as stored.
  row.texts = {song.Title, ProperCase(song.Artist), ProperCase(song.Album), ProperCase(song.Genre),
               TempoColumnText(song)};
  row.picture = picture;
  return row;
}

QString PlaylistModel::TempoColumnText(const SongRecord& song) {
  // Two decimals; a detected tempo gets kDetectedTempoMark in front, and SortRows drops the first
  // character of such a text before reading the number.
  const QString number = QString::number(static_cast<double>(song.TempoInUse()), 'f', 2);
  return song.TempoIsDetected() ? kDetectedTempoMark + number : number;
}

void PlaylistModel::ShowDetectedTempo(int songIndex, const SongRecord& song) {
  // Only a detected tempo rewrites the BPM cell; otherwise nothing changes and nothing is emitted.
  if (!song.TempoIsDetected()) {
    return;
  }
  ChangeRowsOf(songIndex, ColBPM, Qt::DisplayRole,
               [&](Row& row) { return ChangeTo(row.texts[ColBPM], TempoColumnText(song)); });
}

void PlaylistModel::MarkAnalysed(int songIndex) {
  ChangeRowsOf(songIndex, ColumnCount - 1, AnalysedRole,
               [](Row& row) { return ChangeTo(row.analysed, true); });
}

template <typename Change>
void PlaylistModel::ChangeRowsOf(int songIndex, int lastColumn, int role, Change change) {
  // Every row showing the song is changed, as one song may be listed more than once; dataChanged
  // goes out only for rows whose value really changed.
  for (const int row : RowsOfSong(songIndex)) {
    if (change(rows_[static_cast<size_t>(row)])) {
      emit dataChanged(index(row, lastColumn == ColBPM ? ColBPM : 0), index(row, lastColumn),
                       {role});
    }
  }
}

const std::vector<int>& PlaylistModel::RowsOfSong(int songIndex) const {
  // After the map was forgotten, the next lookup rebuilds it in one pass over all rows, so each
  // song's rows come out in ascending order.
  if (!rowsOfSongsKnown_) {
    rowsOfSongs_.clear();
    for (int row = 0; row < RowCount(); ++row) {
      rowsOfSongs_[RowAt(row).songIndex].push_back(row);
    }
    rowsOfSongsKnown_ = true;
  }
  // A song with no rows gets a reference to one static empty list, so the returned reference
  // always points at a live vector.
  static const std::vector<int> kNoRows;
  const auto found = rowsOfSongs_.find(songIndex);
  return found != rowsOfSongs_.end() ? found->second : kNoRows;
}

QString PlaylistModel::KeyAt(int row) const { return RowKey(RowAt(row).songIndex); }

int PlaylistModel::RowOfKey(const QString& key) const {
  const int songIndex = SongIndexFromKey(key);
  const std::vector<int>& rows = RowsOfSong(songIndex);
  // Song index 0 counts as no song: a key that converts to 0 never finds a row.
  return songIndex != 0 && !rows.empty() ? rows.front() : -1;
}

int PlaylistModel::AppendRow(Row row) {
  const int position = RowCount();
  beginInsertRows(QModelIndex(), position, position);
  // Appending at the end keeps each song's rows ascending, so a known map is simply extended; an
  // unknown one is rebuilt on its next lookup anyway.
  if (rowsOfSongsKnown_) {
    rowsOfSongs_[row.songIndex].push_back(position);
  }
  rows_.push_back(std::move(row));
  endInsertRows();
  return position;
}

void PlaylistModel::RemoveRowAt(int row) {
  if (row < 0 || row >= RowCount()) {
    return;
  }
  // Read before the erase, because KeyAt needs the row still in place.
  const bool selected = KeyAt(row) == selectedKey_;
  beginRemoveRows(QModelIndex(), row, row);
  rows_.erase(rows_.begin() + row);
  ForgetRowsOfSongs();
  endRemoveRows();
  if (selected) {
    SetSelectedKey(QString());
  }
}

void PlaylistModel::Clear() {
  beginResetModel();
  rows_.clear();
  rowsOfSongs_.clear();
  // The empty map is correct for an empty list, so marking it known spares a rebuild.
  rowsOfSongsKnown_ = true;
  endResetModel();
  SetSelectedKey(QString());
}

int PlaylistModel::SelectedRow() const { return RowOfKey(selectedKey_); }

void PlaylistModel::Select(const QString& key) {
  // An empty key clears the selection; a key that matches no row is ignored and the old selection
  // stays.
  if (key.isEmpty() || RowOfKey(key) >= 0) {
    SetSelectedKey(key);
  }
}

void PlaylistModel::SetSelectedKey(const QString& key) {
  if (key == selectedKey_) {
    return;
  }
  selectedKey_ = key;
  emit selectionChanged(key);
}

bool PlaylistModel::MoveRow(int row, int beforeRow) {
  // Moving a row before itself or before the row after it leaves the order as it is, and Qt's
  // beginMoveRows refuses such a move, so these return false without emitting anything.
  if (row < 0 || row >= RowCount() || beforeRow < 0 || beforeRow > RowCount() || beforeRow == row ||
      beforeRow == row + 1) {
    return false;
  }
  beginMoveRows(QModelIndex(), row, row, QModelIndex(), beforeRow);
  Row moved = std::move(rows_[static_cast<size_t>(row)]);
  rows_.erase(rows_.begin() + row);
  // beforeRow counts positions before the erase, and erasing shifts the later rows up by one:
  // moving row 1 before row 4 inserts it at 3, just ahead of what was row 4.
  rows_.insert(rows_.begin() + (beforeRow > row ? beforeRow - 1 : beforeRow), std::move(moved));
  ForgetRowsOfSongs();
  endMoveRows();
  return true;
}

void PlaylistModel::SetRowTexts(int row, const std::array<QString, ColumnCount>& texts) {
  if (row < 0 || row >= RowCount()) {
    return;
  }
  rows_[static_cast<size_t>(row)].texts = texts;
  emit dataChanged(index(row, 0), index(row, ColumnCount - 1), {Qt::DisplayRole});
}

void PlaylistModel::SetRowPicture(int row, int picture) {
  if (row < 0 || row >= RowCount()) {
    return;
  }
  rows_[static_cast<size_t>(row)].picture = picture;
  // Only the title cell carries the picture, so only that cell is reported changed.
  emit dataChanged(index(row, ColTitle), index(row, ColTitle), {Qt::DecorationRole, PictureRole});
}

void PlaylistModel::HeaderClick(int column) {
  if (column < 0 || column >= ColumnCount) {
    return;
  }
  // All markers are cleared first, so at most the one set below shows.
  markers_.fill(NoMarker);
  if (column != sortColumn_) {
    sortColumn_ = column;
    sortOrder_ = Qt::AscendingOrder;
  } else {
    // A second click on the sorted column reverses it; a different column always starts ascending.
    sortOrder_ = sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
  }
  markers_[static_cast<size_t>(column)] =
      sortOrder_ == Qt::AscendingOrder ? AscendingMarker : DescendingMarker;
  emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
  SortRows();
}

void PlaylistModel::SetSortMarker(int column, SortMarker marker) {
  if (column < 0 || column >= ColumnCount) {
    return;
  }
  markers_[static_cast<size_t>(column)] = marker;
  emit headerDataChanged(Qt::Horizontal, column, column);
}

void PlaylistModel::SortRows() {
  std::vector<int> order;
  if (sortColumn_ == ColBPM) {
    // Tempos compare as numbers, so 98.00 comes before 128.00.
    std::vector<double> keys;
    keys.reserve(rows_.size());
    for (const Row& row : rows_) {
      const QString& text = row.texts[ColBPM];
      keys.push_back(LeadingNumber(text.startsWith(kDetectedTempoMark) ? text.mid(1) : text));
    }
    order = StableOrder(keys, sortOrder_, NumberLess);
  } else {
    // One sort key is made per row up front, so the sort compares ready keys instead of collating
    // the texts on every comparison.
    const QCollator collator = CaseInsensitiveCollator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(rows_.size());
    for (const Row& row : rows_) {
      keys.push_back(collator.sortKey(row.texts[sortColumn_]));
    }
    order = StableOrder(keys, sortOrder_, SortKeyLess);
  }

  // The rows are rearranged between layoutAboutToBeChanged and layoutChanged; VerticalSortHint
  // tells views that only the row order changes.
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  std::vector<Row> sorted;
  sorted.reserve(rows_.size());
  // newPosition maps each old row to its sorted place: with order {1, 0, 2}, old row 1 goes to 0
  // and old row 0 to 1. It is what moves the persistent indexes below.
  std::vector<int> newPosition(rows_.size());
  for (size_t position = 0; position < order.size(); ++position) {
    sorted.push_back(std::move(rows_[static_cast<size_t>(order[position])]));
    newPosition[static_cast<size_t>(order[position])] = static_cast<int>(position);
  }
  rows_.swap(sorted);
  ForgetRowsOfSongs();
  // Selection and current row follow their rows to the new places.
  const QModelIndexList before = persistentIndexList();
  QModelIndexList after;
  after.reserve(before.size());
  for (const QModelIndex& old : before) {
    after.append(index(newPosition[static_cast<size_t>(old.row())], old.column()));
  }
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int PlaylistModel::rowCount(const QModelIndex& parent) const {
  // A flat table: a valid parent has no children.
  return parent.isValid() ? 0 : RowCount();
}

int PlaylistModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant PlaylistModel::data(const QModelIndex& index, int role) const {
  // An invalid index or a row past the end gives an empty value.
  if (!index.isValid() || index.row() >= RowCount()) {
    return {};
  }
  const Row& row = RowAt(index.row());
  switch (role) {
    case Qt::DisplayRole:
      return row.texts[static_cast<size_t>(index.column())];
    case KeyRole:
      return RowKey(row.songIndex);
    case PictureRole:
      // Only the title cell has a picture; the other cells report NoPicture.
      return index.column() == ColTitle ? row.picture : NoPicture;
    case AnalysedRole:
      return row.analysed;
    default:
      return {};
  }
}

QVariant PlaylistModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) {
    return {};
  }
  if (role == Qt::DisplayRole) {
    return QString::fromLatin1(kCaptions[section]);
  }
  if (role == PictureRole) {
    // The header gives its sort marker as the marker's integer value under PictureRole.
    return static_cast<int>(markers_[static_cast<size_t>(section)]);
  }
  return {};
}

Qt::ItemFlags PlaylistModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) {
    return Qt::NoItemFlags;
  }
  // Valid cells can be selected and dragged, but not edited.
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}
