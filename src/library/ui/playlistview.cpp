/*
 * Shows the library's playlist model in a tree view, through a proxy that turns picture numbers
 * into icons and greys the tempos not yet analysed, and keeps the view's selection and the model's
 * selected key in step both ways. Dropped local files go to SongLibrary::AddFileList. A row
 * dragged within the view is moved by its key, which is held from BeginRowDrag until the drag
 * ends. Columns are fitted either at once or in slices across turns of the event loop. The
 * library's refusals and loading troubles arrive as queued signals and are shown through
 * UserMessages.
 */
#include "library/ui/playlistview.h"

#include "library/songlibrary.h"
#include "library/ui/songicons.h"
#include "platform/usermessages.h"

#include <QColor>
#include <QDrag>
#include <QDropEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace {

// Shows the model's picture numbers as the pictures of the two image lists.
class PicturesProxy : public QIdentityProxyModel {
public:
  explicit PicturesProxy(QObject* parent) : QIdentityProxyModel(parent) {}

  QVariant data(const QModelIndex& index, int role) const override {
    // The model gives only a picture number under PictureRole; the icon set turns it into the
    // picture that is drawn.
    if (role == Qt::DecorationRole) {
      return icons_.Song(QIdentityProxyModel::data(index, PlaylistModel::PictureRole).toInt());
    }
    // A song the analysis has not reached yet shows its tempo greyed.
    if (index.column() == PlaylistModel::ColBPM &&
        (role == Qt::ForegroundRole || role == Qt::ToolTipRole)) {
      const bool analysed = QIdentityProxyModel::data(index, PlaylistModel::AnalysedRole).toBool();
      if (role == Qt::ToolTipRole) {
        return analysed ? QStringLiteral("Analysed") : QStringLiteral("Not analysed yet");
      }
      // An empty variant leaves the colour to the style, so only a tempo not yet analysed is drawn
      // grey.
      return analysed ? QVariant() : QVariant(QColor(Qt::gray));
    }
    return QIdentityProxyModel::data(index, role);
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    // Only the column headers get pictures; any other header request goes to the model unchanged.
    if (role == Qt::DecorationRole && orientation == Qt::Horizontal) {
      return icons_.ColumnHeader(
          QIdentityProxyModel::headerData(section, orientation, PlaylistModel::PictureRole)
              .toInt());
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
  }

private:
  SongIcons icons_;
};

// The view's default way to choose a save path. An empty result means the user cancelled, and
// SavePlaylistFile then does nothing.
QString ChooseWithDialog(QWidget* parent) {
  QFileDialog dlgSave(parent);
  ConfigureSaveDialog(dlgSave);
  if (dlgSave.exec() != QDialog::Accepted) {
    return QString();
  }
  // value(0) gives an empty text when nothing was selected, which counts as a cancel.
  return dlgSave.selectedFiles().value(0);
}

QStringList LocalFiles(const QList<QUrl>& urls) {
  QStringList files;
  for (const QUrl& url : urls) {
    // Only files of this machine: a dropped web or network address is never fetched.
    if (url.isLocalFile()) {
      files.append(url.toLocalFile());
    }
  }
  return files;
}

// The notice for the names one add refused: each on a line of its own, its line breaks shown as
// arrows so the name reads as one.
QString LineBreakRefusalText(const QStringList& fileNames) {
  QStringList shown;
  // Each name is taken by value, so replace works on a copy. CR LF is replaced first, so the pair
  // shows as one arrow, not two.
  for (QString name : fileNames) {
    shown.append(name.replace(QLatin1String("\r\n"), QStringLiteral("\u21B5"))
                     .replace(u'\n', u'\u21B5')
                     .replace(u'\r', u'\u21B5'));
  }
  // One refused name reads as a sentence; several get a count and one name per line.
  if (shown.size() == 1) {
    return QStringLiteral(
               "The file name holds a line break, which a playlist cannot keep, so the "
               "file was not added: %1")
        .arg(shown[0]);
  }
  return QStringLiteral(
             "%1 file names hold a line break, which a playlist cannot keep, so these "
             "files were not added:\n%2")
      .arg(QString::number(shown.size()), shown.join(u'\n'));
}

}  // namespace

// chooseSaveFile_ starts as the dialog and can be swapped for any function that returns a path.
PlaylistView::PlaylistView(SongLibrary& library, UserMessages& messages, QWidget* parent)
    : QTreeView(parent), library_(library), messages_(messages), chooseSaveFile_(ChooseWithDialog) {
  setObjectName("lvPlayList");
  auto* pictures = new PicturesProxy(this);
  pictures->setSourceModel(&library_.Playlist());
  setModel(pictures);

  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);  // every row has one line: lets a long list lay out at once
  setAllColumnsShowFocus(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  // One selected row matches the model's single selected key.
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Right clicks are handled in mousePressEvent, which selects the row and emits menuRequested
  // instead.
  setContextMenuPolicy(Qt::PreventContextMenu);
  setDragEnabled(true);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  // Without the indicator, dragMoveEvent shows the drop target by selecting the row under the
  // cursor.
  setDropIndicatorShown(false);
  header()->setSectionsClickable(true);
  header()->setSectionsMovable(false);
  header()->setStretchLastSection(false);
  connect(header(), &QHeaderView::sectionClicked, this,
          [this](int column) { library_.Playlist().HeaderClick(column); });

  // A zero-interval single shot runs each slice in a later turn of the event loop, so a long list
  // never freezes the window while it is measured.
  fitSliceTimer_.setSingleShot(true);
  fitSliceTimer_.setInterval(0);
  connect(&fitSliceTimer_, &QTimer::timeout, this, &PlaylistView::FitNextSlice);

  // The library fits columns through this view until the destructor hands the display back as
  // null.
  library_.SetDisplay(this);
  connect(&library_.Playlist(), &PlaylistModel::selectionChanged, this,
          &PlaylistView::ShowSelection);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &PlaylistView::TakeSelection);
  // Brings in the selection the model already holds, since selectionChanged only reports later
  // changes.
  ShowSelection(library_.Playlist().SelectedKey());
  // Queued: a notice may arise in the middle of a drop, which a modal box must not interrupt.
  connect(
      &library_, &SongLibrary::songTableFull, this,
      [this](const QString& fileName) {
        TellUser(
            QStringLiteral("The song table is full: Korvel holds at most 8192 songs in one run. "
                           "\"%1\" was not added to the playlist, and no further songs can be "
                           "added until Korvel is restarted.")
                .arg(fileName),
            true);
      },
      Qt::QueuedConnection);
  connect(
      &library_, &SongLibrary::lineBreakNamesRefused, this,
      [this](const QStringList& fileNames) { TellUser(LineBreakRefusalText(fileNames), false); },
      Qt::QueuedConnection);
  connect(
      &library_, &SongLibrary::defaultPlaylistLinesKept, this,
      [this](int lineCount) {
        TellUser(QStringLiteral("The saved playlist holds more songs than Korvel takes in one run "
                                "(8192). The last %1 lines were not loaded; they are kept in the "
                                "file, after the songs of the playlist.")
                     .arg(lineCount),
                 false);
      },
      Qt::QueuedConnection);
  connect(
      &library_, &SongLibrary::defaultPlaylistUnreadable, this,
      [this](const QString& path, const QString& error, const QString& keptAs) {
        // An empty keptAs means the file could not be set aside and stays where it is.
        const QString kept =
            keptAs.isEmpty()
                ? QStringLiteral("It is left as it is and will not be replaced in this run.")
                : QStringLiteral("It was kept as \"%1\"; the playlist starts empty.").arg(keptAs);
        TellUser(QStringLiteral("The saved playlist \"%1\" could not be read: %2\n%3")
                     .arg(path, error, kept),
                 true);
      },
      Qt::QueuedConnection);
}

PlaylistView::~PlaylistView() { library_.SetDisplay(nullptr); }

void PlaylistView::SelectRowAt(const QPoint& position) {
  const QModelIndex under = indexAt(position);
  // Below the last row no index is valid, so the selection stays as it was.
  if (under.isValid()) {
    PlaylistModel& playlist = library_.Playlist();
    playlist.Select(playlist.KeyAt(under.row()));
  }
}

void PlaylistView::ShowSelection(const QString& key) {
  // A key with no row gives a negative row and so an invalid index, which clears the view's
  // selection.
  const QModelIndex index = model()->index(library_.Playlist().RowOfKey(key), 0);
  if (!index.isValid()) {
    selectionModel()->clearSelection();
    return;
  }
  selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(index);
}

void PlaylistView::TakeSelection() {
  const QModelIndexList rows = selectionModel()->selectedRows();
  PlaylistModel& playlist = library_.Playlist();
  // With no row selected, the model is given an empty key, which leaves nothing selected.
  playlist.Select(rows.isEmpty() ? QString() : playlist.KeyAt(rows.first().row()));
}

void PlaylistView::FitColumns() {
  // Stops a slice fit in progress, so its late result cannot overwrite the widths measured here.
  fitSliceTimer_.stop();
  for (int column = 0; column < model()->columnCount(); ++column) {
    resizeColumnToContents(column);
  }
}

void PlaylistView::FitColumnsBySlices() {
  // Calling again during a slice fit starts over from row 0 with zeroed widths.
  fitRow_ = 0;
  fitWidths_.assign(static_cast<size_t>(model()->columnCount()), 0);
  FitNextSlice();
}

void PlaylistView::FitNextSlice() {
  // resizeColumnToContents measures up to the header's precision in rows (all at -1).
  const int precision = header()->resizeContentsPrecision();
  // With a precision of 1000 and 5000 rows, only rows 0 to 999 are measured, as
  // resizeColumnToContents would do.
  const int rows = precision < 0 ? model()->rowCount() : std::min(model()->rowCount(), precision);
  const int end = std::min(rows, fitRow_ + kFitSliceRows);
  for (; fitRow_ < end; ++fitRow_) {
    for (size_t column = 0; column < fitWidths_.size(); ++column) {
      const QModelIndex cell = model()->index(fitRow_, static_cast<int>(column));
      fitWidths_[column] = std::max(fitWidths_[column], sizeHintForIndex(cell).width());
    }
  }
  // The row count is read again in each slice, so rows added meanwhile are measured as well.
  if (fitRow_ < rows) {
    fitSliceTimer_.start();
    return;
  }
  for (size_t column = 0; column < fitWidths_.size(); ++column) {
    const int section = static_cast<int>(column);
    // Never narrower than the header's own hint, so a header is never cut shorter than its title.
    header()->resizeSection(section,
                            std::max(fitWidths_[column], header()->sectionSizeHint(section)));
  }
}

void PlaylistView::SavePlaylistFile() {
  const QString path = chooseSaveFile_(this);
  if (path.isEmpty()) {
    return;
  }
  const FileSaveResult result = library_.SavePlaylistFile(path);
  // A failed save is told; a successful one says nothing.
  if (!result.saved) {
    TellUser(QStringLiteral("The playlist could not be saved as \"%1\": %2\nAn earlier file of "
                            "that name is left as it was.")
                 .arg(path, result.error),
             true);
  }
}

void PlaylistView::ClearRows() { library_.Playlist().Clear(); }

void PlaylistView::RemoveSelectedRow() {
  PlaylistModel& playlist = library_.Playlist();
  playlist.RemoveRowAt(playlist.SelectedRow());
}

void PlaylistView::RequestProperties() {
  const QString key = library_.Playlist().SelectedKey();
  // With no row selected, no properties are asked for.
  if (!key.isEmpty()) {
    emit propertiesRequested(key);
  }
}

QMimeData* PlaylistView::BeginRowDrag() {
  const QString key = library_.Playlist().SelectedKey();
  if (key.isEmpty()) {
    return nullptr;
  }
  // The key is kept rather than the row, because rows can be added, removed or moved while the
  // drag runs.
  draggedKey_ = key;
  auto* mime = new QMimeData;
  mime->setText(key);
  return mime;
}

void PlaylistView::focusInEvent(QFocusEvent* event) {
  QTreeView::focusInEvent(event);
  // The view hands keyboard focus straight on to focusTarget_ whenever it gets it.
  if (focusTarget_) {
    focusTarget_->setFocus(Qt::OtherFocusReason);
  }
}

void PlaylistView::keyPressEvent(QKeyEvent* event) {
  // A typed character is dropped, so letters never move the selection behind the DJ's back.
  const QString text = event->text();
  // Keys such as arrows or Enter carry no printable text and still reach QTreeView.
  if (!text.isEmpty() && text.front().isPrint()) {
    event->accept();
    return;
  }
  QTreeView::keyPressEvent(event);
}

// Left empty so that QTreeView's type-to-find never moves the selection either.
void PlaylistView::keyboardSearch(const QString&) {}

void PlaylistView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::RightButton) {
    QTreeView::mousePressEvent(event);
    return;
  }
  // Over a row it becomes the selected row; below the rows the selection stays as it is.
  SelectRowAt(event->position().toPoint());
  event->accept();
  emit menuRequested(event->globalPosition().toPoint());
}

void PlaylistView::startDrag(Qt::DropActions) {
  QMimeData* mime = BeginRowDrag();
  if (!mime) {
    return;
  }
  auto* drag = new QDrag(this);
  drag->setMimeData(mime);
  // exec returns only when the drag is over, so EndRowDrag runs after any drop onto this view.
  drag->exec(Qt::CopyAction, Qt::CopyAction);
  EndRowDrag();
}

bool PlaylistView::TakesDrop(const QMimeData* mime) const {
  // URLs are taken from anywhere; anything else only while a row of this view is being dragged.
  return mime && (mime->hasUrls() || !draggedKey_.isEmpty());
}

void PlaylistView::dragEnterEvent(QDragEnterEvent* event) {
  if (!TakesDrop(event->mimeData())) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void PlaylistView::dragMoveEvent(QDragMoveEvent* event) {
  if (!TakesDrop(event->mimeData())) {
    event->ignore();
    return;
  }
  // Selecting the row under the cursor during the drag shows where the row will land.
  SelectRowAt(event->position().toPoint());
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void PlaylistView::dropEvent(QDropEvent* event) {
  const QMimeData* mime = event->mimeData();
  if (!TakesDrop(mime)) {
    event->ignore();
    return;
  }
  if (mime->hasUrls()) {
    // With exactly Ctrl held, the first file goes straight onto deck A.
    const bool load = event->modifiers() == Qt::ControlModifier;
    library_.AddFileList(LocalFiles(mime->urls()), load ? LoadOntoDeck(0) : kNoDeckLoad);
  } else {
    const QModelIndex under = indexAt(event->position().toPoint());
    // A drop below the last row moves the row to the end.
    MoveDraggedRowBefore(under.isValid() ? under.row() : library_.Playlist().RowCount());
  }
  // The drop is reported as a copy even when a row was moved, which is the only action startDrag
  // offers.
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void PlaylistView::MoveDraggedRowBefore(int row) {
  PlaylistModel& playlist = library_.Playlist();
  const int dragged = playlist.RowOfKey(draggedKey_);
  if (dragged < 0) {
    return;  // the row was removed while it was being dragged
  }
  playlist.MoveRow(dragged, row);
  // The moved row is selected again at its new place.
  playlist.Select(draggedKey_);
}

void PlaylistView::TellUser(const QString& text, bool warning) {
  // Every notice carries the title "Korvel"; warning picks the warning icon over the information
  // icon.
  messages_.Show(QStringLiteral("Korvel"), text,
                 warning ? UserMessages::Icon::Warning : UserMessages::Icon::Information);
}

void ConfigureSaveDialog(QFileDialog& dialog) {
  dialog.setObjectName("dlgSave");
  dialog.setWindowTitle(QStringLiteral("Save Play List"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(QStringLiteral("PlayList (*.pls)"));
  // With no default suffix, the name is saved exactly as typed, and the dialog asks before it
  // replaces an existing file.
  dialog.setDefaultSuffix(QString());
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
}
