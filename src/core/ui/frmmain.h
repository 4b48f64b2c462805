#pragma once

#include "core/consolecontrols.h"
#include "core/deckstate.h"
#include "core/startup.h"

#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>

class PreferencesStore;
class QCheckBox;
class QLabel;
class QSlider;
class QToolButton;
class ServerPlayerFactory;
class UserMessages;
class LevelLines;
class PictureButton;
class TimeBar;

// The console: Korvel's one permanent window. It comes up in a fixed order (window loading,
// a 50 ms start-up tick, StartUp), owns the deck state and the three players, and shuts down
// on a double click of the close picture, on a close from the window manager, at logout and on
// SIGTERM/SIGINT alike, saving what it keeps.
class frmMain : public QWidget {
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

signals:
  // Emitted when StartUp has run to its end.
  void startUpFinished();

protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void buildControls();
  void bindControls();
  void LoadWindow();
  void CentreOnScreen();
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
  OwnedPlayers players_;
  bool started_ = false;
  bool shutDown_ = false;

  QTimer tmrInit_;
  std::array<QTimer, kDeckCount> tmrVolFader_;

  std::array<QLabel*, kDeckCount> lblSong_{};
  std::array<QLabel*, kDeckCount> lblArtist_{};
  std::array<QLabel*, kDeckCount> lblGen_{};
  std::array<QSlider*, kDeckCount> sldVolume_{};
  std::array<QCheckBox*, kDeckCount> chkTimeMode_{};
  std::array<TimeBar*, kDeckCount> picTime_{};
  std::array<LevelLines*, kDeckCount> levelLines_{};
  std::array<std::array<PictureButton*, 3>, kDeckCount> transport_{};
  QWidget* tbPlayMode_ = nullptr;
  QToolButton* tbVolLock_ = nullptr;
  PictureButton* imgClose_ = nullptr;
};
