/*
 * Builds the configuration dialog's widgets at fixed twip positions and wires them to the objects
 * that hold the choices: ConfigDialog, AudioPage, RecordingPage, LibraryPage, LevelingChoice and
 * BeatMatchChoice. A control's signal passes the user's action to its object, and Refresh or
 * RefreshAudio then copies that object's state back into the controls. The refreshing_ flag keeps
 * those programmatic updates from re-entering the logic. OK writes every page's settings, then
 * waits for the Audio page's applied signal before it closes the dialog or stays on the Audio tab.
 */
#include "config/ui/frmconfig.h"

#include "platform/userfolders.h"
#include "platform/usermessages.h"
#include "widgets/twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>

#include <utility>

// The crossfade picture: two hatched ellipses, the outgoing and the incoming song, overlapping
// more the longer the crossfade.
class CrossfadePictureView : public QWidget {
public:
  explicit CrossfadePictureView(QWidget* parent) : QWidget(parent) {
    setObjectName("Picture2");
    // With auto-fill on, the palette's Window colour paints the grey behind the ellipses.
    setAutoFillBackground(true);
    QPalette light = palette();
    light.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    setPalette(light);
  }
  // update() only schedules a repaint; paintEvent reads this copy later.
  void Show(const ConfigDialog::CrossfadePicture& picture) {
    picture_ = picture;
    update();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor grey(0x80, 0x80, 0x80);
    // A greyed picture draws both ellipses in the same grey; otherwise each has its own colour,
    // and the second is painted over the first.
    DrawEllipse(painter, picture_.shp1LeftTwips, picture_.greyed ? grey : QColor(0, 0, 0xFF));
    DrawEllipse(painter, picture_.shp2LeftTwips, picture_.greyed ? grey : QColor(0xC0, 0x80, 0x20));
  }

private:
  static void DrawEllipse(QPainter& painter, int leftTwips, const QColor& colour) {
    painter.setPen(QPen(colour, 2));
    painter.setBrush(QBrush(colour, Qt::DiagCrossPattern));
    // Only the left edge varies; top 165, width 3510 and height 1170 twips are fixed, so the
    // overlap depends only on the two left positions.
    painter.drawEllipse(TwipRect(QRect(leftTwips, 165, 3510, 1170)));
  }

  ConfigDialog::CrossfadePicture picture_;
};

namespace {

// The families are tried in order, and the first one installed is used.
QFont DialogFont(int pointSize, QFont::Weight weight = QFont::Normal) {
  QFont font(QStringList{"Tahoma", "DejaVu Sans", "sans-serif"}, pointSize, weight);
  return font;
}

// Names the widget, places it in twips and returns it, so creating, naming and placing fit in one
// expression; ownership stays with the parent it was created with.
template <typename W>
W* Placed(W* widget, const char* name, const QRect& twips) {
  widget->setObjectName(name);
  PlaceInTwips(widget, twips);
  return widget;
}

// Every scale label gets the object name Label9, so the name does not pick out a single label.
QLabel* ScaleLabel(QWidget* parent, const char* text, const QRect& twips) {
  auto* label = Placed(new QLabel(text, parent), "Label9", twips);
  label->setFont(DialogFont(8, QFont::Bold));
  return label;
}

// The page is created without a parent; the stacked widget takes it over in addWidget.
QWidget* Page(const char* name) {
  auto* page = new QWidget;
  page->setObjectName(name);
  page->setProperty("tag", "container");
  return page;
}

}  // namespace

frmConfig::frmConfig(PreferencesStore& store, UserMessages& messages,
                     std::shared_ptr<AudioOutputControl> audioOutput, Applied applied,
                     QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      store_(store),
      messages_(messages),
      applied_(std::move(applied)),
      audio_(std::move(audioOutput)) {
  setObjectName("frmConfig");
  setWindowTitle("Configuration");
  setModal(true);
  // The dialog deletes itself once closed, so callers must not use its pointer after closing.
  setAttribute(Qt::WA_DeleteOnClose);
  setFont(DialogFont(9));
  setFixedSize(TwipsToPixels(kWidthTwips), TwipsToPixels(kHeightTwips));

  tsPages_ = Placed(new QTabBar(this), "tsPages", QRect(75, 75, 4560, 360));
  // The tab order must match the addWidget order below, because currentChanged passes the tab
  // index straight to setCurrentIndex.
  for (const char* tab : {"Player", "Mixer", "Presets", "Audio", "Recording", "Library"}) {
    tsPages_->addTab(tab);
  }
  pages_ = Placed(new QStackedWidget(this), "pages", QRect(75, 435, 4560, 3450));
  pages_->addWidget(BuildPlayerPage());
  pages_->addWidget(BuildMixerPage());
  pages_->addWidget(BuildPresetsPage());
  pages_->addWidget(BuildAudioPage());
  pages_->addWidget(BuildRecordingPage());
  pages_->addWidget(BuildLibraryPage());
  connect(tsPages_, &QTabBar::currentChanged, pages_, &QStackedWidget::setCurrentIndex);

  cmdOK_ = Placed(new QPushButton("&OK/Apply", this), "cmdOK", QRect(2715, 3945, 990, 360));
  auto* cmdCancel =
      Placed(new QPushButton("&Cancel", this), "cmdCancel", QRect(3885, 3945, 750, 360));
  cmdOK_->setDefault(true);
  connect(cmdOK_, &QPushButton::clicked, this, &frmConfig::Accept);
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
  // AudioPage's signals drive both refreshing the Audio page and the decision to close after OK.
  connect(&audio_, &AudioPage::changed, this, &frmConfig::RefreshAudio);
  connect(&audio_, &AudioPage::applied, this, &frmConfig::AudioApplied);

  // Every page object must be opened before any control is set from it.
  logic_.Open(store_);
  audio_.Open(store_);
  recording_.Open(store_);
  // setCurrentIndex does not emit activated, and toggled handlers fired by setChecked only store
  // the same value back.
  cmbRecordFormat_->setCurrentIndex(recording_.FormatIndex());
  chkMediaKeys_->setChecked(recording_.MediaKeysChecked());
  library_.Open(store_, userfolders::MusicFolder());
  cmbKeyNotation_->setCurrentIndex(library_.NotationIndex());
  RefreshLibraryFolders();
  leveling_.Open(store_);
  beatMatch_.Open(store_);
  chkBeatMatched_->setChecked(beatMatch_.Checked());
  chkLevelSongs_->setChecked(leveling_.Checked());
  // When setValue changes the value, valueChanged passes the spin box's range-clamped number to
  // leveling_.TargetChosen.
  spnLevelTarget_->setValue(leveling_.TargetLufs());
  // The target can be edited only while levelling is on; the toggled handler keeps this in step
  // later.
  spnLevelTarget_->setEnabled(leveling_.Checked());
  tsPages_->setCurrentIndex(0);
  Refresh();
  RefreshAudio();
  // Centres the dialog on the primary screen; with no screen, the window manager places it.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->geometry().center() - rect().center());
  }
}

QWidget* frmConfig::BuildPlayerPage() {
  QWidget* page = Page("picPlayer");
  page->setFont(DialogFont(8));
  auto* frame = Placed(new QLabel(page), "Frame1", QRect(75, 75, 4185, 2715));
  frame->setFrameShape(QFrame::StyledPanel);
  auto* title =
      Placed(new QLabel("Crossfading Options", frame), "Frame1Title", QRect(150, 0, 2400, 240));
  // The filled background lets the title cover the frame's top border where they overlap.
  title->setAutoFillBackground(true);
  picture2_ = new CrossfadePictureView(frame);
  PlaceInTwips(picture2_, QRect(225, 300, 3045, 660));
  sldxFading_ = Placed(new QSlider(Qt::Horizontal, frame), "sldxFading", QRect(75, 975, 3330, 495));
  // The value is in seconds, and a page step of 1 makes a click in the groove move one second.
  sldxFading_->setRange(0, ConfigDialog::kXFadingMax);
  sldxFading_->setPageStep(1);
  sldxFading_->setTickPosition(QSlider::TicksBelow);
  ScaleLabel(frame, "OFF", QRect(135, 1440, 500, 240));
  ScaleLabel(frame, "5s", QRect(1620, 1440, 500, 240));
  ScaleLabel(frame, "10s", QRect(3030, 1440, 500, 240));
  lblXFadePos_ = Placed(new QLabel(frame), "lblXFadePos", QRect(255, 1710, 3600, 240));
  cmbXFadingPoint_ = Placed(new QComboBox(frame), "cmbXFadingPoint", QRect(225, 1950, 1470, 330));
  cmbXFadingPoint_->addItems({"Ending Point", "PunchOut"});
  chkAutofade_ = Placed(new QCheckBox("Auto FadeIn/FadeOut", frame), "chkAutofade",
                        QRect(225, 2385, 3000, 270));
  chkAutoPunchIn_ = Placed(new QCheckBox("Auto PunchIn On Load", page), "chkAutoPunchIn",
                           QRect(165, 2865, 3000, 240));
  chkStopOnPunchOut_ = Placed(new QCheckBox("Stop On PunchOut", page), "chkStopOnPunchOut",
                              QRect(165, 3120, 3000, 240));

  // refreshing_ ignores the valueChanged that Refresh causes with setValue; without it the logic
  // would get its own value back and Refresh would run inside Refresh.
  connect(sldxFading_, &QSlider::valueChanged, this, [this](int seconds) {
    if (!refreshing_) {
      logic_.XFadingMoved(seconds);
      Refresh();
    }
  });
  // activated fires only on a user's choice, never on setCurrentIndex, so no guard is needed.
  connect(cmbXFadingPoint_, &QComboBox::activated, this, [this](int index) {
    logic_.XFadingPointChosen(index);
    Refresh();
  });
  // clicked fires only for user clicks, not for setChecked; the logic may return a warning, which
  // Warn shows.
  connect(chkAutofade_, &QCheckBox::clicked, this,
          [this](bool checked) { Warn(logic_.AutoFadeClicked(checked)); });
  connect(chkStopOnPunchOut_, &QCheckBox::clicked, this,
          [this](bool checked) { Warn(logic_.StopOnPunchOutClicked(checked)); });
  connect(chkAutoPunchIn_, &QCheckBox::clicked, this,
          [this](bool checked) { logic_.AutoPunchInClicked(checked); });
  return page;
}

QWidget* frmConfig::BuildMixerPage() {
  QWidget* page = Page("picMixer");
  page->setFont(DialogFont(8));
  lblxFadeTiming_ = Placed(new QLabel(page), "lblxFadeTiming", QRect(165, 180, 3000, 240));
  sldfadeTiming_ =
      Placed(new QSlider(Qt::Horizontal, page), "sldfadeTiming", QRect(30, 405, 2250, 360));
  // The range is in milliseconds: single steps of 1 ms, page steps and ticks every 10 ms.
  sldfadeTiming_->setRange(ConfigDialog::kFadeTimingMinMs, ConfigDialog::kFadeTimingMaxMs);
  sldfadeTiming_->setSingleStep(1);
  sldfadeTiming_->setPageStep(10);
  sldfadeTiming_->setTickInterval(10);
  sldfadeTiming_->setTickPosition(QSlider::TicksBelow);
  ScaleLabel(page, "1ms", QRect(60, 780, 600, 240));
  ScaleLabel(page, "100ms", QRect(1815, 780, 900, 240));
  connect(sldfadeTiming_, &QSlider::valueChanged, this, [this](int intervalMs) {
    if (!refreshing_) {
      logic_.FadeTimingMoved(intervalMs);
      Refresh();
    }
  });
  // The levelling and beat-match controls share the Mixer page.
  BuildLeveling(page);
  return page;
}

void frmConfig::BuildLeveling(QWidget* page) {
  chkLevelSongs_ =
      Placed(new QCheckBox("Level songs to", page), "chkLevelSongs", QRect(165, 1260, 1750, 330));
  spnLevelTarget_ = Placed(new QSpinBox(page), "spnLevelTarget", QRect(1950, 1260, 1200, 330));
  spnLevelTarget_->setRange(LevelingChoice::kMinTargetLufs, LevelingChoice::kMaxTargetLufs);
  spnLevelTarget_->setSuffix(" LUFS");
  // Unlike clicked, toggled also fires on the constructor's setChecked, which only stores the same
  // value again.
  connect(chkLevelSongs_, &QCheckBox::toggled, this, [this](bool checked) {
    leveling_.Clicked(checked);
    spnLevelTarget_->setEnabled(checked);
  });
  chkBeatMatched_ = Placed(new QCheckBox("Beat-matched crossfades", page), "chkBeatMatched",
                           QRect(165, 1710, 3500, 330));
  chkBeatMatched_->setToolTip(
      "Automix starts a song of a suiting tempo synced, its first downbeat on a downbeat");
  connect(chkBeatMatched_, &QCheckBox::toggled, this,
          [this](bool checked) { beatMatch_.Clicked(checked); });
  connect(spnLevelTarget_, &QSpinBox::valueChanged, this,
          [this](int lufs) { leveling_.TargetChosen(lufs); });
}

QWidget* frmConfig::BuildPresetsPage() {
  QWidget* page = Page("picPresets");
  // The loop indexes these by preset, so each needs at least kPresetCount entries.
  const int labelTops[] = {90, 855, 1650, 2445};
  const int fieldTops[] = {345, 1110, 1905, 2700};
  const int buttonTops[] = {360, 1125, 1920, 2715};
  for (int preset = 0; preset < ConfigDialog::kPresetCount; ++preset) {
    // Preset n is labelled with key F(n+8), so preset 1 shows F9 and preset 4 shows F12.
    Placed(new QLabel(QStringLiteral("Preset %1 (F%2)").arg(preset + 1).arg(preset + 9), page),
           "Label1", QRect(90, labelTops[preset], 3000, 240));
    QLineEdit* field =
        Placed(new QLineEdit(page), "txtSample", QRect(90, fieldTops[preset], 3315, 315));
    field->setReadOnly(true);
    // The preset property lets eventFilter tell which field got Delete; being read-only, a field
    // changes only through SelectSample or Delete.
    field->setProperty("preset", preset);
    field->installEventFilter(this);
    txtSample_[preset] = field;
    auto* select = Placed(new QPushButton("Select", page), "cmdSelect",
                          QRect(3495, buttonTops[preset], 735, 315));
    // preset is captured by value, so each button selects its own row.
    connect(select, &QPushButton::clicked, this, [this, preset] { SelectSample(preset); });
  }
  return page;
}

QWidget* frmConfig::BuildAudioPage() {
  QWidget* page = Page("picAudio");
  page->setFont(DialogFont(8));
  Placed(new QLabel("Output device", page), "lblAudioDevice", QRect(165, 180, 3000, 240));
  cmbAudioDevice_ = Placed(new QComboBox(page), "cmbAudioDevice", QRect(165, 420, 4065, 330));
  Placed(new QLabel("Buffer size", page), "lblAudioBuffer", QRect(165, 900, 3000, 240));
  cmbAudioBuffer_ = Placed(new QComboBox(page), "cmbAudioBuffer", QRect(165, 1140, 1470, 330));
  Placed(new QLabel("Headphones", page), "lblAudioHeadphones", QRect(1800, 900, 2400, 240));
  cmbAudioHeadphones_ =
      Placed(new QComboBox(page), "cmbAudioHeadphones", QRect(1800, 1140, 2430, 330));
  // The headphone choices are fixed, while RefreshAudio refills the device and buffer lists.
  cmbAudioHeadphones_->addItems(AudioPage::HeadphoneChoices());
  lblAudioStatus_ = Placed(new QLabel(page), "lblAudioStatus", QRect(165, 1680, 4065, 1200));
  lblAudioStatus_->setWordWrap(true);
  lblAudioStatus_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  connect(cmbAudioDevice_, &QComboBox::activated, this,
          [this](int index) { audio_.DeviceChosen(index); });
  connect(cmbAudioBuffer_, &QComboBox::activated, this,
          [this](int index) { audio_.BufferChosen(index); });
  connect(cmbAudioHeadphones_, &QComboBox::activated, this,
          [this](int index) { audio_.HeadphonesChosen(index); });
  return page;
}

QWidget* frmConfig::BuildRecordingPage() {
  QWidget* page = Page("picRecording");
  Placed(new QLabel("Record the set (F8) as", page), "lblRecordFormat", QRect(165, 180, 3000, 240));
  cmbRecordFormat_ = Placed(new QComboBox(page), "cmbRecordFormat", QRect(165, 420, 2400, 330));
  // The item order must follow RecordingFormat, because FormatChosen casts the combo index
  // straight to it.
  cmbRecordFormat_->addItems(RecordingPage::FormatChoices());
  connect(cmbRecordFormat_, &QComboBox::activated, this,
          [this](int index) { recording_.FormatChosen(index); });
  chkMediaKeys_ = Placed(new QCheckBox("Media keys and desktop controls may control Korvel", page),
                         "chkMediaKeys", QRect(165, 1080, 4200, 330));
  connect(chkMediaKeys_, &QCheckBox::toggled, this,
          [this](bool checked) { recording_.MediaKeysClicked(checked); });
  return page;
}

QWidget* frmConfig::BuildLibraryPage() {
  QWidget* page = Page("picLibrary");
  Placed(new QLabel("Music folders: the search finds every song in them", page), "lblMusicFolders",
         QRect(165, 120, 4200, 240));
  lstMusicFolders_ = Placed(new QListWidget(page), "lstMusicFolders", QRect(165, 390, 3000, 1800));
  auto* cmdAddFolder =
      Placed(new QPushButton("&Add...", page), "cmdAddFolder", QRect(3285, 390, 1100, 360));
  auto* cmdRemoveFolder =
      Placed(new QPushButton("&Remove", page), "cmdRemoveFolder", QRect(3285, 840, 1100, 360));
  connect(cmdAddFolder, &QPushButton::clicked, this, [this] {
    // A cancelled folder dialog returns an empty string, which is passed on as it is.
    library_.FolderAdded(QFileDialog::getExistingDirectory(this, QStringLiteral("Music Folder")));
    RefreshLibraryFolders();
  });
  connect(cmdRemoveFolder, &QPushButton::clicked, this, [this] {
    // currentRow is -1 when no row is selected, and it is passed on as it is.
    library_.FolderRemoved(lstMusicFolders_->currentRow());
    RefreshLibraryFolders();
  });
  Placed(new QLabel("Write musical keys as", page), "lblKeyNotation", QRect(165, 2400, 3000, 240));
  cmbKeyNotation_ = Placed(new QComboBox(page), "cmbKeyNotation", QRect(165, 2640, 2400, 330));
  cmbKeyNotation_->addItems(LibraryPage::NotationChoices());
  connect(cmbKeyNotation_, &QComboBox::activated, this,
          [this](int index) { library_.NotationChosen(index); });
  return page;
}

void frmConfig::RefreshLibraryFolders() {
  // The list is rebuilt from library_ each time, so its rows keep library_'s folder indices, which
  // Remove uses.
  lstMusicFolders_->clear();
  lstMusicFolders_->addItems(library_.Folders());
}

void frmConfig::RefreshAudio() {
  // Clearing and refilling emits currentIndexChanged but not activated, so the audio_ handlers do
  // not run.
  cmbAudioDevice_->clear();
  cmbAudioDevice_->addItems(audio_.DeviceChoices());
  cmbAudioDevice_->setCurrentIndex(audio_.DeviceIndex());
  cmbAudioDevice_->setEnabled(audio_.Available());
  cmbAudioBuffer_->clear();
  cmbAudioBuffer_->addItems(audio_.BufferChoices());
  cmbAudioBuffer_->setCurrentIndex(audio_.BufferIndex());
  cmbAudioBuffer_->setEnabled(audio_.Available());
  cmbAudioHeadphones_->setCurrentIndex(audio_.HeadphoneIndex());
  cmbAudioHeadphones_->setEnabled(audio_.Available());
  lblAudioStatus_->setText(audio_.StatusText());
  // OK stays disabled while the device is reopening, matching the early return in Accept.
  cmdOK_->setEnabled(!audio_.Reopening());
}

void frmConfig::Refresh() {
  // Shields the slider handlers while values are pushed in; it must be reset at the end, or the
  // sliders would stop reaching the logic.
  refreshing_ = true;
  sldxFading_->setValue(logic_.XFadingSeconds());
  picture2_->Show(logic_.Picture());
  lblXFadePos_->setText(logic_.XFadePosText());
  cmbXFadingPoint_->setCurrentIndex(logic_.XFadingPointIndex());
  cmbXFadingPoint_->setEnabled(logic_.XFadingPointEnabled());
  chkAutofade_->setChecked(logic_.AutoFadeChecked());
  chkAutofade_->setEnabled(logic_.AutoFadeEnabled());
  chkAutoPunchIn_->setChecked(logic_.AutoPunchInChecked());
  chkStopOnPunchOut_->setChecked(logic_.StopOnPunchOutChecked());
  sldfadeTiming_->setValue(logic_.FadeTimingMs());
  lblxFadeTiming_->setText(logic_.FadeTimingText());
  for (int preset = 0; preset < ConfigDialog::kPresetCount; ++preset) {
    txtSample_[preset]->setText(logic_.Preset(preset));
  }
  refreshing_ = false;
}

void frmConfig::Warn(const std::optional<QString>& warning) {
  // With no warning, nothing is shown.
  if (warning) {
    messages_.Show(QStringLiteral("Warning"), *warning, UserMessages::Icon::Information);
  }
}

// The tab and page are appended together so that their indices stay aligned.
void frmConfig::AddPage(const QString& tab, QWidget* page) {
  tsPages_->addTab(tab);
  pages_->addWidget(page);
}

void frmConfig::SelectSample(int preset) {
  // The dialog starts at the preset's current file path.
  QFileDialog dialog(this, QStringLiteral("Select Media File"), txtSample_[preset]->text());
  dialog.setObjectName("cDlgSelectSample");
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(PresetFileFilter());
  // Only an accepted dialog with a selected file changes the preset.
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
    logic_.PresetChosen(preset, dialog.selectedFiles().constFirst());
    Refresh();
  }
}

void frmConfig::Accept() {
  if (audio_.Reopening()) {
    return;
  }
  // Each Apply returns its count of failed writes, and all five run whatever the others return;
  // the sum waits here until the audio outcome arrives.
  settingsWriteFailures_ = logic_.Apply(store_) + recording_.Apply(store_) +
                           leveling_.Apply(store_) + library_.Apply(store_) +
                           beatMatch_.Apply(store_);
  if (applied_) {
    // The decks take the new fade timing before the audio device's result is known.
    applied_(logic_.FadeTimingMs());
  }
  audio_.Apply(store_);  // AudioApplied follows, at once or once the chosen device plays
}

void frmConfig::AudioApplied(const AudioPage::Outcome& audio) {
  // std::exchange sets the count back to zero, so a later AudioApplied does not report the same
  // failures again; for example, 2 settings failures plus 1 audio failure shows 3.
  if (const int failed = std::exchange(settingsWriteFailures_, 0) + audio.writeFailures) {
    // The decks still take the new values; the user learns they will not come back next time.
    messages_.Show(QStringLiteral("Korvel"),
                   QStringLiteral("%1 of the configuration's settings could not be saved; they "
                                  "hold until Korvel closes.")
                       .arg(failed),
                   UserMessages::Icon::Warning);
  }
  if (!audio.deviceOpened) {
    // Everything else is applied; the page says why the device did not open, and the user
    // chooses another or closes the dialog.
    RefreshAudio();
    // Finds the Audio tab through the status label's page, which relies on tab and page indices
    // matching.
    tsPages_->setCurrentIndex(pages_->indexOf(lblAudioStatus_->parentWidget()));
    return;
  }
  // accept() closes the dialog, which then deletes itself.
  accept();
}

bool frmConfig::eventFilter(QObject* watched, QEvent* event) {
  // Acts on key release, not press; any watched object with a preset property counts.
  if (event->type() == QEvent::KeyRelease &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    const QVariant preset = watched->property("preset");
    if (preset.isValid()) {
      logic_.PresetDeleted(preset.toInt());
      Refresh();
    }
  }
  // The event is never consumed here and goes on to the default handling.
  return QDialog::eventFilter(watched, event);
}
