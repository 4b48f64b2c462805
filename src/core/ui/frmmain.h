#pragma once

#include "core/savenotices.h"
#include "deck/decks.h"
#include "mixer/spectrumsettings.h"

#include <QMessageBox>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>

class ConsoleSkin;
class DeckFaderView;
class DeckView;
class HeadphoneButtons;
class LowerPanel;
class MaskWindowShaper;
class MimeFileTypeRegistry;
class MixerPanelView;
class SpectrumAnalyser;
class SpectrumStrip;
class PictureButton;
class RecordButton;
class PlaylistView;
class CollectionSearchPanel;
class QLabel;
class QPushButton;
class QToolButton;
class Session;
class ThemeIconImages;
class WindowOutline;
class frmBrowser;
class frmMenus;
struct SongContext;

// The console: Korvel's one permanent window, a view of the session. It shows the decks, the
// lower panel and the frame's pictures, forwards their input to the session, and asks the
// session to shut down on a double click of the close picture or a close from the window
// manager; it closes itself when the session has ended. It is frameless and shaped: its outline
// is the union of its tagged shapes, and it is moved by dragging its background.
class frmMain : public QWidget {
  Q_OBJECT
public:
  static constexpr int kWidthTwips = 11625;
  static constexpr int kHeightTwips = 8700;

  // Showing the window begins the session's start-up.
  explicit frmMain(Session& session, QWidget* parent = nullptr);
  ~frmMain() override;

  PlaylistView& PlayList() { return *lvPlayList_; }
  LowerPanel& Panel() { return *panel_; }
  WindowOutline& Outline() { return *outline_; }
  MixerPanelView& MixerPanel() { return *mixerPanel_; }
  SpectrumStrip& Spectrum() { return *picFFT_; }
  const SpectrumSettings& SpectrumRecord() const { return spectrumSettings_; }

  // Shows the media browser without waiting, making it first when it does not exist.
  void OpenBrowser();
  // The browser while it exists.
  frmBrowser* Browser() const;

signals:
  // The about box was opened (it deletes itself when closed).
  void aboutBoxOpened(QWidget* about);

protected:
  // Every key pressed in this window, whichever control has the focus, goes to the keyboard map.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void BuildControls();
  void BuildChrome();
  void BuildPlaylist();
  void BindControls();
  // The record button starts and stops the recording and shows its lamp and time.
  void BindRecordButton();
  void BindSession();
  // "&Properties", Alt+Enter and the decks' tempo pictures open the song dialogs.
  void BindSongDialogs();
  SongContext SongDialogContext();
  void OpenProperties(const QString& rowKey);
  void OpenTempoMeter(int deck);
  void LoadWindow();
  void CentreOnScreen();
  void GiveKeysFocus();
  // Ctrl+F: the collection's search in the playlist's place, the playlist panel opened for it.
  void OpenSearch();
  void CloseOtherWindows();
  // Shutdown destroys the browser, hidden or shown, so it writes LastDir.
  void DestroyBrowser();
  void BuildPlayMode();
  void BuildBanner();
  void BindKeys();
  void BindAutomix();
  // The title banner for the keys, unless the playlist panel shows the list itself.
  void ShowBanner(const QString& title, bool savedItem);
  // Shows, changes or takes away the notice of a kind of failed save (SaveNotices).
  void ShowSaveNotice(int kind, const QString& text);
  void RaiseWithNotices();
  // mnuConfig's "Configuration": the modal configuration dialog.
  void OpenConfiguration();
  // The mixer strips and the spectrum strip, shown as the lower panel says.
  void BuildMixerPanel();
  // The spectrum record at its start-up values, handed to the analyser; the level meter
  // captures what the record asks for.
  void ConfigureSpectrum();
  SpectrumAnalyser& Analyser();

  Session& session_;
  std::unique_ptr<MaskWindowShaper> shaper_;
  std::unique_ptr<WindowOutline> outline_;
  std::unique_ptr<LowerPanel> panel_;
  std::unique_ptr<ConsoleSkin> skin_;
  std::array<DeckView*, kDeckCount> imgPlayer1_{};
  std::array<DeckFaderView*, kDeckCount> deckFaders_{};
  QWidget* tbPlayMode_ = nullptr;
  QToolButton* tbVolLock_ = nullptr;
  QToolButton* tbQuantize_ = nullptr;
  HeadphoneButtons* headphoneButtons_ = nullptr;
  std::array<QToolButton*, 3> tbModes_{};  // tbSingle, tbContinue, tbShuffle
  QPushButton* chkAutoFocus_ = nullptr;
  QLabel* lblBanner_ = nullptr;
  QLabel* lblAnalysis_ = nullptr;  // the background analysis's progress
  QLabel* imgSavedItem_ = nullptr;
  QWidget* imgFocus_ = nullptr;
  PlaylistView* lvPlayList_ = nullptr;
  CollectionSearchPanel* fraSearch_ = nullptr;  // none without a collection
  frmMenus* menus_ = nullptr;
  PictureButton* imgClose_ = nullptr;
  PictureButton* imgMinimize_ = nullptr;
  PictureButton* imgAbout_ = nullptr;
  PictureButton* imgBrowser_ = nullptr;
  PictureButton* imgMixer_ = nullptr;
  RecordButton* imgRecord_ = nullptr;
  QPointer<frmBrowser> browser_;
  // The browser's file types and image list, made when it is first opened (the registry picks
  // the icon theme then); they outlive every browser, which is destroyed before them.
  std::unique_ptr<MimeFileTypeRegistry> fileTypes_;
  std::unique_ptr<ThemeIconImages> browserImages_;
  std::array<QPointer<QMessageBox>, SaveNotices::kKinds> saveNotices_;
  MixerPanelView* mixerPanel_ = nullptr;
  SpectrumStrip* picFFT_ = nullptr;
  SpectrumSettings spectrumSettings_;
  std::unique_ptr<SpectrumAnalyser> analyser_;  // made on first use

  // The session's start-up is begun at the first paint, and runs between its startUpBegan and
  // startUpFinished.
  bool startUpBegun_ = false;
  bool startingUp_ = false;
  // Moving the frameless window: dragging with the left button on the background.
  bool dragging_ = false;
  QPoint dragStart_;
};
