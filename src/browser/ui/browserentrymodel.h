#pragma once

#include <QAbstractTableModel>

class MediaBrowser;
class ThemeIconImages;

// The browser's entries as the list shows them: Name with its icon, Type, Size and Modified. A
// drag out of the list carries the focused entry's full path as plain text.
class BrowserEntryModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum Column { ColName, ColType, ColSize, ColModified, ColumnCount };

  BrowserEntryModel(const MediaBrowser& browser, const ThemeIconImages& images,
                    QObject* parent = nullptr);

  // The browser listed again: every row is new.
  void Relisted();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

private:
  const MediaBrowser& browser_;
  const ThemeIconImages& images_;
};
