/*
 * Keeps one page of the collection's search answers as a Qt table model. SetQueryText and sort
 * store the query text and order, then call Ask, which sends a CollectionSearch capped at
 * kPageRows to SongCollection. The answer returns through searchAnswered into Take, which swaps
 * the rows in a model reset and keeps the same song selected, matched by path, when it is still
 * among them. searchCounted replaces only the match count. A burst of songsChanged signals
 * restarts one single-shot timer, so it leads to a single Ask. Key notation and deck keys change
 * only what data reports for the key column; they never ask again.
 */
#include "collection/collectionresults.h"

#include "collection/songcollection.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>

namespace {

// Drops the milliseconds, leaves minutes unpadded and pads seconds to two digits: 185500 ms is 185
// s, shown as "3:05". Zero or less means the length is unknown, so the cell stays empty.
QString LengthText(int lengthMs) {
  if (lengthMs <= 0) {
    return QString();
  }
  const int seconds = lengthMs / 1000;
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// One decimal place: 127.96 shows as "128.0".
QString Decimal(double value) { return QString::number(value, 'f', 1); }

}  // namespace

CollectionResults::CollectionResults(SongCollection& collection, QObject* parent)
    : QAbstractTableModel(parent), collection_(collection) {
  connect(&collection_, &SongCollection::searchAnswered, this, &CollectionResults::Take);
  connect(&collection_, &SongCollection::searchCounted, this, [this](int matchCount) {
    matchCount_ = matchCount;
    emit countChanged(CountText());
  });
  refreshTimer_.setSingleShot(true);
  refreshTimer_.setInterval(kRefreshDelayMs);
  connect(&refreshTimer_, &QTimer::timeout, this, &CollectionResults::Ask);
  // Each change restarts the timer, so changes less than kRefreshDelayMs apart lead to one Ask,
  // kRefreshDelayMs after the last of them.
  connect(&collection_, &SongCollection::songsChanged, this, [this] { refreshTimer_.start(); });
  connect(&collection_, &SongCollection::opened, this, &CollectionResults::Ask);
}

void CollectionResults::SetQueryText(const QString& text) {
  queryText_ = text;
  Ask();
}

void CollectionResults::Ask() {
  // A direct ask also cancels any refresh still pending, so the same search is not sent twice.
  refreshTimer_.stop();
  CollectionSearch search;
  search.query = SearchQuery::Parse(queryText_);
  search.sort = sort_;
  search.descending = descending_;
  search.limit = kPageRows;
  collection_.Search(search);
}

void CollectionResults::Take(const CollectionAnswer& answer) {
  // Read before rows_ is replaced, because SelectedPath looks the path up in the current rows by
  // selectedRow_.
  const QString selected = SelectedPath();
  beginResetModel();
  rows_ = answer.rows;
  matchCount_ = answer.matchCount;
  failed_ = answer.failed;
  selectedRow_ = -1;
  // rowCount() already reports the new rows here. An empty selection skips the search.
  for (int row = 0; row < rowCount() && !selected.isEmpty(); ++row) {
    if (rows_[static_cast<size_t>(row)].path == selected) {
      selectedRow_ = row;
      break;
    }
  }
  endResetModel();
  // When the old song is gone, the first row is chosen. With no rows the selection stays -1. Both
  // signals are sent after every answer, even when the row is unchanged.
  if (selectedRow_ < 0 && !rows_.empty()) {
    selectedRow_ = 0;
  }
  emit selectionChanged(selectedRow_);
  emit countChanged(CountText());
}

void CollectionResults::SetNotation(KeyNotation notation) {
  notation_ = notation;
  if (!rows_.empty()) {
    // Only the key column's text depends on the notation, so only that column is repainted.
    emit dataChanged(index(0, ColKey), index(rowCount() - 1, ColKey));
  }
}

void CollectionResults::SetDeckKeys(const std::vector<int>& keys) {
  deckKeys_ = keys;
  if (!rows_.empty()) {
    // A change of deck keys leaves the text as it is, so only CompatibleKeyRole is named as
    // changed.
    emit dataChanged(index(0, ColKey), index(rowCount() - 1, ColKey), {CompatibleKeyRole});
  }
}

// With no deck keys, no result is marked.
bool CollectionResults::KeyMixesWithDecks(int key) const {
  return std::any_of(deckKeys_.begin(), deckKeys_.end(),
                     [key](int deckKey) { return KeysCompatible(key, deckKey); });
}

void CollectionResults::Select(int row) {
  // A row out of range clears the selection. The signal is sent only when the selection actually
  // changes.
  const int chosen = row >= 0 && row < rowCount() ? row : -1;
  if (chosen != selectedRow_) {
    selectedRow_ = chosen;
    emit selectionChanged(selectedRow_);
  }
}

QString CollectionResults::SelectedPath() const { return PathAt(selectedRow_); }

QString CollectionResults::PathAt(int row) const {
  return row >= 0 && row < rowCount() ? rows_[static_cast<size_t>(row)].path : QString();
}

QString CollectionResults::CountText() const {
  if (failed_) {
    return QStringLiteral("The collection cannot be searched");
  }
  const QLocale locale = QLocale::c();
  // A full page whose count equals the page size may hide more matches that have not been counted
  // yet, so it shows the "+" form.
  if (matchCount_ == kPageRows && rowCount() == kPageRows) {
    return QStringLiteral("%1+ songs").arg(locale.toString(kPageRows));
  }
  // For example, 1000 rows out of 12345 matches gives "1000 of 12345 songs".
  if (matchCount_ > rowCount()) {
    return QStringLiteral("%1 of %2 songs")
        .arg(locale.toString(rowCount()), locale.toString(matchCount_));
  }
  return matchCount_ == 1 ? QStringLiteral("1 song")
                          : QStringLiteral("%1 songs").arg(locale.toString(matchCount_));
}

int CollectionResults::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CollectionResults::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QString CollectionResults::CellText(const CollectionRow& row, int column, KeyNotation notation) {
  switch (column) {
    case ColTitle:
      // An untitled row shows the file name after the last slash. A path with no slash is shown
      // whole, because lastIndexOf gives -1 and the mid then starts at 0.
      return row.title.isEmpty() ? row.path.mid(row.path.lastIndexOf(u'/') + 1) : row.title;
    case ColArtist:
      return row.artist;
    case ColBPM:
      return row.tempoBpm > 0 ? Decimal(row.tempoBpm) : QString();
    case ColKey:
      return KeyText(row.key, notation);
    case ColLength:
      return LengthText(row.lengthMs);
    case ColLoudness:
      return row.loudnessLufs ? Decimal(*row.loudnessLufs) : QString();
    case ColLastPlayed:
      // fromSecsSinceEpoch gives local time. The value 0 means never played, so the cell stays
      // empty.
      return row.lastPlayedSecs > 0 ? QDateTime::fromSecsSinceEpoch(row.lastPlayedSecs)
                                          .toString(QStringLiteral("yyyy-MM-dd hh:mm"))
                                    : QString();
    default:
      return QString();
  }
}

QVariant CollectionResults::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) {
    return {};
  }
  const CollectionRow& row = rows_[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return CellText(row, index.column(), notation_);
    case Qt::ToolTipRole:
      return row.path;
    case PathRole:
      return row.path;
    case CompatibleKeyRole:
      // True only in the key column, for a row with a key, when at least one deck key mixes with
      // it.
      return index.column() == ColKey && row.key != kNoKey && KeyMixesWithDecks(row.key);
    case Qt::TextAlignmentRole:
      // Every column from BPM onward is right-aligned, which depends on the order of the Column
      // enum.
      return index.column() >= ColBPM
                 ? QVariant(static_cast<int>(Qt::AlignRight | Qt::AlignVCenter))
                 : QVariant();
    default:
      return {};
  }
}

QVariant CollectionResults::headerData(int section, Qt::Orientation orientation, int role) const {
  // Indexed by Column, so this list must follow the enum's order.
  static const char* const kTitles[ColumnCount] = {"Title",  "Artist",   "BPM",        "Key",
                                                   "Length", "Loudness", "Last played"};
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= ColumnCount) {
    return {};
  }
  return QString::fromLatin1(kTitles[section]);
}

Qt::ItemFlags CollectionResults::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled
                         : Qt::NoItemFlags;
}

void CollectionResults::sort(int column, Qt::SortOrder order) {
  // Indexed by Column, like the header titles. Sorting is never done here: the new order is sent
  // to the database through Ask.
  static constexpr CollectionSort kSorts[ColumnCount] = {
      CollectionSort::Title,     CollectionSort::Artist, CollectionSort::Tempo,
      CollectionSort::Key,       CollectionSort::Length, CollectionSort::Loudness,
      CollectionSort::LastPlayed};
  if (column < 0 || column >= ColumnCount) {
    return;
  }
  sort_ = kSorts[column];
  descending_ = order == Qt::DescendingOrder;
  Ask();
}
