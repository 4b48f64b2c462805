#include "core/ui/frmmain.h"

#include "config/preferencesstore.h"
#include "core/ui/consolecolours.h"
#include "core/ui/levellines.h"
#include "core/ui/messageboxes.h"
#include "core/ui/picturebutton.h"
#include "core/ui/showbusy.h"
#include "core/ui/timebar.h"
#include "core/ui/twips.h"
#include "platform/userfolders.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QSlider>
#include <QToolButton>

namespace {

constexpr int kInitDelayMs = 50;

// Places per deck (deck A, deck B), left, top, width, height in twips.
struct TwipPlace {
  int left, top, width, height;
};
constexpr TwipPlace kSongPlace[] = {{930, 705, 3960, 285}, {5985, 705, 3885, 285}};
constexpr TwipPlace kArtistPlace[] = {{930, 945, 3960, 240}, {5985, 945, 3960, 240}};
constexpr TwipPlace kGenPlace[] = {{930, 1185, 3960, 240}, {5985, 1185, 3960, 240}};
constexpr TwipPlace kVolumePlace[] = {{1590, 4125, 1890, 285}, {7995, 4125, 1890, 285}};
constexpr TwipPlace kTimeModePlace[] = {{1005, 2115, 180, 210}, {6075, 2115, 180, 210}};
constexpr TwipPlace kTimeBarPlace[] = {{1155, 2130, 3855, 180}, {6225, 2130, 3855, 180}};
// Level line i lies at y = base - 60 * i, from x 5130 to 5505 (deck B: 10185 to 10560).
constexpr TwipPlace kLevelLinesPlace[] = {{5130, 2220 - 570, 375, 600}, {10185, 2235 - 570, 375, 600}};
constexpr TwipPlace kTransportPlace[2][3] = {
    {{735, 2820, 600, 600}, {1350, 2820, 600, 600}, {2010, 2820, 600, 600}},
    {{5730, 2820, 600, 600}, {6345, 2820, 600, 600}, {6990, 2820, 600, 600}},
};
constexpr TwipPlace kPlayModePlace{2700, 2880, 2940, 330};
constexpr TwipPlace kClosePlace{10020, 180, 300, 300};

void place(QWidget* widget, const TwipPlace& at) {
  PlaceInTwips(widget, at.left, at.top, at.width, at.height);
}

QLabel* deckLabel(QWidget* parent, const TwipPlace& at, qreal pointSize, bool bold) {
  auto* label = new QLabel(parent);
  // Titles and paths come from files: never let them be read as rich text.
  label->setTextFormat(Qt::PlainText);
  QFont font({"Tahoma", "DejaVu Sans", "sans-serif"}, -1, bold ? QFont::Bold : QFont::Normal);
  font.setPointSizeF(pointSize);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, consolecolours::Lit);
  label->setPalette(palette);
  place(label, at);
  return label;
}

QPixmap transportBitmap(int resourceNumber) {
  if (resourceNumber == ConsoleControls::kNoPicture) {
    return {};
  }
  return QPixmap(QStringLiteral(":/transport/%1.png").arg(resourceNumber));
}

}  // namespace

frmMain::frmMain(PreferencesStore& store, ServerPlayerFactory& players, const QString& commandLine,
                 UserMessages* messages, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint),
      store_(store),
      playerFactory_(players),
      commandLine_(commandLine),
      ownMessages_(messages ? nullptr : std::make_unique<MessageBoxes>(this)),
      messages_(messages ? messages : ownMessages_.get()) {
  setObjectName("frmMain");
  setWindowTitle("Korvel");
  setFixedSize(TwipsToPixels(kWidthTwips), TwipsToPixels(kHeightTwips));
  buildControls();
  bindControls();
  LoadWindow();
}

frmMain::~frmMain() {
  // A window torn down without the shutdown (a test, a failed start) still closes its players.
  ReleasePlayers(players_, decks_);
}

void frmMain::buildControls() {
  for (int deck = 0; deck < kDeckCount; ++deck) {
    lblSong_[deck] = deckLabel(this, kSongPlace[deck], 12, true);
    lblArtist_[deck] = deckLabel(this, kArtistPlace[deck], 9.75, false);
    lblGen_[deck] = deckLabel(this, kGenPlace[deck], 9.75, false);

    sldVolume_[deck] = new QSlider(Qt::Horizontal, this);
    sldVolume_[deck]->setRange(ConsoleControls::kVolumeMin, ConsoleControls::kVolumeMax);
    sldVolume_[deck]->setSingleStep(500);
    sldVolume_[deck]->setPageStep(1000);
    sldVolume_[deck]->setTickInterval(1000);
    sldVolume_[deck]->setTickPosition(QSlider::TicksBelow);
    sldVolume_[deck]->setValue(ConsoleControls::kVolumeStart);
    place(sldVolume_[deck], kVolumePlace[deck]);

    chkTimeMode_[deck] = new QCheckBox(this);
    chkTimeMode_[deck]->setTristate(true);
    place(chkTimeMode_[deck], kTimeModePlace[deck]);

    picTime_[deck] = new TimeBar(this);
    place(picTime_[deck], kTimeBarPlace[deck]);

    levelLines_[deck] = new LevelLines(this);
    place(levelLines_[deck], kLevelLinesPlace[deck]);

    for (int image = 0; image < 3; ++image) {
      transport_[deck][image] = new PictureButton(this);
      place(transport_[deck][image], kTransportPlace[deck][image]);
    }
  }
  transport_[kDeckA][ConsoleControls::ImgCue]->setToolTip("Cue");
  transport_[kDeckB][ConsoleControls::ImgCue]->setToolTip("Stop");
  for (int deck = 0; deck < kDeckCount; ++deck) {
    transport_[deck][ConsoleControls::ImgPlay]->setToolTip("Play/Pause");
    transport_[deck][ConsoleControls::ImgBack]->setToolTip("Back");
  }

  tbPlayMode_ = new QWidget(this);
  tbPlayMode_->setObjectName("tbPlayMode");
  auto* playModeLayout = new QHBoxLayout(tbPlayMode_);
  playModeLayout->setContentsMargins(0, 0, 0, 0);
  tbVolLock_ = new QToolButton(tbPlayMode_);
  tbVolLock_->setObjectName("tbVolLock");
  tbVolLock_->setText("Volume Lock");
  tbVolLock_->setCheckable(true);
  playModeLayout->addWidget(tbVolLock_);
  place(tbPlayMode_, kPlayModePlace);

  imgClose_ = new PictureButton(this);
  imgClose_->setObjectName("imgClose");
  imgClose_->setToolTip("Close");
  place(imgClose_, kClosePlace);

  tmrInit_.setSingleShot(true);
  tmrInit_.setInterval(kInitDelayMs);
  for (int deck = 0; deck < kDeckCount; ++deck) {
    tmrVolFader_[deck].setInterval(ConsoleControls::kFaderIntervalStartMs);
  }
}

void frmMain::bindControls() {
  connect(&controls_, &ConsoleControls::deckLinesChanged, this, [this](int deck) {
    lblSong_[deck]->setText(controls_.songLine(deck));
    lblArtist_[deck]->setText(controls_.artistLine(deck));
    lblGen_[deck]->setText(controls_.thirdLine(deck));
  });
  connect(&controls_, &ConsoleControls::volumePositionChanged, this,
          [this](int deck, int position) { sldVolume_[deck]->setValue(position); });
  connect(&controls_, &ConsoleControls::levelLinesChanged, this,
          [this](int deck, int lit) { levelLines_[deck]->setLitLines(lit); });
  connect(&controls_, &ConsoleControls::volumeLockChanged, tbVolLock_, &QToolButton::setChecked);
  connect(&controls_, &ConsoleControls::timeModeChanged, this, [this](int deck, int mode) {
    chkTimeMode_[deck]->setCheckState(static_cast<Qt::CheckState>(mode));
  });
  connect(&controls_, &ConsoleControls::faderIntervalChanged, this,
          [this](int deck, int ms) { tmrVolFader_[deck].setInterval(ms); });
  connect(&controls_, &ConsoleControls::transportPictureChanged, this,
          [this](int deck, int image, int number) {
            transport_[deck][image]->setPicture(transportBitmap(number));
          });

  for (int deck = 0; deck < kDeckCount; ++deck) {
    connect(sldVolume_[deck], &QSlider::valueChanged, this,
            [this, deck](int position) { controls_.setVolumePosition(deck, position); });
    connect(chkTimeMode_[deck], &QCheckBox::stateChanged, this,
            [this, deck](int state) { controls_.setTimeMode(deck, state); });
  }
  connect(tbVolLock_, &QToolButton::toggled, &controls_, &ConsoleControls::setVolumeLocked);
  connect(imgClose_, &PictureButton::doubleClicked, this, &frmMain::Shutdown);
  connect(&tmrInit_, &QTimer::timeout, this, [this] {
    tmrInit_.stop();
    StartUp();
  });

  // The time-mode boxes stand as laid out until the settings are restored.
  for (int deck = 0; deck < kDeckCount; ++deck) {
    chkTimeMode_[deck]->setCheckState(static_cast<Qt::CheckState>(controls_.timeMode(deck)));
  }
}

void frmMain::LoadWindow() {
  ConfigureSpectrum();
  for (int deck = 0; deck < kDeckCount; ++deck) {
    controls_.setSongLine(deck, QString());
    controls_.setArtistLine(deck, QString());
    controls_.setThirdLine(deck, QString());
    picTime_[deck]->setBackground(consolecolours::Unlit);
  }
  userfolders::EnsureSongDataFolder();
  tmrInit_.start();
}

void frmMain::StartUp() {
  ShowBusy(true);
  CentreOnScreen();
  controls_.setSongLine(kDeckA, "Initialazing...");
  const CreatePlayersOutcome created =
      CreatePlayers(playerFactory_, players_, decks_, controls_, *messages_);
  if (created == CreatePlayersOutcome::EndProgram) {
    // Nothing was restored or changed yet, so nothing is saved on the way out.
    ShowBusy(false);
    shutDown_ = true;
    QCoreApplication::exit(1);
    return;
  }
  RestoreSettings(store_, controls_, decks_, *messages_);
  BuildMixerStrips();
  LoadDefaultPlaylist();
  controls_.setSongLine(kDeckA, QString());
  controls_.setArtistLine(kDeckA, QString());
  if (!commandLine_.isEmpty()) {
    HandleCommandLine(commandLine_);
  }
  StartLevelMeter();
  ShowBusy(false);
  started_ = true;
  emit startUpFinished();
}

void frmMain::CentreOnScreen() {
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen) {
    return;
  }
  const QRect area = screen->geometry();
  move(area.left() + area.width() / 2 - width() / 2, area.top() + area.height() / 2 - height() / 2);
}

void frmMain::Shutdown() {
  if (shutDown_) {
    return;
  }
  shutDown_ = true;
  tmrInit_.stop();
  // Each step stands alone: a failing one is skipped and the next still runs.
  StopLevelMeter();
  if (started_) {
    // Before StartUp ran there is nothing restored that could be saved back.
    SaveSettingsAtShutdown(store_, controls_);
    SaveDefaultPlaylist();
    SaveMixerStrips();
  }
  CloseOtherWindows();
  for (QTimer& fader : tmrVolFader_) {
    fader.stop();
  }
  ReleasePlayers(players_, decks_);
  close();
  QCoreApplication::quit();
}

void frmMain::HandleCommandLine(const QString&) {}

void frmMain::closeEvent(QCloseEvent* event) {
  // The window manager's close, logout and termination signals end here too.
  Shutdown();
  event->accept();
}

void frmMain::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange &&
      !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))) {
    setWindowTitle("Korvel");
  }
}

void frmMain::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))) {
    setWindowTitle("Korvel");
  }
}

void frmMain::CloseOtherWindows() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window != this && window->isVisible()) {
      window->close();
    }
  }
}

// Later parts of the program fill these at their places in start-up and shutdown.
void frmMain::ConfigureSpectrum() {}
void frmMain::BuildMixerStrips() {}
void frmMain::LoadDefaultPlaylist() {}
void frmMain::SaveDefaultPlaylist() {}
void frmMain::SaveMixerStrips() {}
void frmMain::StartLevelMeter() {}
void frmMain::StopLevelMeter() {}
