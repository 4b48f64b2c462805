#include "core/ui/frmmain.h"

#include "chrome/lowerpanel.h"
#include "chrome/ui/consoleskin.h"
#include "chrome/ui/frmabout.h"
#include "chrome/ui/frmmenus.h"
#include "chrome/windowoutline.h"
#include "core/session.h"
#include "core/deckdrop.h"
#include "core/shiftstate.h"
#include "core/ui/consolecolours.h"
#include "core/ui/deckfaderview.h"
#include "core/ui/deckview.h"
#include "core/ui/picturebutton.h"
#include "core/ui/showbusy.h"
#include "core/ui/timerhold.h"
#include "core/ui/twips.h"
#include "library/songtable.h"
#include "library/ui/playlistmenu.h"
#include "library/ui/playlistview.h"
#include "platform/serverplayer.h"
#include "platform/timeofday.h"
#include "platform/ui/maskwindowshaper.h"
#include "properties/songcontext.h"
#include "properties/ui/frmbpm.h"
#include "properties/ui/frmproperties.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QToolButton>

namespace {

// Places in twips: left, top, width, height.
const QRect kPlayModePlace(2700, 2880, 2940, 330);
const QRect kClosePlace(10020, 180, 300, 300);
const QRect kMinimizePlace(9630, 180, 300, 300);
const QRect kAboutPlace(1050, 60, 2445, 465);
const QRect kBrowserPlace(9420, 2850, 600, 420);
const QRect kMixerPlace(10065, 2850, 600, 420);
// The key-catching control lies outside the outline, where nobody sees or clicks it.
const QRect kFocusPlace(0, 0, 15, 15);
// The playlist fills the tall lower panel, inside its rounded outline.
const QRect kPlayListPlace(900, 3700, 9720, 4860);

QString SkinPicture(const char* name) { return QStringLiteral(":/skin/%1.svg").arg(name); }

PictureButton* ChromeButton(QWidget* parent, const char* name, const char* picture,
                            const QString& toolTip, const QRect& at) {
  auto* button = new PictureButton(parent);
  button->setObjectName(name);
  button->SetPicture(SkinPicture(picture));
  button->SetPressedPicture(SkinPicture((QByteArray(picture) + "-down").constData()));
  button->setToolTip(toolTip);
  PlaceInTwips(button, at);
  return button;
}

}  // namespace

// The skin is compiled into this static library; make sure the program links it in.
static void LoadSkinResources() { Q_INIT_RESOURCE(skin); }

frmMain::frmMain(Session& session, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint),
      session_(session),
      shaper_(std::make_unique<MaskWindowShaper>(this)),
      outline_(std::make_unique<WindowOutline>(*shaper_)),
      panel_(std::make_unique<LowerPanel>(*outline_)),
      skin_(std::make_unique<ConsoleSkin>(":/skin/console.svg")) {
  setObjectName("frmMain");
  setWindowTitle("Korvel");
  LoadSkinResources();
  QFile style(":/skin/console.qss");
  if (style.open(QIODevice::ReadOnly)) {
    setStyleSheet(QString::fromUtf8(style.readAll()));
  }
  // The skin follows the smooth outline; the mask decides where the window is and takes clicks.
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(TwipsToPixels(kWidthTwips), TwipsToPixels(kHeightTwips));
  BuildControls();
  BuildChrome();
  BuildPlaylist();
  BindControls();
  BindSession();
  BindSongDialogs();
  LoadWindow();
}

frmMain::~frmMain() { session_.SetPlaylistSelection(nullptr); }

void frmMain::BuildControls() {
  for (int deck = 0; deck < kDeckCount; ++deck) {
    imgPlayer1_[deck] = new DeckView(deck, session_.Controls(), this);
    deckFaders_[deck] = new DeckFaderView(deck, session_.Controls(), this);
  }

  tbPlayMode_ = new QWidget(this);
  tbPlayMode_->setObjectName("tbPlayMode");
  auto* playModeLayout = new QHBoxLayout(tbPlayMode_);
  playModeLayout->setContentsMargins(0, 0, 0, 0);
  tbVolLock_ = new QToolButton(tbPlayMode_);
  tbVolLock_->setObjectName("tbVolLock");
  tbVolLock_->setText("Volume Lock");
  tbVolLock_->setCheckable(true);
  tbVolLock_->setFocusPolicy(Qt::NoFocus);
  playModeLayout->addWidget(tbVolLock_);
  playModeLayout->addStretch();
  PlaceInTwips(tbPlayMode_, kPlayModePlace);

}

void frmMain::BuildChrome() {
  imgFocus_ = new QWidget(this);
  imgFocus_->setObjectName("imgFocus");
  imgFocus_->setFocusPolicy(Qt::StrongFocus);
  PlaceInTwips(imgFocus_, kFocusPlace);

  imgAbout_ = ChromeButton(this, "imgAbout", "about", "About...", kAboutPlace);
  imgMinimize_ = ChromeButton(this, "imgMinimize", "minimize", "Minimize", kMinimizePlace);
  imgClose_ = ChromeButton(this, "imgClose", "close", "Close", kClosePlace);
  imgBrowser_ = ChromeButton(this, "imgBrowser", "explorer", "Explorer", kBrowserPlace);
  imgMixer_ = ChromeButton(this, "imgMixer", "mixer", "Mixer", kMixerPlace);
}

void frmMain::BuildPlaylist() {
  lvPlayList_ = new PlaylistView(session_.Library(), session_.Messages(), this);
  lvPlayList_->SetFocusTarget(imgFocus_);
  session_.SetPlaylistSelection(this);
  menus_ = new frmMenus(this);
  ConnectPlaylistMenu(*menus_, *lvPlayList_);
  connect(panel_.get(), &LowerPanel::playlistVisibleChanged, lvPlayList_, [this](bool visible) {
    lvPlayList_->setVisible(visible);
    if (visible) lvPlayList_->raise();
  });
}

void frmMain::BindControls() {
  Console& console = session_.ConsoleLogic();
  ConsoleControls& controls = session_.Controls();
  for (int deck = 0; deck < kDeckCount; ++deck) {
    DeckView* view = imgPlayer1_[deck];
    connect(view, &DeckView::transportPressed, &console, &Console::TransportPressed);
    connect(view, &DeckView::transportReleased, &console, &Console::TransportReleased);
    connect(view, &DeckView::transportClicked, &console, &Console::TransportClicked);
    connect(view, &DeckView::timeModeClicked, this, &frmMain::GiveKeysFocus);
    connect(view, &DeckView::mediaDropped, this,
            [this](int dropDeck, const QStringList& files, const QString& text,
                   Qt::KeyboardModifiers modifiers) {
              DropOnDeck(session_.Library(), files, text, dropDeck, ShiftState(modifiers));
            });

    DeckFaderView* faders = deckFaders_[deck];
    DeckFaders* logic = &console.Faders();
    connect(faders, &DeckFaderView::volumeScrolled, logic, &DeckFaders::VolumeScrolled);
    connect(faders, &DeckFaderView::pitchScrolled, logic, &DeckFaders::PitchScrolled);
    connect(faders, &DeckFaderView::faderClicked, logic, &DeckFaders::FaderClicked);
    connect(faders, &DeckFaderView::matchTempoClicked, logic, &DeckFaders::MatchTempo);
    connect(faders, &DeckFaderView::focusArrived, this, &frmMain::GiveKeysFocus);
  }
  tbVolLock_->setChecked(controls.VolumeLocked());
  connect(&controls, &ConsoleControls::volumeLockChanged, tbVolLock_, &QToolButton::setChecked);
  connect(tbVolLock_, &QToolButton::toggled, &controls, &ConsoleControls::SetVolumeLocked);
  connect(&controls, &ConsoleControls::captionChanged, this, &QWidget::setWindowTitle);

  connect(imgClose_, &PictureButton::doubleClicked, &session_, &Session::Shutdown);
  connect(imgMinimize_, &PictureButton::clicked, this, &QWidget::showMinimized);
  connect(imgAbout_, &PictureButton::clicked, this, [this] {
    emit aboutBoxOpened(frmAbout::OpenHolding(this, session_.ConsoleLogic().AutomixTimer()));
  });
  connect(imgBrowser_, &PictureButton::pressed, this,
          [this](Qt::MouseButton, Qt::KeyboardModifiers modifiers) {
            panel_->ExplorerPressed(modifiers);
          });
  connect(imgMixer_, &PictureButton::clicked, panel_.get(), &LowerPanel::MixerClicked);
  // The play-mode toolbar lies on the lower panel and shows with it.
  connect(panel_.get(), &LowerPanel::openChanged, tbPlayMode_, &QWidget::setVisible);
  tbPlayMode_->hide();
  connect(outline_.get(), &WindowOutline::outlineChanged, this, qOverload<>(&QWidget::update));
}

void frmMain::BindSession() {
  connect(&session_, &Session::startUpBegan, this, [this] {
    ShowBusy(true);
    CentreOnScreen();
  });
  connect(&session_, &Session::startUpFinished, this, [] { ShowBusy(false); });
  connect(&session_, &Session::raiseRequested, this, [this] {
    raise();
    activateWindow();
  });
  connect(&session_, &Session::otherWindowsClosing, this, &frmMain::CloseOtherWindows);
  connect(&session_, &Session::ended, this, &QWidget::close);
}

void frmMain::BindSongDialogs() {
  connect(lvPlayList_, &PlaylistView::propertiesRequested, this, &frmMain::OpenProperties);
  connect(&session_, &Session::propertiesRequested, this,
          [this] { OpenProperties(lvPlayList_->SelectedKey()); });
  for (const QKeyCombination keys : {Qt::ALT | Qt::Key_Return, Qt::ALT | Qt::Key_Enter}) {
    connect(new QShortcut(keys, this), &QShortcut::activated, &session_,
            &Session::propertiesRequested);
  }
  for (DeckFaderView* faders : deckFaders_) {
    connect(faders, &DeckFaderView::tempoClicked, this, &frmMain::OpenTempoMeter);
  }
}

SongContext frmMain::SongDialogContext() {
  return {session_.Songs(), session_.Library(), lvPlayList_,
          [this](int songIndex) { session_.RefreshSongOnDecks(songIndex); }};
}

// The time of day the tempo meter measures taps with.
static const SystemTimeOfDay kWallClock;

void frmMain::OpenProperties(const QString& rowKey) {
  const int songIndex = SongIndexFromKey(rowKey);
  if (!session_.Songs().Find(songIndex)) {
    return;
  }
  frmProperties::Open(SongDialogContext(), songIndex, session_.CreatePreviewPlayer().player,
                      kWallClock, session_.Messages(), this);
}

void frmMain::OpenTempoMeter(int deck) {
  const int songIndex = session_.Decks().DeckSong[deck];
  if (!session_.Songs().Find(songIndex)) {
    return;  // a deck without a song has no tempo to measure
  }
  frmBPM* meter = frmBPM::Open(SongDialogContext(), songIndex, TempoOrigin::Deck, kWallClock, this);
  HoldTimerWhileOpen(*meter, session_.ConsoleLogic().AutomixTimer());
}

void frmMain::LoadWindow() {
  lvPlayList_->hide();
  PlaceInTwips(lvPlayList_, kPlayListPlace);
  outline_->ApplyShape();
  session_.BeginStartUp();
}

void frmMain::CentreOnScreen() {
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen) {
    return;
  }
  const QRect area = screen->geometry();
  move(area.left() + area.width() / 2 - width() / 2, area.top() + area.height() / 2 - height() / 2);
}

QString frmMain::SelectedRowKey() const { return lvPlayList_->SelectedKey(); }

void frmMain::SelectRowKey(const QString& key) { lvPlayList_->SelectKey(key); }

void frmMain::GiveKeysFocus() { imgFocus_->setFocus(Qt::OtherFocusReason); }

void frmMain::closeEvent(QCloseEvent* event) {
  // The window manager's close ends the session as the close picture does.
  session_.Shutdown();
  event->accept();
}

void frmMain::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) {
    session_.Controls().SetWindowMinimized(windowState() & Qt::WindowMinimized);
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))) {
      session_.Controls().SetCaption("Korvel");
      setWindowTitle("Korvel");
    }
  }
}

void frmMain::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))) {
    session_.Controls().SetCaption("Korvel");
    setWindowTitle("Korvel");
  }
}

void frmMain::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  skin_->Paint(painter, shaper_->Outline(), size(), devicePixelRatioF());
}

void frmMain::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    dragging_ = true;
    dragStart_ = event->position().toPoint();
  } else {
    menus_->MnuConfig()->popup(event->globalPosition().toPoint());
  }
}

void frmMain::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_) {
    move(pos() + event->position().toPoint() - dragStart_);
  }
}

void frmMain::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

void frmMain::CloseOtherWindows() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window != this && window->isVisible()) {
      window->close();
    }
  }
}
