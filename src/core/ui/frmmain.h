#pragma once

#include "core/consolecontrols.h"
#include "core/deckstate.h"
#include "core/playlistselection.h"
#include "core/startup.h"
#include "library/songlibrary.h"
#include "library/songtable.h"

#include <QPoint>
#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>

class Console;
class ConsoleSkin;
class DeckFaderView;
class DeckView;
class LowerPanel;
class MaskWindowShaper;
class PictureButton;
class PlaylistView;
class PreferencesStore;
class QToolButton;
class ServerPlayerFactory;
class UserMessages;
class WindowOutline;
class frmMenus;

// The console: Korvel's one permanent window. It comes up in a fixed order (window loading,
// a 50 ms start-up tick, StartUp), owns the deck state and the three players, and shuts down
// on a double click of the close picture, on a close from the window manager, at logout and on
// SIGTERM/SIGINT alike, saving what it keeps. It is frameless and shaped: its outline is the
// union of its tagged shapes, and it is moved by dragging its background.
class frmMain : public QWidget, private PlaylistSelection {
  Q_OBJECT
public:
  static constexpr int kWidthTwips = 11625;
  static constexpr int kHeightTwips = 8700;

  // messages may be null: then real message boxes are shown.
  frmMain(PreferencesStore& store, ServerPlayerFactory& players, const QString& commandLine,
          UserMessages* messages = nullptr, QWidget* parent = nullptr);
  ~frmMain() override;

  // Window loading ends by starting tmrInit; its first tick runs StartUp.
  void StartUp();
  void Shutdown();
  // A command line handed over by a later instance, taken as if given at start-up.
  void HandleCommandLine(const QString& commandLine);

  bool isStarted() const { return started_; }
  bool isShutDown() const { return shutDown_; }
  ConsoleControls& controls() { return controls_; }
  DeckState& decks() { return decks_; }
  SongTable& songs() { return songs_; }
  SongLibrary& library() { return library_; }
  PlaylistView& playList() { return *lvPlayList_; }
  Console& console() { return *console_; }
  LowerPanel& lowerPanel() { return *panel_; }
  WindowOutline& outline() { return *outline_; }

signals:
  // Emitted when StartUp has run to its end.
  void startUpFinished();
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

  void buildControls();
  void buildChrome();
  void buildPlaylist();
  void bindControls();
  void LoadWindow();
  void CentreOnScreen();
  void GiveKeysFocus();
  // Steps of later parts of the program, called at their places in start-up and shutdown.
  void ConfigureSpectrum();
  void BuildMixerStrips();
  void LoadDefaultPlaylist();
  void SaveDefaultPlaylist();
  void SaveMixerStrips();
  void StartLevelMeter();
  void StopLevelMeter();
  void CloseOtherWindows();

  PreferencesStore& store_;
  ServerPlayerFactory& playerFactory_;
  QString commandLine_;
  std::unique_ptr<UserMessages> ownMessages_;
  UserMessages* messages_;

  ConsoleControls controls_;
  DeckState decks_;
  SongTable songs_;
  SongLibrary library_;
  OwnedPlayers players_;
  std::unique_ptr<Console> console_;
  std::unique_ptr<MaskWindowShaper> shaper_;
  std::unique_ptr<WindowOutline> outline_;
  std::unique_ptr<LowerPanel> panel_;
  std::unique_ptr<ConsoleSkin> skin_;
  bool started_ = false;
  bool shutDown_ = false;

  QTimer tmrInit_;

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
