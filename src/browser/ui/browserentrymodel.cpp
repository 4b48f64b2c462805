/*
 * Presents MediaBrowser's entries as a flat four-column table for both the list view and the
 * details view. Every call reads rows live from browser_.Entries(), so the model keeps no copy of
 * its own. Relisted must therefore follow each relisting so views drop stale rows. Icons come from
 * ThemeIconImages by index, and drags carry the browser's DragText instead of anything built from
 * the dragged indexes.
 */
#include "browser/ui/browserentrymodel.h"

#include "browser/mediabrowser.h"
#include "platform/ui/themeiconimages.h"

#include <QMimeData>

BrowserEntryModel::BrowserEntryModel(const MediaBrowser& browser, const ThemeIconImages& images,
                                     QObject* parent)
    : QAbstractTableModel(parent), browser_(browser), images_(images) {}

void BrowserEntryModel::Relisted() {
  // An empty reset pair is enough because data is always read live; it tells attached views that
  // row count and contents may all have changed.
  beginResetModel();
  endResetModel();
}

int BrowserEntryModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(browser_.Entries().size());
}

int BrowserEntryModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant BrowserEntryModel::data(const QModelIndex& index, int role) const {
  // A row at or past the current entry count yields an invalid variant instead of indexing out of
  // range.
  if (!index.isValid() || index.row() >= browser_.Entries().size()) {
    return QVariant();
  }
  const BrowserEntry& entry = browser_.Entries()[index.row()];
  switch (role) {
    case Qt::DisplayRole:
      switch (index.column()) {
        case ColName:
          return entry.text;
        case ColType:
          return entry.type;
        case ColSize:
          return entry.size;
        case ColModified:
          return entry.modified;
        default:
          return QVariant();
      }
    case Qt::DecorationRole:
      // An image index of 0 or below means the entry has no icon.
      return index.column() == ColName && entry.image > 0 ? QVariant(images_.Image(entry.image))
                                                          : QVariant();
    case Qt::TextAlignmentRole:
      // Columns from ColSize on (Size and Modified) are right-aligned, matching headerData below.
      return index.column() >= ColSize ? int(Qt::AlignRight | Qt::AlignVCenter)
                                       : int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
      return QVariant();
  }
}

QVariant BrowserEntryModel::headerData(int section, Qt::Orientation orientation, int role) const {
  static const char* const kCaptions[] = {"Name", "Type", "Size", "Modified"};
  if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) {
    return QVariant();
  }
  if (role == Qt::DisplayRole) {
    return QString(kCaptions[section]);
  }
  if (role == Qt::TextAlignmentRole) {
    return section >= ColSize ? int(Qt::AlignRight | Qt::AlignVCenter)
                              : int(Qt::AlignLeft | Qt::AlignVCenter);
  }
  return QVariant();
}

Qt::ItemFlags BrowserEntryModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) {
    return Qt::NoItemFlags;
  }
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList BrowserEntryModel::mimeTypes() const { return {"text/plain"}; }

QMimeData* BrowserEntryModel::mimeData(const QModelIndexList&) const {
  // The index list is ignored, since the dragged text comes from the browser. Returning null when
  // there is no text makes the view start no drag.
  const QString path = browser_.DragText();
  if (path.isEmpty()) {
    return nullptr;
  }
  auto* data = new QMimeData;
  data->setText(path);
  return data;
}
