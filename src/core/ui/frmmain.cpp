#include "core/ui/frmmain.h"

#include "browser/ui/frmbrowser.h"
#include "chrome/lowerpanel.h"
#include "chrome/ui/consoleskin.h"
#include "chrome/ui/frmabout.h"
#include "chrome/ui/frmmenus.h"
#include "chrome/windowoutline.h"
#include "collection/ui/collectionsearchpanel.h"
#include "config/ui/frmconfig.h"
#include "core/controlsurface.h"
#include "core/deckdrop.h"
#include "core/session.h"
#include "core/sessioncollection.h"
#include "core/sessioncontrollers.h"
#include "core/ui/deckfaderview.h"
#include "core/ui/deckview.h"
#include "core/ui/detailband.h"
#include "core/ui/headphonebuttons.h"
#include "core/ui/headphoneknobs.h"
#include "core/ui/hotcuepads.h"
#include "core/ui/picturebutton.h"
#include "core/ui/playlistmenu.h"
#include "core/ui/recordbutton.h"
#include "core/virtualkeys.h"
#include "library/songtable.h"
#include "library/ui/playlistview.h"
#include "library/ui/songicons.h"
#include "midi/ui/controllerspage.h"
#include "mixer/ui/mixerpanelview.h"
#include "mixer/ui/spectrumanalyser.h"
#include "platform/serverplayer.h"
#include "platform/shiftstate.h"
#include "platform/timeofday.h"
#include "platform/ui/maskwindowshaper.h"
#include "platform/ui/mimefiletyperegistry.h"
#include "platform/ui/themeiconimages.h"
#include "properties/songcontext.h"
#include "properties/ui/frmbpm.h"
#include "properties/ui/frmproperties.h"
#include "widgets/consolecolours.h"
#include "widgets/showbusy.h"
#include "widgets/timerhold.h"
#include "widgets/twips.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QWindow>

#include <algorithm>

namespace {

// Places in twips: left, top, width, height.
const QRect kPlayModePlace(2700, 2880, 2940, 330);
const QRect kVolLockPlace(7650, 2880, 1710, 330);
const QRect kQuantizePlace(9300, 2460, 1300, 345);
const QRect kClosePlace(10020, 180, 300, 300);
const QRect kMinimizePlace(9630, 180, 300, 300);
const QRect kAboutPlace(1050, 60, 2445, 465);
const QRect kBrowserPlace(9420, 2850, 600, 420);
const QRect kMixerPlace(10065, 2850, 600, 420);
// Under deck B's panel, between its transport and the panel buttons.
const QRect kRecordPlace(7740, 2460, 1500, 345);
// The mixer strips fill the box between the decks' faders in the short lower panel, the
// headphone knobs at its right end; the spectrum strip lies between the decks.
const QRect kMixerPanelPlace(4470, 3780, 1980, 1800);
const QRect kHeadphoneKnobsPlace(6450, 3780, 660, 1800);
const QRect kSpectrumPlace(4425, 2430, 2775, 375);
// The key-catching control lies outside the outline, where nobody sees or clicks it.
const QRect kFocusPlace(0, 0, 15, 15);
// The playlist fills the tall lower panel, inside its rounded outline.
const QRect kPlayListPlace(900, 3700, 9720, 4860);
const QRect kAutoFocusPlace(11055, 2550, 315, 300);
// The banner fills its shape shpBanner; the saved-song picture sits at its left end.
const QRect kBannerPlace(3435, 0, 5625, 540);
const QRect kSavedItemPlace(150, 150, 240, 240);

// The key's position where the platform reports it as an xkb keycode (X11, Wayland), else 0.
quint32 XkbKeycode(const QKeyEvent& key) {
  const QString platform = QGuiApplication::platformName();
  const bool xkb =
      platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
  return xkb ? key.nativeScanCode() : 0;
}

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

// Every caption whole, in whatever font the system gives: a toolbar or button takes the width
// its captions need when its place is too narrow for them.
void WidenToCaptions(QWidget* widget) {
  widget->ensurePolished();
  const int needed =
      widget->layout() ? widget->layout()->sizeHint().width() : widget->sizeHint().width();
  widget->resize(std::max(widget->width(), needed), widget->height());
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
  BuildPlayMode();
  BuildBanner();
  BuildMixerPanel();
  BindControls();
  BindSession();
  BindKeys();
  BindAutomix();
  BindSongDialogs();
  LoadWindow();
  // After the playlist's place: the band takes the playlist's foot while it is shown.
  new DetailBand(session_.Decks(), session_.Controls(), *panel_, *outline_, *lvPlayList_,
                 kPlayListPlace, *menus_->MnuDetailWaveforms(), this);
}

// The browser, a child window, would otherwise be destroyed after the file types and images it
// uses.
frmMain::~frmMain() { delete browser_.data(); }

void frmMain::BuildControls() {
  for (int deck = 0; deck < kDeckCount; ++deck) {
    imgPlayer1_[deck] = new DeckView(session_.Decks()[deck], session_.Controls(), this);
    deckFaders_[deck] = new DeckFaderView(session_.Decks()[deck], this);
  }
  headphoneButtons_ = new HeadphoneButtons(session_.ConsoleLogic().Headphones(), this);

  // The play modes lie in the recess between the decks' transports; the volume lock, too wide
  // to join them there, stands right of deck B's transport. Both show with the lower panel.
  tbPlayMode_ = new QWidget(this);
  tbPlayMode_->setObjectName("tbPlayMode");
  auto* playModeLayout = new QHBoxLayout(tbPlayMode_);
  playModeLayout->setContentsMargins(0, 0, 0, 0);
  playModeLayout->addStretch();
  PlaceInTwips(tbPlayMode_, kPlayModePlace);
  tbVolLock_ = new QToolButton(this);
  tbVolLock_->setObjectName("tbVolLock");
  tbVolLock_->setText("Volume Lock");
  tbVolLock_->setCheckable(true);
  tbVolLock_->setFocusPolicy(Qt::NoFocus);
  PlaceInTwips(tbVolLock_, kVolLockPlace);
  tbQuantize_ = new QToolButton(this);
  tbQuantize_->setObjectName("tbQuantize");
  tbQuantize_->setText("Quantize");
  tbQuantize_->setToolTip("Cue and play from the cue land on the nearest beat");
  tbQuantize_->setCheckable(true);
  tbQuantize_->setFocusPolicy(Qt::NoFocus);
  PlaceInTwips(tbQuantize_, kQuantizePlace);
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
  imgRecord_ = new RecordButton(this);
  imgRecord_->setObjectName("imgRecord");
  imgRecord_->setToolTip("Record the set (F8)");
  PlaceInTwips(imgRecord_, kRecordPlace);
}

void frmMain::BuildPlaylist() {
  lvPlayList_ = new PlaylistView(session_.Library(), session_.Messages(), this);
  lvPlayList_->SetFocusTarget(imgFocus_);
  menus_ = new frmMenus(this);
  ConnectPlaylistMenu(*menus_, *lvPlayList_);
  connect(menus_, &frmMenus::playListAddClicked, this, &frmMain::OpenBrowser);
  if (SessionCollection* collection = session_.Collection()) {
    fraSearch_ = new CollectionSearchPanel(collection->Results(), this);
    connect(fraSearch_, &CollectionSearchPanel::addToPlaylistRequested, collection,
            &SessionCollection::AddToPlayList);
    connect(fraSearch_, &CollectionSearchPanel::closed, this, &frmMain::GiveKeysFocus);
    connect(panel_.get(), &LowerPanel::playlistVisibleChanged, fraSearch_, [this](bool visible) {
      if (!visible) {
        fraSearch_->CloseSearch();
      }
    });
  }
  connect(panel_.get(), &LowerPanel::playlistVisibleChanged, lvPlayList_, [this](bool visible) {
    lvPlayList_->setVisible(visible);
    if (visible) {
      lvPlayList_->raise();
    }
  });
}

void frmMain::BindControls() {
  Console& console = session_.ConsoleLogic();
  ConsoleControls& controls = session_.Controls();
  for (int deck = 0; deck < kDeckCount; ++deck) {
    DeckView* view = imgPlayer1_[deck];
    connect(view, &DeckView::transportPressed, &console, &Console::TransportPressed);
    connect(view, &DeckView::transportReleased, &console, &Console::TransportReleased);
    connect(view, &DeckView::transportClicked, &session_.Keys(), &KeyHandler::TransportClicked);
    connect(view, &DeckView::timeModeClicked, this, &frmMain::GiveKeysFocus);
    connect(view, &DeckView::mediaDropped, this,
            [this](int dropDeck, const QStringList& files, const QString& text,
                   Qt::KeyboardModifiers modifiers) {
              DropOnDeck(session_.Library(), files, text, dropDeck, ShiftState(modifiers));
            });

    DeckFaderView* faders = deckFaders_[deck];
    ControlSurface& surface = session_.Surface();
    // A refused control leaves the console as it stands; the widget shows the model again.
    const auto press = [&surface](int at, Control control) {
      [[maybe_unused]] const auto refused = surface.TryPress({at, control});
    };
    const auto move = [&surface](int at, Control control, double value) {
      [[maybe_unused]] const auto refused = surface.TrySet(at, control, value);
    };
    connect(faders, &DeckFaderView::controlPressed, &surface, press);
    connect(faders, &DeckFaderView::controlMoved, &surface, move);
    connect(view, &DeckView::controlMoved, &surface, move);
    const auto* pads = new HotCuePads(session_.Decks()[deck], session_.CuePads(), this);
    connect(pads, &HotCuePads::controlMoved, &surface, move);
    connect(faders, &DeckFaderView::focusArrived, this, &frmMain::GiveKeysFocus);
  }
  tbVolLock_->setChecked(controls.VolumeLocked());
  connect(&controls, &ConsoleControls::volumeLockChanged, tbVolLock_, &QToolButton::setChecked);
  connect(tbVolLock_, &QToolButton::toggled, &controls, &ConsoleControls::SetVolumeLocked);
  tbQuantize_->setChecked(controls.Quantized());
  connect(&controls, &ConsoleControls::quantizeChanged, tbQuantize_, &QToolButton::setChecked);
  connect(tbQuantize_, &QToolButton::toggled, &controls, &ConsoleControls::SetQuantized);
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
  connect(panel_.get(), &LowerPanel::openBrowserRequested, this, &frmMain::OpenBrowser);
  connect(imgMixer_, &PictureButton::clicked, panel_.get(), &LowerPanel::MixerClicked);
  // The play-mode toolbar lies on the lower panel and shows with it.
  for (QWidget* toolbar :
       {tbPlayMode_, static_cast<QWidget*>(tbVolLock_), static_cast<QWidget*>(tbQuantize_)}) {
    connect(panel_.get(), &LowerPanel::openChanged, toolbar, &QWidget::setVisible);
    toolbar->hide();
  }
  connect(outline_.get(), &WindowOutline::outlineChanged, this, qOverload<>(&QWidget::update));
  connect(menus_, &frmMenus::configDialogClicked, this, &frmMain::OpenConfiguration);
  BindRecordButton();
}

void frmMain::BindRecordButton() {
  SetRecording& recording = session_.Recording();
  connect(imgRecord_, &RecordButton::clicked, &recording, &SetRecording::Toggle);
  connect(&recording, &SetRecording::recordingChanged, imgRecord_, &RecordButton::SetRecording);
  connect(&recording, &SetRecording::timeTextChanged, imgRecord_, &RecordButton::SetTimeText);
}

void frmMain::ShowSaveNotice(int kind, const QString& text) {
  QPointer<QMessageBox>& notice = saveNotices_.at(static_cast<std::size_t>(kind));
  if (text.isEmpty()) {
    if (notice) {
      notice->close();
    }
    return;
  }
  if (!notice) {
    notice = new QMessageBox(QMessageBox::Warning, "Korvel", text, QMessageBox::Ok, this);
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->setWindowModality(Qt::NonModal);  // the decks go on while it is shown
  }
  notice->setText(text);
  notice->show();
}

// Raised again (a second start hands over to this one), the console comes to the front with the
// notices it shows: where no window manager keeps a notice above its console, it would otherwise
// be left behind it, unseen.
void frmMain::RaiseWithNotices() {
  raise();
  activateWindow();
  for (const QPointer<QMessageBox>& notice : saveNotices_) {
    if (notice && notice->isVisible()) {
      notice->raise();
    }
  }
}

void frmMain::BindSession() {
  connect(&session_.Notices(), &SaveNotices::noticeChanged, this, &frmMain::ShowSaveNotice);
  connect(&session_, &Session::analysisProgressChanged, this, [this](const QString& text) {
    lblAnalysis_->setText(text);
    lblAnalysis_->setVisible(!text.isEmpty());
  });
  connect(&session_, &Session::startUpBegan, this, [this] {
    ShowBusy(true, this);
    CentreOnScreen();
    startingUp_ = true;
  });
  connect(&session_, &Session::startUpFinished, this, [this] {
    startingUp_ = false;
    ShowBusy(false);
  });
  // Start-up runs without returning to the event loop: each of its texts on the deck lines is
  // painted the moment it is set, so it is seen while its step runs.
  connect(&session_.Controls(), &ConsoleControls::deckLinesChanged, this, [this](int deck) {
    if (startingUp_) {
      imgPlayer1_[deck]->repaint();
    }
  });
  connect(&session_, &Session::raiseRequested, this, &frmMain::RaiseWithNotices);
  connect(&session_, &Session::otherWindowsClosing, this, &frmMain::CloseOtherWindows);
  connect(&session_, &Session::otherWindowsClosing, this, &frmMain::DestroyBrowser);
  connect(&session_, &Session::browserRequested, this, &frmMain::OpenBrowser);
  connect(&session_, &Session::searchRequested, this, &frmMain::OpenSearch);
  connect(&session_, &Session::ended, this, &QWidget::close);
}

void frmMain::BuildPlayMode() {
  auto* layout = static_cast<QHBoxLayout*>(tbPlayMode_->layout());
  layout->setSpacing(1);
  auto* group = new QButtonGroup(tbPlayMode_);
  const char* names[] = {"tbSingle", "tbContinue", "tbShuffle"};
  const char* captions[] = {"Single", "Continue", "Shuffle"};
  for (int mode = 0; mode < 3; ++mode) {
    auto* button = new QToolButton(tbPlayMode_);
    button->setObjectName(names[mode]);
    button->setText(captions[mode]);
    button->setCheckable(true);
    button->setFocusPolicy(Qt::NoFocus);
    group->addButton(button, mode);
    layout->insertWidget(mode, button);
    tbModes_[static_cast<size_t>(mode)] = button;
  }
  WidenToCaptions(tbPlayMode_);
  WidenToCaptions(tbVolLock_);
  chkAutoFocus_ = new QPushButton("AF", this);
  chkAutoFocus_->setObjectName("chkAutoFocus");
  chkAutoFocus_->setCheckable(true);
  chkAutoFocus_->setFocusPolicy(Qt::NoFocus);
  PlaceInTwips(chkAutoFocus_, kAutoFocusPlace);
}

void frmMain::BuildBanner() {
  lblBanner_ = new QLabel(this);
  lblBanner_->setObjectName("lblBanner");
  lblBanner_->setTextFormat(Qt::PlainText);
  lblBanner_->setAlignment(Qt::AlignCenter);
  PlaceInTwips(lblBanner_, kBannerPlace);
  imgSavedItem_ = new QLabel(lblBanner_);
  imgSavedItem_->setObjectName("imgSavedItem");
  PlaceInTwips(imgSavedItem_, kSavedItemPlace);
  imgSavedItem_->setPixmap(
      SongIcons().Song(PlaylistModel::SavedSongPicture).pixmap(imgSavedItem_->size()));
  lblBanner_->hide();

  // On the console's strip beside "PLAYER A", small and unlit, only while the analysis works.
  lblAnalysis_ = new QLabel(this);
  lblAnalysis_->setObjectName("lblAnalysis");
  lblAnalysis_->setFont(consolecolours::ConsoleFont(7, false));
  QPalette unlit = lblAnalysis_->palette();
  unlit.setColor(QPalette::WindowText, consolecolours::Unlit);
  lblAnalysis_->setPalette(unlit);
  PlaceInTwips(lblAnalysis_, QRect(1530, 2550, 2760, 210));
  lblAnalysis_->hide();
}

void frmMain::BindKeys() {
  qApp->installEventFilter(this);
  connect(&session_, &Session::mixerRequested, panel_.get(), &LowerPanel::MixerClicked);
  connect(&session_, &Session::playlistPanelRequested, panel_.get(),
          [this] { panel_->ExplorerPressed(Qt::NoModifier); });
  connect(&session_, &Session::bannerRequested, this, &frmMain::ShowBanner);
  connect(outline_.get(), &WindowOutline::outlineChanged, lblBanner_,
          [this] { lblBanner_->setVisible(outline_->BannerShown()); });
}

void frmMain::BindAutomix() {
  Automix& automix = session_.AutomixLogic();
  const auto showMode = [this](PlayMode mode) {
    tbModes_[static_cast<size_t>(mode)]->setChecked(true);
  };
  showMode(automix.Mode());
  connect(&automix, &Automix::playModeChanged, this, showMode);
  for (size_t mode = 0; mode < tbModes_.size(); ++mode) {
    connect(tbModes_[mode], &QToolButton::toggled, &automix, [&automix, mode](bool pressed) {
      if (pressed) {
        automix.SetMode(static_cast<PlayMode>(mode));
      }
    });
  }
  chkAutoFocus_->setChecked(automix.AutoFocus());
  connect(&automix, &Automix::autoFocusChanged, chkAutoFocus_, &QPushButton::setChecked);
  connect(chkAutoFocus_, &QPushButton::toggled, &automix, &Automix::SetAutoFocus);
  connect(&automix, &Automix::focusRequested, this, &frmMain::GiveKeysFocus);
}

void frmMain::ShowBanner(const QString& title, bool savedItem) {
  if (panel_->ShowsPlaylist()) {
    return;
  }
  lblBanner_->setText(title);
  imgSavedItem_->setVisible(savedItem);
  outline_->ShowBannerShape();
  lblBanner_->raise();
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType() ||
      static_cast<QWidget*>(watched)->window() != this) {
    return QWidget::eventFilter(watched, event);
  }
  // Auto-repeat arrives as further presses; the key map repeats only what may repeat.
  const auto* key = static_cast<QKeyEvent*>(event);
  // The search field takes what is typed, the results their own moves; the console the rest.
  if (fraSearch_ && fraSearch_->TakesKey(watched, *key)) {
    return QWidget::eventFilter(watched, event);
  }
  if (const int keyCode = VirtualKeyCode(key->key(), XkbKeycode(*key))) {
    session_.Keys().Form_KeyDown(
        keyCode, ShiftState(key->modifiers()),
        key->isAutoRepeat() ? KeyHandler::KeyPress::Repeat : KeyHandler::KeyPress::First);
  }
  return true;
}

void frmMain::BindSongDialogs() {
  connect(lvPlayList_, &PlaylistView::propertiesRequested, this, &frmMain::OpenProperties);
  connect(&session_, &Session::propertiesRequested, this, &frmMain::OpenProperties);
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
  const int songIndex = session_.Decks()[deck].DeckSong;
  if (!session_.Songs().Find(songIndex)) {
    return;  // a deck without a song has no tempo to measure
  }
  frmBPM* meter = frmBPM::Open(SongDialogContext(), songIndex, TempoOrigin::Deck, kWallClock, this);
  HoldTimerWhileOpen(*meter, session_.ConsoleLogic().AutomixTimer());
}

void frmMain::LoadWindow() {
  lvPlayList_->hide();
  PlaceInTwips(lvPlayList_, kPlayListPlace);
  ConfigureSpectrum();
  outline_->ApplyShape();
}

void frmMain::CentreOnScreen() {
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen) {
    return;
  }
  const QRect area = screen->geometry();
  move(area.left() + area.width() / 2 - width() / 2, area.top() + area.height() / 2 - height() / 2);
}

void frmMain::GiveKeysFocus() { imgFocus_->setFocus(Qt::OtherFocusReason); }

void frmMain::OpenSearch() {
  if (!fraSearch_) {
    return;
  }
  if (!panel_->ShowsPlaylist()) {
    panel_->ExplorerPressed(Qt::NoModifier);
  }
  fraSearch_->setGeometry(lvPlayList_->geometry());
  fraSearch_->OpenSearch();
}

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

void frmMain::paintEvent(QPaintEvent* event) {
  if (!startUpBegun_) {
    // The window is on screen now: the start-up tick counts from here, so the start-up texts
    // and the busy pointer are seen on a slow machine too. Begun after this paint, not in it.
    startUpBegun_ = true;
    QMetaObject::invokeMethod(&session_, &Session::BeginStartUp, Qt::QueuedConnection);
  }
  QPainter painter(this);
  skin_->Paint(painter, event->region(), shaper_->Outline(), size(), devicePixelRatioF());
}

void frmMain::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // Wayland ignores move(): there the compositor moves the window. Where the platform has no
    // such move (X11 without a window manager's help), the window follows the mouse itself.
    if (windowHandle() && windowHandle()->startSystemMove()) {
      return;
    }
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

frmBrowser* frmMain::Browser() const { return browser_; }

void frmMain::OpenBrowser() {
  if (!browser_) {
    if (!fileTypes_) {
      fileTypes_ = std::make_unique<MimeFileTypeRegistry>();
      browserImages_ = std::make_unique<ThemeIconImages>(fileTypes_->SystemFolder());
    }
    browser_ = new frmBrowser(session_.Store(), session_.Library(), session_.Messages(),
                              *fileTypes_, *browserImages_, lvPlayList_, this);
  }
  browser_->show();
  browser_->raise();
  browser_->activateWindow();
}

void frmMain::DestroyBrowser() {
  // Later, never from inside the browser's own menu or message box, which would return into it.
  if (browser_) {
    browser_->deleteLater();
  }
}

void frmMain::OpenConfiguration() {
  auto* dialog = new frmConfig(
      session_.Store(), session_.Messages(), session_.AudioOutput(),
      [this](int fadeTimingMs) { session_.ConfigurationApplied(fadeTimingMs); }, this);
  if (SessionControllers* controllers = session_.Controllers()) {
    dialog->AddPage("Controllers", new ControllersPage(controllers->Controllers()));
  }
  // The sound device may come back with another headphone output.
  connect(dialog, &QDialog::finished, this,
          [this] { session_.ConsoleLogic().Headphones().Refresh(); });
  dialog->open();
}

void frmMain::BuildMixerPanel() {
  mixerPanel_ = new MixerPanelView(session_.Mixer(), this);
  PlaceInTwips(mixerPanel_, kMixerPanelPlace);
  mixerPanel_->hide();
  for (DeckFaderView* faders : deckFaders_) {
    faders->SetShown(false);
  }
  headphoneButtons_->SetShown(false);
  auto* knobs = new HeadphoneKnobs(session_.ConsoleLogic().Headphones(), this);
  PlaceInTwips(knobs, kHeadphoneKnobsPlace);
  knobs->hide();
  picFFT_ = new SpectrumStrip(this);
  PlaceInTwips(picFFT_, kSpectrumPlace);
  // The mixer side's controls show only with it: covered by the playlist or outside the closed
  // console's outline they would only be painted for nothing.
  const auto showMixer = [this, knobs] {
    const bool shown = panel_->ShowsMixer();
    mixerPanel_->setVisible(shown);
    knobs->setVisible(shown);
    for (DeckFaderView* faders : deckFaders_) {
      faders->SetShown(shown);
    }
    headphoneButtons_->SetShown(shown);
  };
  connect(panel_.get(), &LowerPanel::openChanged, mixerPanel_, showMixer);
  connect(panel_.get(), &LowerPanel::playlistVisibleChanged, mixerPanel_, showMixer);
  connect(panel_.get(), &LowerPanel::spectrumVisibleChanged, picFFT_, &QWidget::setVisible);
  connect(&session_, &Session::startUpFinished, mixerPanel_, &MixerPanelView::Refresh);
  connect(&session_.Meter(), &LevelMeter::dataReady, this,
          [this](double peakDb, const QVector<float>& samples, int sampleRateHz) {
            // Nobody sees the spectrum behind the playlist or in a minimized window: its
            // analysis would only cost the machine. Rest (no samples) costs nothing and is
            // always taken, so the strip never shows again lit by a sound long stopped.
            if ((picFFT_->isHidden() || isMinimized()) && !samples.isEmpty()) {
              return;
            }
            Analyser().Feed(samples, sampleRateHz, peakDb);
          });
  connect(picFFT_, &SpectrumStrip::doubleClicked, this, [this] {
    spectrumSettings_.SwitchDisplayMode();
    Analyser().Configure(spectrumSettings_);
  });
}

void frmMain::ConfigureSpectrum() {
  spectrumSettings_ = SpectrumSettings::AtStartUp(picFFT_);
  Analyser().Configure(spectrumSettings_);
  session_.Meter().SetCaptureRate(Analyser().Analysis().CaptureRateHz());
  session_.Meter().SetCaptureFrames(Analyser().Analysis().Settings().fftSize);
}

SpectrumAnalyser& frmMain::Analyser() {
  if (!analyser_) {
    analyser_ = std::make_unique<SpectrumAnalyser>();
  }
  return *analyser_;
}
