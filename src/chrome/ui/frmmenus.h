#pragma once

#include <QWidget>

class QAction;
class QMenu;

// The hidden form that holds Korvel's pop-up menus. Each entry only announces that it was chosen;
// the windows that act on it connect to the signal.
class frmMenus : public QWidget {
  Q_OBJECT
public:
  explicit frmMenus(QWidget* parent = nullptr);

  // mnuPlayList, the playlist's right-click menu: "Add...", "&Save...", "&Clear", "&Remove",
  // "&Properties", with separators between the groups.
  QMenu* MnuPlayList() const { return mnuPlayList_; }
  // mnuConfig, opened by a right click on the console's background: "Configuration" and the
  // check "Detail Waveforms", which shows or hides the decks' scrolling waveforms.
  QMenu* MnuConfig() const { return mnuConfig_; }
  QAction* MnuDetailWaveforms() const { return mnuDetailWaveforms_; }

signals:
  void playListAddClicked();
  void playListSaveClicked();
  void playListClearClicked();
  void playListRemoveClicked();
  void playListPropertiesClicked();
  void configDialogClicked();

private:
  QMenu* mnuPlayList_;
  QMenu* mnuConfig_;
  QAction* mnuDetailWaveforms_ = nullptr;
};
