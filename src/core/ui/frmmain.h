#pragma once

#include "core/deckstate.h"
#include "core/playlistselection.h"

#include <QPoint>
#include <QWidget>

#include <array>
#include <memory>

class ConsoleSkin;
class DeckFaderView;
class DeckView;
class LowerPanel;
class MaskWindowShaper;
class PictureButton;
class PlaylistView;
class QToolButton;
class Session;
class WindowOutline;
class frmMenus;
struct SongContext;

// The console: Korvel's one permanent window, a view of the session. It shows the decks, the
// lower panel and the frame's pictures, forwards their input to the session, and asks the
// session to shut down on a double click of the close picture or a close from the window
// manager; it closes itself when the session has ended. It is frameless and shaped: its outline
// is the union of its tagged shapes, and it is moved by dragging its background.
class frmMain : public QWidget, private PlaylistSelection {
  Q_OBJECT
public:
  static constexpr int kWidthTwips = 11625;
  static constexpr int kHeightTwips = 8700;

  // Loading the window begins the session's start-up.
  explicit frmMain(Session& session, QWidget* parent = nullptr);
  ~frmMain() override;

  PlaylistView& PlayList() { return *lvPlayList_; }
  LowerPanel& Panel() { return *panel_; }
  WindowOutline& Outline() { return *outline_; }

signals:
  // The about box was opened (it deletes itself when closed).
  void aboutBoxOpened(QWidget* about);

protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  // The playlist's selection, for the decks.
  QString SelectedRowKey() const override;
  void SelectRowKey(const QString& key) override;

  void BuildControls();
  void BuildChrome();
  void BuildPlaylist();
  void BindControls();
  void BindSession();
  // "&Properties", Alt+Enter and the decks' tempo pictures open the song dialogs.
  void BindSongDialogs();
  SongContext SongDialogContext();
  void OpenProperties(const QString& rowKey);
  void OpenTempoMeter(int deck);
  void LoadWindow();
  void CentreOnScreen();
  void GiveKeysFocus();
  void CloseOtherWindows();

  Session& session_;
  std::unique_ptr<MaskWindowShaper> shaper_;
  std::unique_ptr<WindowOutline> outline_;
  std::unique_ptr<LowerPanel> panel_;
  std::unique_ptr<ConsoleSkin> skin_;
  std::array<DeckView*, kDeckCount> imgPlayer1_{};
  std::array<DeckFaderView*, kDeckCount> deckFaders_{};
  QWidget* tbPlayMode_ = nullptr;
  QToolButton* tbVolLock_ = nullptr;
  QWidget* imgFocus_ = nullptr;
  PlaylistView* lvPlayList_ = nullptr;
  frmMenus* menus_ = nullptr;
  PictureButton* imgClose_ = nullptr;
  PictureButton* imgMinimize_ = nullptr;
  PictureButton* imgAbout_ = nullptr;
  PictureButton* imgBrowser_ = nullptr;
  PictureButton* imgMixer_ = nullptr;

  // Moving the frameless window: dragging with the left button on the background.
  bool dragging_ = false;
  QPoint dragStart_;
};
