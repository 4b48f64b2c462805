#pragma once

#include "browser/mediabrowser.h"
#include "platform/filetyperegistry.h"
#include "platform/mountedvolumes.h"

#include <QWidget>

#include <memory>

class BrowserEntryModel;
class PlaylistDisplay;
class QAbstractItemView;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolBar;
class QTreeView;
class ThemeIconImages;

// "Media Files Browser": a modeless tool window over MediaBrowser. "C&lose" and Esc hide it with
// everything it holds; its close box destroys it, and destroying it writes LastDir.
class frmBrowser : public QWidget {
  Q_OBJECT
public:
  static constexpr int kWidthTwips = 7830;
  static constexpr int kHeightTwips = 4665;
  static constexpr int kMinWidthTwips = 6810;
  static constexpr int kMinHeightTwips = 3570;

  // store: the settings (LastDir, the view); library: where loads add songs; messages: where
  // the browser's notices are shown; registry and images: the file types, whose icons the
  // entries show, and the image list the window draws them from, both outliving the window;
  // playlist: the main window's playlist, whose columns a load fits, may be absent.
  frmBrowser(PreferencesStore& store, SongLibrary& library, UserMessages& messages,
             const FileTypeRegistry& registry, ThemeIconImages& images, PlaylistDisplay* playlist,
             QWidget* parent = nullptr, MediaBrowser::DriveSource drives = &MountedVolumes);
  ~frmBrowser() override;

  MediaBrowser& Logic() { return *browser_; }
  // The list on screen in its present view (list or details).
  QAbstractItemView* EntryView() const;
  bool InDetailsView() const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void BuildControls();
  void BuildToolbar();
  void BuildEntryViews();
  void BindLogic();
  void PlaceControls();
  void ShowDrives();
  void ShowListing();
  void ShowLoading(bool on);
  void ShowSelection();
  void ShowStatus();
  void ViewSelectionChanged();
  void SetDetailsView(bool details);
  void DropDownFavourites();
  void FitEntryColumns();
  // Handles Ctrl+A and Esc for the window, before the control that has the focus; true when used.
  bool WindowKey(QKeyEvent* event);

  ThemeIconImages& images_;
  std::unique_ptr<MediaBrowser> browser_;
  BrowserEntryModel* model_ = nullptr;

  QLabel* lblDrive_ = nullptr;
  QComboBox* drvDrives_ = nullptr;
  QToolBar* tbFolderMan_ = nullptr;
  QAction* tbFavorites_ = nullptr;
  QAction* tbList_ = nullptr;
  QAction* tbDetails_ = nullptr;
  QMenu* mnuFavorites_ = nullptr;
  QStackedWidget* lvFiles_ = nullptr;
  QListView* listView_ = nullptr;
  QTreeView* detailsView_ = nullptr;
  QLabel* lblFileName_ = nullptr;
  QLineEdit* txtFileName_ = nullptr;
  QLabel* lblMediaTypes_ = nullptr;
  QComboBox* cmbMediaTypes_ = nullptr;
  QPushButton* cmdLoadFiles_ = nullptr;
  QPushButton* cmdClose_ = nullptr;
  QCheckBox* chkLoadRecursevly_ = nullptr;
  QCheckBox* chkVerify_ = nullptr;
  QWidget* sbStatusInfo_ = nullptr;
  QLabel* pObjects_ = nullptr;
  QLabel* pSize_ = nullptr;
  bool showingSelection_ = false;  // the logic's selection is being put on screen
  // Korvel had no active window since this one was last active: the user was in another program.
  bool cameFromOutside_ = false;
};
