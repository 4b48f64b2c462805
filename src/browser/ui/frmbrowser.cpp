/*
 * Builds the browser window's widgets and wires them to a MediaBrowser, which holds the listing,
 * selection and loading state that the window mirrors. User actions flow from the controls into
 * MediaBrowser slots. The browser's signals drive the Show methods that redraw the drives,
 * entries, selection and status. A list view and a details view share one model and one selection
 * model inside a stacked widget, and an event filter on each child catches Ctrl+A and Esc. Control
 * places are given in twips and recomputed on each resize.
 */
#include "browser/ui/frmbrowser.h"

#include "browser/filepattern.h"
#include "browser/ui/browserentrymodel.h"
#include "platform/ui/themeiconimages.h"
#include "widgets/showbusy.h"
#include "widgets/twips.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace {

// Initial places in twips from the client area's top left corner: left, top, width, height.
const QRect kDriveLabelPlace(45, 105, 1150, 255);
const QRect kDrivesPlace(1215, 60, 3150, 330);
const QRect kToolbarPlace(4425, 30, 2445, 330);
const QRect kEntriesPlace(45, 435, 6645, 2565);
// Starting width of each details column, before FitEntryColumns sizes them to their contents.
const int kColumnTwips = 1440;
const int kNameBoxWidthTwips = 3885;
const int kButtonWidthTwips = 1365;
const int kRowHeightTwips = 315;
const int kListHeightTwips = 330;
const int kLabelWidthTwips = 1150;
const int kStatusHeightTwips = 285;

// Families are tried in order, so the first installed one is used, at 9 points, for every control.
QFont BrowserFont() {
  QFont font;
  font.setFamilies({"Tahoma", "DejaVu Sans", "sans-serif"});
  font.setPointSize(9);
  return font;
}

// A check box at its place, widened when its caption needs more room in the font at hand.
void PlaceCheckBox(QCheckBox* box, const QRect& twips) {
  QRect place = TwipRect(twips);
  // Only widens: a caption narrower than the twip width keeps the given width.
  place.setWidth(std::max(place.width(), box->sizeHint().width()));
  box->setGeometry(place);
}

QLabel* Label(QWidget* parent, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setFont(BrowserFont());
  return label;
}

}  // namespace

frmBrowser::frmBrowser(PreferencesStore& store, SongLibrary& library, UserMessages& messages,
                       const FileTypeRegistry& registry, ThemeIconImages& images,
                       PlaylistDisplay* playlist, QWidget* parent, MediaBrowser::DriveSource drives)
    : QWidget(parent, Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      images_(images) {
  setObjectName("frmBrowser");
  setWindowTitle("Media Files Browser");
  setAttribute(Qt::WA_DeleteOnClose);
  // browser_ must exist before BuildControls, since the model and many connections there take
  // *browser_ or browser_.get().
  browser_ = std::make_unique<MediaBrowser>(
      MediaBrowser::Services{store, library, playlist, registry, images_, messages},
      std::move(drives));
  BuildControls();
  BindLogic();
  setMinimumSize(TwipsToPixels(kMinWidthTwips), TwipsToPixels(kMinHeightTwips));
  resize(TwipsToPixels(kWidthTwips), TwipsToPixels(kHeightTwips));
  // Create is called only after BindLogic has connected the browser's signals, so whatever it
  // emits reaches the window.
  browser_->Create();
}

// The logic goes first: destroying it writes LastDir while the views still stand.
frmBrowser::~frmBrowser() { browser_.reset(); }

void frmBrowser::BuildControls() {
  lblDrive_ = Label(this, "Select Drive:");
  drvDrives_ = new QComboBox(this);
  drvDrives_->setObjectName("drvDrives");
  drvDrives_->setFont(BrowserFont());
  BuildToolbar();
  BuildEntryViews();
  lblFileName_ = Label(this, "File Name:");
  txtFileName_ = new QLineEdit(this);
  txtFileName_->setObjectName("txtFileName");
  txtFileName_->setFont(BrowserFont());
  lblMediaTypes_ = Label(this, "Files of Type:");
  cmbMediaTypes_ = new QComboBox(this);
  cmbMediaTypes_->setObjectName("cmbMediaTypes");
  cmbMediaTypes_->setFont(BrowserFont());
  // One item per TypePatterns row, in order, so a combo index is the type row passed to ChooseType
  // and read back through TypeRow.
  for (const MediaTypeRow& row : TypePatterns()) {
    cmbMediaTypes_->addItem(row.text);
  }
  cmdLoadFiles_ = new QPushButton("Load", this);
  cmdLoadFiles_->setObjectName("cmdLoadFiles");
  cmdClose_ = new QPushButton("C&lose", this);
  cmdClose_->setObjectName("cmdClose");
  chkLoadRecursevly_ = new QCheckBox("Recurse Directories", this);
  chkLoadRecursevly_->setObjectName("chkLoadRecursevly");
  chkVerify_ = new QCheckBox("Verify Files", this);
  chkVerify_->setObjectName("chkVerify");
  for (QWidget* widget :
       {static_cast<QWidget*>(cmdLoadFiles_), static_cast<QWidget*>(cmdClose_),
        static_cast<QWidget*>(chkLoadRecursevly_), static_cast<QWidget*>(chkVerify_)}) {
    widget->setFont(BrowserFont());
  }
  // The status area is a plain widget holding two equally stretched sunken labels, for the object
  // count and the size; PlaceControls pins it to the bottom edge.
  sbStatusInfo_ = new QWidget(this);
  sbStatusInfo_->setObjectName("sbStatusInfo");
  auto* status = new QHBoxLayout(sbStatusInfo_);
  status->setContentsMargins(4, 0, 4, 0);
  pObjects_ = new QLabel(sbStatusInfo_);
  pObjects_->setObjectName("pObjects");
  pObjects_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  pSize_ = new QLabel(sbStatusInfo_);
  pSize_->setObjectName("pSize");
  pSize_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  status->addWidget(pObjects_, 1);
  status->addWidget(pSize_, 1);
  // Ctrl+A and Esc belong to the window before any of its controls.
  for (QWidget* child : findChildren<QWidget*>()) {
    // Installed after every child above exists; a widget created later would not be filtered.
    child->installEventFilter(this);
  }
}

void frmBrowser::BuildToolbar() {
  tbFolderMan_ = new QToolBar(this);
  tbFolderMan_->setObjectName("tbFolderMan");
  tbFolderMan_->setIconSize(QSize(16, 16));
  // Each action gets key as its object name and toolTip as both its text and its tool tip.
  const auto add = [this](const char* key, const char* icon, const QString& toolTip) {
    // Themes without the full-colour icon mostly have its symbolic one.
    const QString name = icon;
    const QIcon image =
        QIcon::hasThemeIcon(name) ? QIcon::fromTheme(name) : QIcon::fromTheme(name + "-symbolic");
    QAction* action = tbFolderMan_->addAction(image, toolTip);
    action->setObjectName(key);
    action->setToolTip(toolTip);
    return action;
  };
  QAction* up = add("tbUp", "go-up", "Up One Level");
  QAction* addFavourite = add("tbAdd", "bookmark-new", "Add Folder to Favorites");
  tbFavorites_ = add("tbFavorites", "user-bookmarks", "Favorites");
  QAction* remove = add("tbRemove", "list-remove", "Remove Folder from Favorites");
  tbList_ = add("tbList", "view-grid", "List");
  tbDetails_ = add("tbDetails", "view-list", "Details");
  // List and Details act as a pair of toggles kept in step by SetDetailsView. List starts checked
  // because the list page, added first to the stack, is shown first.
  tbList_->setCheckable(true);
  tbDetails_->setCheckable(true);
  tbList_->setChecked(true);
  mnuFavorites_ = new QMenu("Favorites", this);
  mnuFavorites_->setObjectName("mnuFavorites");
  connect(up, &QAction::triggered, browser_.get(), &MediaBrowser::UpOneLevel);
  connect(addFavourite, &QAction::triggered, browser_.get(), &MediaBrowser::AddFavourite);
  connect(remove, &QAction::triggered, browser_.get(), &MediaBrowser::RemoveFavourite);
  // Favorites opens a menu that DropDownFavourites rebuilds on each press.
  connect(tbFavorites_, &QAction::triggered, this, &frmBrowser::DropDownFavourites);
  connect(tbList_, &QAction::triggered, this, [this] { SetDetailsView(false); });
  connect(tbDetails_, &QAction::triggered, this, [this] { SetDetailsView(true); });
}

void frmBrowser::BuildEntryViews() {
  model_ = new BrowserEntryModel(*browser_, images_, this);
  lvFiles_ = new QStackedWidget(this);
  lvFiles_->setObjectName("lvFiles");
  listView_ = new QListView(lvFiles_);
  // Top-to-bottom flow with wrapping lays entries out in columns. Uniform item sizes spare
  // measuring every entry.
  listView_->setViewMode(QListView::ListMode);
  listView_->setFlow(QListView::TopToBottom);
  listView_->setWrapping(true);
  listView_->setResizeMode(QListView::Adjust);
  listView_->setUniformItemSizes(true);
  detailsView_ = new QTreeView(lvFiles_);
  // No root decoration and no expanding: the tree acts as a flat multi-column table.
  detailsView_->setRootIsDecorated(false);
  detailsView_->setUniformRowHeights(true);
  detailsView_->setItemsExpandable(false);
  for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(listView_),
                                  static_cast<QAbstractItemView*>(detailsView_)}) {
    view->setModel(model_);
    view->setFont(BrowserFont());
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setDragEnabled(true);
    view->setDragDropMode(QAbstractItemView::DragOnly);
    // Viewports get the filter because mouse events land on them, not on the view; eventFilter
    // watches their releases.
    view->viewport()->installEventFilter(this);
    lvFiles_->addWidget(view);
    // Opens the focused entry rather than the clicked index. The press before the double-click
    // makes the clicked row current, and currentChanged passes that row to the browser.
    connect(view, &QAbstractItemView::doubleClicked, browser_.get(),
            [this](const QModelIndex&) { browser_->OpenFocused(); });
  }
  // Both views show one selection.
  detailsView_->setSelectionModel(listView_->selectionModel());
  for (int column = 0; column < BrowserEntryModel::ColumnCount; ++column) {
    detailsView_->setColumnWidth(column, TwipsToPixels(kColumnTwips));
  }
  // Only the shared selection model is watched, so one connection covers both views.
  connect(listView_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &frmBrowser::ViewSelectionChanged);
  connect(listView_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            // showingSelection_ is set while ShowSelection pushes the browser's own state back, so
            // that change is not echoed to the browser.
            if (!showingSelection_) {
              browser_->SetFocusedEntry(current.row());
            }
          });
}

void frmBrowser::BindLogic() {
  MediaBrowser* logic = browser_.get();
  connect(logic, &MediaBrowser::drivesChanged, this, &frmBrowser::ShowDrives);
  connect(logic, &MediaBrowser::listed, this, &frmBrowser::ShowListing);
  connect(logic, &MediaBrowser::loadingChanged, this, &frmBrowser::ShowLoading);
  connect(logic, &MediaBrowser::selectionChanged, this, &frmBrowser::ShowSelection);
  connect(logic, &MediaBrowser::statusChanged, this, &frmBrowser::ShowStatus);
  // setText does not emit textEdited, so a name sent by the browser never comes back through
  // SetNameBox.
  connect(logic, &MediaBrowser::nameBoxChanged, txtFileName_, &QLineEdit::setText);
  connect(logic, &MediaBrowser::hideRequested, this, &QWidget::hide);
  connect(logic, &MediaBrowser::busyChanged, this, [this](bool on) { ShowBusy(on, this); });
  // activated fires only on a user choice, so the setCurrentIndex calls in ShowListing do not
  // select a drive or type again.
  connect(drvDrives_, &QComboBox::activated, logic, &MediaBrowser::SelectDrive);
  connect(cmbMediaTypes_, &QComboBox::activated, logic, &MediaBrowser::ChooseType);
  connect(txtFileName_, &QLineEdit::textEdited, logic, &MediaBrowser::SetNameBox);
  connect(txtFileName_, &QLineEdit::returnPressed, logic, &MediaBrowser::EnterInNameBox);
  // "Load" becomes "Stop" while a load runs.
  connect(cmdLoadFiles_, &QPushButton::clicked, logic, [logic] {
    if (logic->IsLoading()) {
      logic->StopLoad();
    } else {
      logic->LoadSelection(LoadScope::Selected);
    }
  });
  // Close only hides the window; deletion on close (WA_DeleteOnClose) is not triggered by hide.
  connect(cmdClose_, &QPushButton::clicked, this, &QWidget::hide);
  connect(chkLoadRecursevly_, &QCheckBox::toggled, logic, &MediaBrowser::SetRecursive);
  connect(chkVerify_, &QCheckBox::toggled, logic, &MediaBrowser::SetVerifyFiles);
  connect(qApp, &QApplication::focusWindowChanged, this, [this](QWindow* window) {
    if (window == nullptr) {
      // A null focus window means focus left every window of this application, so the next
      // activation is counted as a return from another program.
      cameFromOutside_ = true;
    }
  });
}

QAbstractItemView* frmBrowser::EntryView() const {
  return InDetailsView() ? static_cast<QAbstractItemView*>(detailsView_) : listView_;
}

bool frmBrowser::InDetailsView() const { return lvFiles_->currentWidget() == detailsView_; }

// Rebuilt from scratch, so combo item i is drive i for SelectDrive and SelectedDrive.
void frmBrowser::ShowDrives() {
  drvDrives_->clear();
  for (const MountedVolume& drive : browser_->Drives()) {
    drvDrives_->addItem(drive.name);
  }
}

void frmBrowser::ShowLoading(bool on) { cmdLoadFiles_->setText(on ? "Stop" : "Load"); }

void frmBrowser::ShowListing() {
  // The reset comes first so the row count matches the new entries before selection, scrolling and
  // column fitting build indexes.
  model_->Relisted();
  drvDrives_->setCurrentIndex(browser_->SelectedDrive());
  cmbMediaTypes_->setCurrentIndex(browser_->TypeRow());
  ShowSelection();
  if (browser_->FocusedEntry() >= 0) {
    EntryView()->scrollTo(model_->index(browser_->FocusedEntry(), 0));
  }
  // Columns are fitted only while the details page shows; SetDetailsView fits them again on
  // switching.
  if (InDetailsView()) {
    FitEntryColumns();
  }
  ShowStatus();
  setWindowTitle(browser_->Caption());
}

void frmBrowser::ShowSelection() {
  // Each true flag becomes a full-width row range, and all of them are applied in one
  // ClearAndSelect call. The guard flag is held throughout so the selection slots do not send the
  // change back to the browser.
  showingSelection_ = true;
  QItemSelectionModel* selection = listView_->selectionModel();
  QItemSelection rows;
  const QVector<bool>& selected = browser_->Selection();
  for (int row = 0; row < selected.size(); ++row) {
    if (selected[row]) {
      rows.select(model_->index(row, 0), model_->index(row, model_->columnCount() - 1));
    }
  }
  selection->select(rows, QItemSelectionModel::ClearAndSelect);
  if (browser_->FocusedEntry() >= 0) {
    // NoUpdate moves focus without touching the selection just set; with FocusedEntry below zero
    // the current index is left as it was.
    selection->setCurrentIndex(model_->index(browser_->FocusedEntry(), 0),
                               QItemSelectionModel::NoUpdate);
  }
  showingSelection_ = false;
}

void frmBrowser::ShowStatus() {
  pObjects_->setText(browser_->ObjectsText());
  pSize_->setText(browser_->SizeText());
}

void frmBrowser::ViewSelectionChanged() {
  if (showingSelection_) {
    return;
  }
  QVector<int> rows;
  // selectedRows lists only rows with every column selected, which row-wise selection ensures; one
  // row number is appended per selected entry.
  for (const QModelIndex& index : listView_->selectionModel()->selectedRows()) {
    rows.append(index.row());
  }
  browser_->SetSelection(rows);
}

void frmBrowser::SetDetailsView(bool details) {
  // The two toggles are kept exclusive by hand here: each press sets one checked and the other
  // unchecked.
  lvFiles_->setCurrentWidget(details ? static_cast<QWidget*>(detailsView_) : listView_);
  tbList_->setChecked(!details);
  tbDetails_->setChecked(details);
  if (details) {
    FitEntryColumns();
  }
}

void frmBrowser::FitEntryColumns() {
  for (int column = 0; column < BrowserEntryModel::ColumnCount; ++column) {
    // Each column takes its content width, so a column may end narrower or wider than
    // kColumnTwips.
    detailsView_->resizeColumnToContents(column);
  }
}

void frmBrowser::DropDownFavourites() {
  const FavouriteFolders& favourites = browser_->Favourites();
  // With no favourites the button does nothing and no menu appears.
  if (favourites.IsEmpty()) {
    return;
  }
  // Rebuilt each time so captions and check marks match the current favourites; each action
  // captures its row index for JumpToFavourite.
  mnuFavorites_->clear();
  for (int index = 0; index < favourites.Entries().size(); ++index) {
    const FavouriteFolders::Entry& entry = favourites.Entries()[index];
    QAction* action = mnuFavorites_->addAction(entry.caption);
    action->setObjectName("mnuFav");
    action->setCheckable(true);
    action->setChecked(entry.checked);
    connect(action, &QAction::triggered, browser_.get(),
            [this, index] { browser_->JumpToFavourite(index); });
  }
  QWidget* button = tbFolderMan_->widgetForAction(tbFavorites_);
  auto* toolButton = qobject_cast<QToolButton*>(button);
  if (toolButton) {
    // The button is held down while the menu is open. The single-shot connection releases it when
    // the menu hides, then disconnects itself.
    toolButton->setDown(true);
    connect(
        mnuFavorites_, &QMenu::aboutToHide, toolButton,
        [toolButton] { toolButton->setDown(false); }, Qt::SingleShotConnection);
  }
  // Shown without an event loop of its own: the window may go while the menu is open.
  mnuFavorites_->popup(button->mapToGlobal(QPoint(0, button->height())));
}

bool frmBrowser::WindowKey(QKeyEvent* event) {
  // Modifiers must match exactly, so Ctrl+Shift+A or Shift+Esc pass through untouched.
  if (event->key() == Qt::Key_A && event->modifiers() == Qt::ControlModifier) {
    browser_->SelectAll();
    return true;
  }
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    // Esc stops a load, and otherwise hides the window.
    if (browser_->IsLoading()) {
      browser_->StopLoad();
    } else {
      hide();
    }
    return true;
  }
  return false;
}

bool frmBrowser::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::ShortcutOverride || type == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // The same key test as WindowKey, so both places treat the same keys as window keys.
    const bool windowKey = (key->key() == Qt::Key_A && key->modifiers() == Qt::ControlModifier) ||
                           (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier);
    if (windowKey) {
      // Accepting ShortcutOverride, without filtering it out, marks the key as wanted as a plain
      // key press, so no shortcut claims it first. The KeyPress that follows is handled by
      // WindowKey and consumed, so the focused control never sees it.
      if (type == QEvent::KeyPress) {
        WindowKey(key);
      }
      event->accept();
      return type == QEvent::KeyPress;
    }
  }
  if (type == QEvent::MouseButtonRelease &&
      (watched == listView_->viewport() || watched == detailsView_->viewport())) {
    // After the list has applied the release: a click on an entry already selected among others
    // selects it alone only then.
    QMetaObject::invokeMethod(browser_.get(), &MediaBrowser::SelectionReleased,
                              Qt::QueuedConnection);
  }
  return QWidget::eventFilter(watched, event);
}

void frmBrowser::keyPressEvent(QKeyEvent* event) {
  // Keys that reach the window itself, with no child in between, get the same handling.
  if (!WindowKey(event)) {
    QWidget::keyPressEvent(event);
  }
}

void frmBrowser::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Only this window becoming active counts; deactivation and other state changes return early.
  if (event->type() != QEvent::ActivationChange || !isActiveWindow()) {
    return;
  }
  // Coming back from another program is no reason to read the folder again.
  if (!std::exchange(cameFromOutside_, false)) {
    browser_->Activated();
  }
}

void frmBrowser::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceControls();
}

// The resizing rules, in twips of the window's outer size, snapped to the smallest size.
void frmBrowser::PlaceControls() {
  // expandedTo keeps the outer size at least as large as the client size.
  const QSize outer = frameGeometry().size().expandedTo(size());
  // Converted to twips and clamped to the minimum, so controls stop moving once the window is at
  // its smallest: below kMinWidthTwips the buttons still sit at kMinWidthTwips - 1560.
  const int width = std::max(outer.width() * kTwipsPerPixel, kMinWidthTwips);
  const int height = std::max(outer.height() * kTwipsPerPixel, kMinHeightTwips);
  PlaceInTwips(lblDrive_, kDriveLabelPlace);
  PlaceInTwips(drvDrives_, kDrivesPlace);
  PlaceInTwips(tbFolderMan_, kToolbarPlace);
  // The list grows with the window: 225 twips narrower than the outer width and 2505 twips shorter
  // than the outer height, leaving room below for the bottom controls.
  PlaceInTwips(lvFiles_,
               QRect(kEntriesPlace.left(), kEntriesPlace.top(), width - 225, height - 2505));
  // Bottom controls are anchored to the height: Load and the name box at height - 1980, Close and
  // the type list 375 twips lower.
  const int loadTop = height - 1980;
  const int closeTop = loadTop + 375;
  const int buttonLeft = width - 1560;
  PlaceInTwips(cmdLoadFiles_, QRect(buttonLeft, loadTop, kButtonWidthTwips, kRowHeightTwips));
  PlaceInTwips(cmdClose_, QRect(buttonLeft, closeTop, kButtonWidthTwips, kRowHeightTwips));
  PlaceInTwips(txtFileName_, QRect(1215, loadTop, kNameBoxWidthTwips, kRowHeightTwips));
  PlaceInTwips(lblFileName_, QRect(45, loadTop + 60, kLabelWidthTwips, 255));
  PlaceInTwips(cmbMediaTypes_, QRect(1215, closeTop, kNameBoxWidthTwips, kListHeightTwips));
  PlaceInTwips(lblMediaTypes_, QRect(45, closeTop + 60, kLabelWidthTwips, 255));
  PlaceCheckBox(chkLoadRecursevly_, QRect(1215, height - 1200, 1860, 240));
  PlaceCheckBox(chkVerify_, QRect(1215, height - 960, 1740, 240));
  const int statusHeight = TwipsToPixels(kStatusHeightTwips);
  // The status area uses the client size in pixels, not the clamped twip height, so it sits on the
  // client's bottom edge at any window size.
  sbStatusInfo_->setGeometry(0, this->height() - statusHeight, this->width(), statusHeight);
}
