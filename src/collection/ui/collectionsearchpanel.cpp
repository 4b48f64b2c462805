/*
 * Builds the collection search panel: a search field, a count label, a button back to the playlist
 * and a results table, all over the CollectionResults model. Each change to the search text goes
 * straight to the model, and the model's count fills the label. Key presses on the field and the
 * table are filtered here to move focus between them, to close the panel, or to ask for the chosen
 * song in the playlist. The model's selected row and the table's current row follow each other
 * both ways. The panel starts hidden and is shown by OpenSearch.
 */
#include "collection/ui/collectionsearchpanel.h"

#include "collection/collectionresults.h"

#include <QDrag>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Marks the key cells of songs that mix with a deck's song.
class KeyCellDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // The cell is filled before the default painting, so the key's text is drawn on top of the
    // colour.
    if (index.data(CollectionResults::CompatibleKeyRole).toBool()) {
      painter->fillRect(option.rect, QColor(0x3c, 0xb3, 0x71));
    }
    QStyledItemDelegate::paint(painter, option, index);
  }
};

// The results table: a row dragged out carries its song's file, as a path (the browser's drags)
// and as a file URL (a file manager's), so both the decks and the playlist take it.
class ResultsTable : public QTableView {
public:
  using QTableView::QTableView;

protected:
  // The drag uses the current row and ignores the actions passed in. With no current row the path
  // is empty and no drag starts.
  void startDrag(Qt::DropActions) override {
    const QString path = currentIndex().data(CollectionResults::PathRole).toString();
    if (path.isEmpty()) {
      return;
    }
    auto* mime = new QMimeData;
    mime->setText(path);
    mime->setUrls({QUrl::fromLocalFile(path)});
    // The drag is parented to the table and given the MIME data. It only ever offers a copy, so
    // the row is never taken out of the results.
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction, Qt::CopyAction);
  }
};

// Return is the main keyboard's key and Enter is the keypad's, so both count.
bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

}  // namespace

CollectionSearchPanel::CollectionSearchPanel(CollectionResults& results, QWidget* parent)
    : QWidget(parent),
      results_(results),
      txtSearch_(new QLineEdit(this)),
      lblCount_(new QLabel(this)),
      cmdPlaylist_(new QPushButton(QStringLiteral("Playlist"), this)),
      lvResults_(new ResultsTable(this)) {
  setObjectName("fraSearch");
  setAutoFillBackground(true);
  txtSearch_->setObjectName("txtSearch");
  txtSearch_->setPlaceholderText(
      QStringLiteral("Search: words, \"a phrase\", -not, artist:, bpm:120-130, ~bpm:128, key:8A"));
  txtSearch_->setClearButtonEnabled(true);
  lblCount_->setObjectName("lblSearchCount");
  cmdPlaylist_->setObjectName("cmdPlaylist");
  cmdPlaylist_->setToolTip(QStringLiteral("Back to the playlist (Esc)"));
  cmdPlaylist_->setFocusPolicy(Qt::NoFocus);
  lvResults_->setObjectName("lvResults");
  lvResults_->setModel(&results_);
  // Only the key column gets the delegate. It is parented to the table, so it goes when the table
  // does.
  lvResults_->setItemDelegateForColumn(CollectionResults::ColKey, new KeyCellDelegate(lvResults_));
  lvResults_->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvResults_->setSelectionMode(QAbstractItemView::SingleSelection);
  lvResults_->setSortingEnabled(true);
  // The starting sort is by title, ascending. The view passes sorting on to the model.
  lvResults_->sortByColumn(CollectionResults::ColTitle, Qt::AscendingOrder);
  lvResults_->setDragEnabled(true);
  lvResults_->setDragDropMode(QAbstractItemView::DragOnly);
  lvResults_->verticalHeader()->hide();
  // Rows are the font's height plus 4 pixels.
  lvResults_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  lvResults_->horizontalHeader()->setStretchLastSection(true);
  lvResults_->setColumnWidth(CollectionResults::ColTitle, 220);
  lvResults_->setColumnWidth(CollectionResults::ColArtist, 160);
  // Every column from ColBPM up to, but not including, ColLastPlayed gets 62 pixels, so this
  // relies on the order of the model's columns. The last column stretches to fill the rest.
  for (int column = CollectionResults::ColBPM; column < CollectionResults::ColLastPlayed;
       ++column) {
    lvResults_->setColumnWidth(column, 62);
  }

  auto* top = new QHBoxLayout;
  top->addWidget(txtSearch_, 1);
  top->addWidget(lblCount_);
  top->addWidget(cmdPlaylist_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addLayout(top);
  layout->addWidget(lvResults_, 1);

  // Key presses on the field and the table come to eventFilter first.
  txtSearch_->installEventFilter(this);
  lvResults_->installEventFilter(this);
  connect(txtSearch_, &QLineEdit::textChanged, &results_, &CollectionResults::SetQueryText);
  connect(cmdPlaylist_, &QPushButton::clicked, this, &CollectionSearchPanel::CloseSearch);
  connect(&results_, &CollectionResults::countChanged, lblCount_, &QLabel::setText);
  connect(&results_, &CollectionResults::selectionChanged, this,
          &CollectionSearchPanel::ShowSelection);
  // A row the table makes current becomes the model's selection. The model then reports it through
  // selectionChanged to ShowSelection, which leaves the current index alone because it already
  // matches.
  connect(lvResults_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { results_.Select(current.row()); });
  connect(lvResults_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    emit addToPlaylistRequested(results_.PathAt(index.row()));
  });
  hide();
}

void CollectionSearchPanel::OpenSearch() {
  // The model is told it is shown before the panel appears.
  results_.SetShown(true);
  show();
  raise();
  txtSearch_->setFocus(Qt::ShortcutFocusReason);
  // The old query is selected, so the first key typed replaces it.
  txtSearch_->selectAll();
}

void CollectionSearchPanel::CloseSearch() {
  // Escape and the button both come here. The early return emits closed only once for each time
  // the panel is opened.
  if (isHidden()) {
    return;
  }
  results_.SetShown(false);
  hide();
  emit closed();
}

// The search field takes every key. The table and its viewport take only the navigation, Escape
// and Enter keys, with no modifier or the keypad's. Any other widget takes none.
bool CollectionSearchPanel::TakesKey(const QObject* target, const QKeyEvent& key) const {
  if (target == txtSearch_) {
    return true;
  }
  if (target != lvResults_ && target != lvResults_->viewport()) {
    return false;
  }
  switch (key.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return key.modifiers() == Qt::NoModifier || key.modifiers() == Qt::KeypadModifier;
    default:
      return false;
  }
}

bool CollectionSearchPanel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) {
    return QWidget::eventFilter(watched, event);
  }
  const int key = static_cast<QKeyEvent*>(event)->key();
  if (watched == txtSearch_) {
    // Escape in the field closes the panel; Down or Enter moves into the results.
    if (key == Qt::Key_Escape) {
      CloseSearch();
      return true;
    }
    if (key == Qt::Key_Down || IsEnter(key)) {
      MoveToResults();
      return true;
    }
  } else if (watched == lvResults_) {
    if (key == Qt::Key_Escape) {
      // Escape in the table goes back to the field instead of closing, so a second Escape closes
      // the panel.
      txtSearch_->setFocus(Qt::OtherFocusReason);
      return true;
    }
    // Enter with no selected row is left to the table's own handling.
    if (IsEnter(key) && results_.SelectedRow() >= 0) {
      emit addToPlaylistRequested(results_.SelectedPath());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void CollectionSearchPanel::MoveToResults() {
  // With no results, focus stays in the search field.
  if (results_.rowCount() == 0) {
    return;
  }
  lvResults_->setFocus(Qt::OtherFocusReason);
  // With nothing selected, SelectedRow gives -1 and max turns it into row 0, the first result.
  ShowSelection(std::max(results_.SelectedRow(), 0));
}

void CollectionSearchPanel::ShowSelection(int row) {
  if (row < 0) {
    // A negative row means the model has no selection, so the table's selection is cleared to
    // match.
    lvResults_->clearSelection();
    return;
  }
  const QModelIndex index = results_.index(row, 0);
  // The current index is set only when it differs, so a row the table itself made current is not
  // set again.
  if (lvResults_->currentIndex().row() != row) {
    lvResults_->setCurrentIndex(index);
  }
  // The selected row is scrolled into view even when it was already current.
  lvResults_->scrollTo(index);
}
