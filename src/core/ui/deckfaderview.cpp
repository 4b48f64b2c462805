/*
 * Builds one deck's controls for the lower panel and turns the user's clicks and slider moves into
 * signals that carry the deck's number. The widgets are children of the window, not of this
 * object, and each is placed from the deck's row of a twip table and recorded in widgets_ so
 * SetShown can show or hide them together. The deck's keyLockChanged, syncChanged and
 * volumePositionChanged signals keep the key-lock and sync pictures and the volume slider in step.
 * An event filter on each slider reports focusArrived when one takes the keyboard focus.
 */
#include "core/ui/deckfaderview.h"

#include "core/deckfaders.h"
#include "core/ui/picturebutton.h"
#include "widgets/consolecolours.h"
#include "widgets/twips.h"

#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QSlider>

namespace {

// The twip rectangles of one deck's controls and their tooltips; faders and faderTips follow the
// fade out, mute, fade in order that kFaderPictures and the constructor's kFaderControls share.
struct FaderPlaces {
  QRect volume, volumeCaption, pitch, pitchCaption, match, tempo, keyLock, sync, grid;
  QRect faders[3];
  const char* matchTip;
  const char* faderTips[3];
};
// Indexed by deck.Number(), so a deck's number must lie in 0 to kDeckCount - 1.
const FaderPlaces kPlaces[kDeckCount] = {
    {QRect(1590, 4125, 1890, 285),
     QRect(1635, 3930, 1200, 195),
     QRect(1635, 5235, 1875, 285),
     QRect(1680, 5040, 1200, 195),
     QRect(3675, 5250, 360, 255),
     QRect(1065, 5220, 405, 285),
     QRect(3150, 4980, 360, 255),
     QRect(3675, 4980, 360, 255),
     QRect(2745, 4980, 360, 255),
     {QRect(2505, 4605, 270, 270), QRect(2865, 4605, 270, 270), QRect(3225, 4605, 270, 270)},
     "Match to Player B BPM",
     {"Fade Out", "Mute", ""}},
    {QRect(7995, 4125, 1890, 285),
     QRect(8040, 3930, 1200, 195),
     QRect(8040, 5235, 1875, 285),
     QRect(8085, 5040, 1200, 195),
     QRect(10095, 5235, 360, 255),
     QRect(7485, 5235, 405, 285),
     QRect(9555, 4980, 360, 255),
     QRect(10095, 4980, 360, 255),
     QRect(9150, 4980, 360, 255),
     {QRect(8880, 4605, 270, 270), QRect(9240, 4605, 270, 270), QRect(9600, 4605, 270, 270)},
     "Match to Player A BPM",
     {"Fade Out", "Mute", "Fade In"}},
};
// Base names only: Button adds "-down" for the pressed picture, so "mute" gives ":/skin/mute.svg"
// and ":/skin/mute-down.svg".
const char* const kFaderPictures[3] = {"fadeout", "mute", "fadein"};

// The grid menu's corrections, in the order listed.
struct GridItem {
  const char* text;
  Control control;
};
// Each item becomes one action of the grid menu, and choosing it emits controlPressed with its
// Control.
const GridItem kGridItems[] = {
    {"Grid 10 ms Earlier", Control::GridEarlier},
    {"Grid 10 ms Later", Control::GridLater},
    {"Beat Here", Control::BeatHere},
    {"Downbeat Here", Control::DownbeatHere},
    {"Double Tempo", Control::GridDouble},
    {"Halve Tempo", Control::GridHalve},
};

// For example "keylock-down" gives ":/skin/keylock-down.svg".
QString SkinButton(const QString& name) { return QStringLiteral(":/skin/%1.svg").arg(name); }

}  // namespace

// The window is the QObject parent, so this view is deleted along with the window that owns its
// widgets.
DeckFaderView::DeckFaderView(const Deck& deck, QWidget* window)
    : QObject(window), deck_(deck.Number()), window_(window) {
  const FaderPlaces& at = kPlaces[deck_];

  Caption("Volume", at.volumeCaption);
  Caption("Pitch", at.pitchCaption);
  sldVolume_ = Slider("sldVolume", at.volume);
  // The slider covers the console's whole volume range, moving 500 per arrow step and 1000 per
  // page.
  sldVolume_->setRange(ConsoleControls::kVolumeMin, ConsoleControls::kVolumeMax);
  sldVolume_->setSingleStep(500);
  sldVolume_->setPageStep(1000);
  sldVolume_->setTickInterval(1000);
  sldVolume_->setValue(deck.VolumePosition());
  sldPitch_ = Slider("sldPitch", at.pitch);
  // The pitch slider starts at the centre whatever the deck holds and moves one step at a time.
  sldPitch_->setRange(0, DeckFaders::kPitchMax);
  sldPitch_->setSingleStep(1);
  sldPitch_->setPageStep(1);
  sldPitch_->setTickInterval(4);
  sldPitch_->setValue(DeckFaders::kPitchCentre);

  // Makes a slot that emits controlPressed for this deck; the control is captured by value, so
  // each connection keeps its own.
  const auto pressing = [this](Control control) {
    return [this, control] { emit controlPressed(deck_, control); };
  };
  // Index i ties together kFaderPictures[i], at.faders[i], at.faderTips[i] and this control.
  static constexpr Control kFaderControls[] = {Control::FadeOut, Control::Mute, Control::FadeIn};
  for (int i = 0; i < 3; ++i) {
    btnFaders_[i] = Button("btnFaders", kFaderPictures[i], at.faders[i], at.faderTips[i]);
    connect(btnFaders_[i], &PictureButton::clicked, this, pressing(kFaderControls[i]));
  }
  imgMatchBPM_ = Button("imgMatchBPM", "match", at.match, at.matchTip);
  connect(imgMatchBPM_, &PictureButton::clicked, this, pressing(Control::TempoMatch));
  imgBPM_ = Button("imgBPM", "bpm", at.tempo, "Set BPM");
  connect(imgBPM_, &PictureButton::clicked, this, [this] { emit tempoClicked(deck_); });
  imgKeyLock_ = Button("imgKeyLock", "keylock", at.keyLock, "Key Lock");
  connect(imgKeyLock_, &PictureButton::clicked, this, pressing(Control::KeyLock));
  const auto showKeyLock = [this](bool on) {
    imgKeyLock_->SetPicture(SkinButton(on ? "keylock-down" : "keylock"));
  };
  // Shows the current key-lock state once; the connection below then follows every later change.
  showKeyLock(deck.KeyLocked());
  connect(&deck, &Deck::keyLockChanged, this, showKeyLock);
  BuildBeatButtons(deck, at.sync, at.grid);

  // The volume slider is a view of the deck's volume position; the user's moves set the deck's
  // volume control, which the player follows at once.
  connect(&deck, &Deck::volumePositionChanged, sldVolume_, &QSlider::setValue);
  // The slider's range is the volume's range: no position it reports is refused. A position
  // the deck already has changes nothing.
  connect(sldVolume_, &QSlider::valueChanged, this,
          [this](int position) { emit controlMoved(deck_, Control::Volume, position); });
  // actionTriggered fires only for the user's own moves and comes before the value is set, so the
  // new place is read from sliderPosition().
  connect(sldPitch_, &QSlider::actionTriggered, this,
          [this] { emit controlMoved(deck_, Control::Pitch, sldPitch_->sliderPosition()); });
}

// Sync above tempo match, lit while the deck follows; the grid's corrections in a small menu
// beside key lock.
void DeckFaderView::BuildBeatButtons(const Deck& deck, const QRect& syncTwips,
                                     const QRect& gridTwips) {
  imgSync_ = Button("imgSync", "sync", syncTwips, "Sync to the other player's beats");
  connect(imgSync_, &PictureButton::clicked, this,
          [this] { emit controlPressed(deck_, Control::Sync); });
  // Called once with the deck's current state, then on each syncChanged.
  const auto showSync = [this](bool on) {
    imgSync_->SetPicture(SkinButton(on ? "sync-down" : "sync"));
  };
  showSync(deck.Synced());
  connect(&deck, &Deck::syncChanged, this, showSync);
  imgGrid_ = Button("imgGrid", "grid", gridTwips, "Correct the beat grid");
  // The menu is a child of the grid button, so it is deleted along with the button.
  auto* menu = new QMenu(imgGrid_);
  menu->setObjectName("mnuGrid");
  for (const GridItem& item : kGridItems) {
    // Copied out of the item so that each lambda captures its own Control by value.
    const Control control = item.control;
    connect(menu->addAction(item.text), &QAction::triggered, this,
            [this, control] { emit controlPressed(deck_, control); });
  }
  // Pops the menu up at the button's lower-left corner, converted to screen coordinates.
  connect(imgGrid_, &PictureButton::clicked, menu,
          [this, menu] { menu->popup(imgGrid_->mapToGlobal(QPoint(0, imgGrid_->height()))); });
}

// Every control and caption goes through here, so widgets_ holds all of them for SetShown.
void DeckFaderView::Place(QWidget* widget, const QRect& twips) {
  PlaceInTwips(widget, twips);
  widgets_.push_back(widget);
}

void DeckFaderView::SetShown(bool shown) {
  for (QWidget* widget : widgets_) {
    widget->setVisible(shown);
  }
}

// The event filter sends this slider's focus events to eventFilter.
QSlider* DeckFaderView::Slider(const char* name, const QRect& twips) {
  auto* slider = new QSlider(Qt::Horizontal, window_);
  slider->setObjectName(name);
  slider->setTickPosition(QSlider::TicksBelow);
  slider->installEventFilter(this);
  Place(slider, twips);
  return slider;
}

PictureButton* DeckFaderView::Button(const char* name, const QString& picture, const QRect& twips,
                                     const QString& toolTip) {
  auto* button = new PictureButton(window_);
  button->setObjectName(name);
  button->SetPicture(SkinButton(picture));
  button->SetPressedPicture(SkinButton(picture + "-down"));
  button->setToolTip(toolTip);
  Place(button, twips);
  return button;
}

// The caption is kept only in widgets_, so it shows and hides with the deck's controls.
void DeckFaderView::Caption(const QString& text, const QRect& twips) {
  auto* label = new QLabel(text, window_);
  label->setObjectName("caption");
  label->setFont(consolecolours::ConsoleFont(6.5, true));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, consolecolours::Engraving);
  label->setPalette(palette);
  Place(label, twips);
}

// Only the sliders install this filter; the base call's result is returned, so no event is
// consumed here.
bool DeckFaderView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    emit focusArrived();
  }
  return QObject::eventFilter(watched, event);
}
