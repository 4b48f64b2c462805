/*
 * The modal tap-tempo dialog, built from widgets placed in twips around a TapTempo meter. Button
 * clicks and tap keys change the meter, and each handler then calls Show, which copies the meter's
 * texts, flags and safety value into the widgets. A timer set to kDisplayTickMs runs the meter's
 * display tick. Apply stores the meter's tempo through ApplyTempo, emits applied with "##0.00"
 * text and accepts the dialog. Close and Esc reject it. An event filter on the dialog and its
 * children sends tap keys to the meter whichever control has the focus.
 */
#include "properties/ui/frmbpm.h"

#include "library/songtable.h"
#include "properties/songfields.h"
#include "widgets/consolecolours.h"
#include "widgets/twips.h"

#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

using consolecolours::ConsoleFont;
using consolecolours::FromBgr;

namespace {

constexpr int kWidthTwips = 3720;
constexpr int kHeightTwips = 2670;
// The progress bar counts half units; it holds twice the safety value.
constexpr int kSafetyScale = 2;

// Every button gets the console font and the given twips geometry, and it cannot become the
// default button.
QPushButton* Button(QWidget* parent, const char* name, const QString& text, const QRect& twips) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setFont(ConsoleFont(9, false));
  // Enter taps; it never presses a button.
  button->setAutoDefault(false);
  PlaceInTwips(button, twips);
  return button;
}

QFrame* Rule(QWidget* parent, const QColor& colour, int topTwips) {
  auto* line = new QFrame(parent);
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, colour);
  line->setPalette(palette);
  // The twips rectangle gives the position and width. The height is forced to one pixel, so the
  // two rules, placed 15 twips apart, draw a grey line over a white one.
  const QRect place = TwipRect(QRect(120, topTwips, 3495, 15));
  line->setGeometry(place.x(), place.y(), place.width(), 1);
  return line;
}

}  // namespace

frmBPM::frmBPM(SongContext context, int songIndex, TempoOrigin origin, const TimeOfDay& clock,
               QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      context_(std::move(context)),
      songIndex_(songIndex),
      origin_(origin),
      meter_(clock, [&] {
        // A missing song seeds the meter with 0.
        const SongRecord* song = context_.songs.Find(songIndex);
        return song ? static_cast<double>(song->TempoInUse()) : 0.0;
      }()) {
  setObjectName("frmBPM");
  const SongRecord* song = context_.songs.Find(songIndex);
  setWindowTitle(QStringLiteral("Set BPM: ") + (song ? song->Title : QString()));
  setModal(true);
  setFixedSize(TwipsToPixels(kWidthTwips), TwipsToPixels(kHeightTwips));
  Build();
  tmrUpdateDisplay_.setInterval(TapTempo::kDisplayTickMs);
  connect(&tmrUpdateDisplay_, &QTimer::timeout, this, &frmBPM::Tick);
  tmrUpdateDisplay_.start();
  // The filter is installed only after Build, so every widget Build made is watched. A widget
  // created later would not see the tap keys.
  installEventFilter(this);
  for (QWidget* child : findChildren<QWidget*>()) {
    child->installEventFilter(this);
  }
  // The stored tempo shows at once rather than after the first tick.
  Tick();
}

frmBPM* frmBPM::Open(SongContext context, int songIndex, TempoOrigin origin, const TimeOfDay& clock,
                     QWidget* parent) {
  auto* meter = new frmBPM(std::move(context), songIndex, origin, clock, parent);
  // The dialog deletes itself when it closes. open() returns at once, so the returned pointer is
  // only usable until then.
  meter->setAttribute(Qt::WA_DeleteOnClose);
  meter->open();
  return meter;
}

void frmBPM::Build() {
  auto* picture1 = new QFrame(this);
  picture1->setObjectName("Picture1");
  picture1->setAutoFillBackground(true);
  QPalette grey = picture1->palette();
  grey.setColor(QPalette::Window, FromBgr(0x808080));
  picture1->setPalette(grey);
  PlaceInTwips(picture1, QRect(285, 30, 3105, 1140));

  lblBeat_ = new QLabel("000.00", picture1);
  lblBeat_->setObjectName("lblBeat");
  lblBeat_->setFont(ConsoleFont(27.75, true));
  lblBeat_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QPalette blue = lblBeat_->palette();
  blue.setColor(QPalette::WindowText, consolecolours::Lit);
  lblBeat_->setPalette(blue);
  PlaceInTwips(lblBeat_, QRect(135, 90, 2835, 720));
  lblAvgError_ = new QLabel("Average Error: 0%", picture1);
  lblAvgError_->setObjectName("lblAvgError");
  lblAvgError_->setFont(ConsoleFont(8.25, false));
  PlaceInTwips(lblAvgError_, QRect(150, 870, 2800, 225));

  pbSafe_ = new QProgressBar(this);
  pbSafe_->setObjectName("pbSafe");
  // The bar counts half units. For example, a full safety value of 60 gives a range of 0 to 120.
  pbSafe_->setRange(0, static_cast<int>(TapTempo::kSafetyFull) * kSafetyScale);
  pbSafe_->setTextVisible(false);
  PlaceInTwips(pbSafe_, QRect(270, 1155, 3120, 165));

  cmdUseAvg_ = Button(this, "cmdUseAvg", "Avg", QRect(285, 1440, 570, 285));
  cmdBeat_ = Button(this, "cmdBeat", "Beat!", QRect(1095, 1440, 1140, 285));
  txtBPM_ = new QLineEdit("000.00", this);
  txtBPM_->setObjectName("txtBPM");
  txtBPM_->setAlignment(Qt::AlignRight);
  PlaceInTwips(txtBPM_, QRect(2610, 1440, 780, 285));
  chkUseNumeric_ = new QCheckBox(this);
  chkUseNumeric_->setObjectName("chkUseNumeric");
  chkUseNumeric_->setToolTip("Type the tempo");
  PlaceInTwips(chkUseNumeric_, QRect(3450, 1500, 225, 195));
  auto* cmdReset = Button(this, "cmdReset", "Reset", QRect(285, 1755, 570, 285));
  chkMesureQBeat_ = new QCheckBox(QStringLiteral("Mesure \u00BD Beat"), this);
  chkMesureQBeat_->setObjectName("chkMesureQBeat");
  chkMesureQBeat_->setFont(ConsoleFont(9, false));
  PlaceInTwips(chkMesureQBeat_, QRect(1095, 1815, 1695, 210));
  auto* cmdDouble =
      Button(this, "cmdDouble", QStringLiteral("\u00D72"), QRect(2820, 1755, 285, 285));
  cmdDouble->setToolTip("Double the tempo");
  auto* cmdHalve = Button(this, "cmdHalve", QStringLiteral("\u00F72"), QRect(3105, 1755, 285, 285));
  cmdHalve->setToolTip("Halve the tempo");
  Rule(this, FromBgr(0x808080), 2085);
  Rule(this, Qt::white, 2100);
  auto* cmdApply = Button(this, "cmdApply", "&Apply", QRect(1650, 2205, 960, 360));
  auto* cmdClose = Button(this, "cmdClose", "&Close", QRect(2670, 2205, 960, 360));

  connect(cmdUseAvg_, &QPushButton::clicked, this, [this] {
    meter_.UseAverage();
    Show();
  });
  connect(cmdBeat_, &QPushButton::clicked, this, &frmBPM::Tap);
  connect(cmdReset, &QPushButton::clicked, this, &frmBPM::ResetMeter);
  connect(cmdDouble, &QPushButton::clicked, this, [this] { ScaleTempo(2); });
  connect(cmdHalve, &QPushButton::clicked, this, [this] { ScaleTempo(0.5); });
  // clicked fires only on user clicks, so only a click resets the measurement.
  connect(chkMesureQBeat_, &QCheckBox::clicked, this, [this](bool on) {
    meter_.SetHalfBeat(on);
    Show();
  });
  connect(chkUseNumeric_, &QCheckBox::toggled, this, &frmBPM::SetNumericEntry);
  // textEdited fires only for typing, not for the setText calls in Show, so the meter's typed text
  // follows the user alone.
  connect(txtBPM_, &QLineEdit::textEdited, this,
          [this](const QString& text) { meter_.SetTypedText(text); });
  connect(cmdApply, &QPushButton::clicked, this, &frmBPM::Apply);
  connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
  // The box starts unchecked, so toggled never fires for the initial state. This call disables the
  // box and enables "Beat!" directly.
  SetNumericEntry(false);
}

void frmBPM::Tap() {
  meter_.Tap();
  Show();
}

void frmBPM::Tick() {
  meter_.DisplayTick();
  Show();
}

void frmBPM::Show() {
  lblBeat_->setText(meter_.BeatText());
  lblAvgError_->setText(meter_.ErrorText());
  if (!meter_.NumericEntry()) {
    // During numeric entry the box is left alone, so ticks do not overwrite what is being typed.
    txtBPM_->setText(meter_.BoxText());
  }
  cmdUseAvg_->setEnabled(meter_.AverageEnabled());
  pbSafe_->setEnabled(meter_.SafetyEnabled());
  // The safety value is doubled to match the bar's half-unit range.
  pbSafe_->setValue(static_cast<int>(meter_.SafetyValue() * kSafetyScale));
}

void frmBPM::ScaleTempo(double factor) {
  meter_.ScaleTempo(factor);
  // The box is set here even with numeric entry on, because Show skips it in that mode.
  txtBPM_->setText(meter_.BoxText());
  Show();
}

void frmBPM::ResetMeter() {
  meter_.Reset();
  Show();
}

void frmBPM::SetNumericEntry(bool on) {
  meter_.SetNumericEntry(on);
  // Syncing the typed text to the box when switching makes TempoToApply start from what the box
  // shows.
  meter_.SetTypedText(txtBPM_->text());
  txtBPM_->setEnabled(on);
  cmdBeat_->setEnabled(!on);
  if (on) {
    txtBPM_->setFocus();
  }
}

void frmBPM::Apply() {
  // With numeric entry on, the typed number is used. The half-beat display does not affect the
  // tempo that is applied.
  const double bpm = meter_.TempoToApply();
  ApplyTempo(context_, songIndex_, bpm, origin_);
  // The signal carries "##0.00" text, the properties dialog's BPM format, not the meter's
  // "000.00".
  emit applied(BpmText(bpm));
  accept();
}

bool frmBPM::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) {
    return QDialog::eventFilter(watched, event);
  }
  const int key = static_cast<QKeyEvent*>(event)->key();
  const bool tapKey =
      key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Shift || key == Qt::Key_Space;
  if (!tapKey) {
    // Returning false lets other keys go on to the focused control.
    return false;  // Esc reaches the dialog, which closes as Close does
  }
  if (!meter_.NumericEntry()) {
    Tap();
  }
  // With numeric entry on, Enter does nothing; Space types into the box.
  return !(meter_.NumericEntry() && key == Qt::Key_Space);
}
