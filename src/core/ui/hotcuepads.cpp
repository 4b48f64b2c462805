/*
 * Builds one deck's grid of checkable pad buttons and a wider loop button in the window, placed in
 * twips, and turns their clicks into controlMoved signals carrying deck number, control and value.
 * The buttons keep no state of their own: after each click, and on padsChanged for this deck or
 * the deck's loopChanged, ShowPads and ShowLoop reread cue seconds, descriptions and loop state.
 * The only local state is the loop size in beats, changed by the wheel through the event filter.
 */
#include "core/ui/hotcuepads.h"

#include "core/deckloops.h"
#include "core/hotcues.h"
#include "deck/deck.h"
#include "widgets/twips.h"

#include <QApplication>
#include <QEvent>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// The pads stand in two columns of four in the deck's wing of the console, the loop button
// under them (deck B's below the AF box), in the window's twips.
constexpr int kPadTwips = 270;
// The step is the pad size plus a 15-twip gap.
constexpr int kPadStepTwips = 285;
constexpr int kPadsTopTwips = 1350;
const int kPadsLeftTwips[kDeckCount] = {165, 10710};
const int kLoopTopTwips[kDeckCount] = {2490, 2880};

// A beat or more prints as a number (4 gives "4"); less prints as a fraction, so 0.125 gives
// "1/8".
QString BeatsText(double beats) {
  return beats >= 1 ? QString::number(beats) : QStringLiteral("1/%1").arg(std::lround(1 / beats));
}

// Rounds to hundredths, then splits: 83.456 s is 8346 hundredths, shown as 1:23.46.
QString TimeText(double seconds) {
  const int hundredths = static_cast<int>(std::lround(seconds * 100));
  return QStringLiteral("%1:%2.%3")
      .arg(hundredths / 6000)
      .arg(hundredths / 100 % 60, 2, 10, QLatin1Char('0'))
      .arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}

QToolButton* Button(QWidget* window, const QString& name, const QRect& twips) {
  auto* button = new QToolButton(window);
  button->setObjectName(name);
  button->setFocusPolicy(Qt::NoFocus);
  button->setCheckable(true);
  button->setAutoRaise(false);
  QFont font = button->font();
  font.setPointSizeF(6.5);
  button->setFont(font);
  // Dark on the console's dark wing, lit amber while set or looping.
  button->setStyleSheet(
      QStringLiteral("QToolButton { background: #2b3038; color: #c9d1da; border: 1px solid #0d0f12;"
                     " border-radius: 3px; padding: 0; }"
                     "QToolButton:checked { background: #e0962a; color: #14161a; }"));
  PlaceInTwips(button, twips);
  return button;
}

}  // namespace

HotCuePads::HotCuePads(const Deck& deck, HotCues& cues, QWidget* window)
    : QObject(window), deck_(deck), cues_(cues) {
  const int number = deck.Number();
  for (int pad = 1; pad <= HotCues::kPads; ++pad) {
    // Pads fill the grid row by row: pads 1 and 2 share the top row, pad 3 starts the second, its
    // top at 1350 + 285 = 1635 twips.
    const int column = (pad - 1) % 2;
    const int row = (pad - 1) / 2;
    QToolButton* button = Button(window, QStringLiteral("cmdHotCue%1_%2").arg(pad).arg(number),
                                 QRect(kPadsLeftTwips[number] + column * kPadStepTwips,
                                       kPadsTopTwips + row * kPadStepTwips, kPadTwips, kPadTwips));
    button->setText(QString::number(pad));
    // A checkable button flips its own check on a click, so each handler ends by redrawing from
    // the model instead of trusting the button.
    connect(button, &QToolButton::clicked, this, [this, number, pad] {
      // The control is HotCue1 offset by pad - 1, so pad 3 sends HotCue1 + 2; Shift sends 2 as the
      // value instead of 1.
      const bool shift = QApplication::keyboardModifiers() & Qt::ShiftModifier;
      emit controlMoved(number, static_cast<Control>(static_cast<int>(Control::HotCue1) + pad - 1),
                        shift ? 2 : 1);
      ShowPads();  // a refused press leaves the pad as it stands
    });
    pads_[static_cast<size_t>(pad - 1)] = button;
  }
  // The loop button spans both columns: 270 + 285 = 555 twips wide.
  loop_ = Button(
      window, QStringLiteral("cmdLoop_%1").arg(number),
      QRect(kPadsLeftTwips[number], kLoopTopTwips[number], kPadTwips + kPadStepTwips, kPadTwips));
  loop_->installEventFilter(this);
  connect(loop_, &QToolButton::clicked, this, [this, number] {
    emit controlMoved(number, Control::BeatLoop, loopBeats_);
    ShowLoop();
  });
  // HotCues reports changes for every deck; only this deck's number redraws.
  connect(&cues_, &HotCues::padsChanged, this, [this, number](int changed) {
    if (changed == number) {
      ShowPads();
    }
  });
  connect(&deck_, &Deck::loopChanged, this, &HotCuePads::ShowLoop);
  ShowPads();
  ShowLoop();
}

void HotCuePads::ShowPads() {
  for (int pad = 1; pad <= HotCues::kPads; ++pad) {
    QToolButton* button = pads_[static_cast<size_t>(pad - 1)];
    const std::optional<double> seconds = cues_.PadSeconds(deck_.Number(), pad);
    button->setChecked(seconds.has_value());
    const QString description = cues_.PadDescription(deck_.Number(), pad);
    button->setToolTip(!seconds ? QStringLiteral("Hot cue %1: empty, a click sets it").arg(pad)
                       : description.isEmpty()
                           ? QStringLiteral("Hot cue %1 at %2").arg(pad).arg(TimeText(*seconds))
                           : description);
  }
}

void HotCuePads::ShowLoop() {
  const DeckLoop& loop = deck_.Loop();
  loop_->setChecked(loop.playing);
  loop_->setText(BeatsText(loopBeats_));
  loop_->setToolTip(QStringLiteral("Loop of %1 beats; the wheel halves or doubles it")
                        .arg(BeatsText(loopBeats_)));
}

bool HotCuePads::eventFilter(QObject* watched, QEvent* event) {
  if (watched == loop_ && event->type() == QEvent::Wheel) {
    // Only the wheel's sign is used: any amount up doubles once and down halves once, so 4 beats
    // becomes 8 or 2, held between kMinBeats and kMaxBeats.
    const int steps = static_cast<QWheelEvent*>(event)->angleDelta().y();
    if (steps != 0) {
      loopBeats_ = std::clamp(steps > 0 ? loopBeats_ * 2 : loopBeats_ / 2, DeckLoops::kMinBeats,
                              DeckLoops::kMaxBeats);
      ShowLoop();
    }
    // Every wheel event over the loop button is consumed, even one with no vertical part, so none
    // reaches the button or its parents.
    return true;
  }
  return QObject::eventFilter(watched, event);
}
