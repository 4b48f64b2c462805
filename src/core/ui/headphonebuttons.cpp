/*
 * Builds one picture button per deck in the window, placed at fixed twip rectangles, whose click
 * toggles that deck's headphone cue. The buttons' enabled state and pictures follow HeadphoneCue:
 * each changed signal runs Refresh, which also runs once here so the buttons start right. SetShown
 * only toggles visibility and leaves the pictures alone.
 */
#include "core/ui/headphonebuttons.h"

#include "core/headphonecue.h"
#include "core/ui/picturebutton.h"
#include "deck/decks.h"
#include "widgets/twips.h"

#include <QRect>

namespace {

// Right of each deck's fade-in button, in its row.
const QRect kPlaces[kDeckCount] = {QRect(3585, 4605, 270, 270), QRect(9960, 4605, 270, 270)};

QString Picture(const char* name) { return QStringLiteral(":/skin/%1.svg").arg(name); }

}  // namespace

HeadphoneButtons::HeadphoneButtons(HeadphoneCue& cue, QWidget* window)
    : QObject(window), cue_(cue) {
  for (int deck = 0; deck < kDeckCount; ++deck) {
    auto* button = new PictureButton(window);
    button->setObjectName(deck == kDeckA ? "btnHeadphonesA" : "btnHeadphonesB");
    button->setToolTip(deck == kDeckA ? "Headphones (C)" : "Headphones (,)");
    PlaceInTwips(button, kPlaces[deck]);
    // The deck is captured by value, so each button's lambda toggles its own deck.
    connect(button, &PictureButton::clicked, this, [this, deck] { cue_.ToggleCue(deck); });
    buttons_[deck] = button;
  }
  connect(&cue_, &HeadphoneCue::changed, this, &HeadphoneButtons::Refresh);
  Refresh();
}

void HeadphoneButtons::SetShown(bool shown) {
  for (PictureButton* button : buttons_) {
    button->setVisible(shown);
  }
}

void HeadphoneButtons::Refresh() {
  const bool available = cue_.Available();
  for (int deck = 0; deck < kDeckCount; ++deck) {
    PictureButton* button = buttons_[deck];
    button->setEnabled(available);
    // Unavailable wins over cued: with no headphone output a cued deck still shows the greyed
    // picture.
    button->SetPicture(Picture(!available        ? "headphones-disabled"
                               : cue_.Cued(deck) ? "headphones-on"
                                                 : "headphones"));
    button->SetPressedPicture(Picture(available ? "headphones-down" : "headphones-disabled"));
  }
}
