/*
 * Makes one detail strip per deck on the window and keeps the band's layout in step with the lower
 * panel and the DJ's choice. Each strip follows its deck through ConsoleControls and Deck signals.
 * Fit, run at construction and on each panel or detail-shown change, gives the playlist its
 * rectangle and emits stripsPlaced. Each strip then computes its own place from the top and its
 * deck number. The toggle action and ConsoleControls::DetailShown stay in step both ways.
 */
#include "core/ui/detailband.h"

#include "chrome/lowerpanel.h"
#include "chrome/windowoutline.h"
#include "core/consolecontrols.h"
#include "core/ui/detailstrip.h"
#include "widgets/twips.h"

#include <QAction>

namespace {

// Places in the window's twips, deck A above deck B: under the mixer strips, clear of the
// panel's screws, and at the foot of the playlist's well. The playlist then ends above them.
constexpr int kStripLeft = 900;
constexpr int kStripWidth = 9720;
constexpr int kStripHeight = 480;
constexpr int kStripGap = 45;
constexpr int kMixerStripTop = 5985;
constexpr int kPlaylistStripTop = 7395;
constexpr int kPlaylistToStrips = 75;

// Deck B sits one strip and one gap below deck A. For example, at the playlist top 7395, deck A
// spans 7395 to 7875 and deck B starts at 7395 + 525 = 7920.
QRect StripPlace(int top, int deck) {
  return QRect(kStripLeft, top + deck * (kStripHeight + kStripGap), kStripWidth, kStripHeight);
}

}  // namespace

DetailBand::DetailBand(const Decks& decks, ConsoleControls& controls, LowerPanel& panel,
                       WindowOutline& outline, QWidget& playlist, const QRect& playlistTwips,
                       QAction& toggle, QWidget* window)
    : QObject(window),
      controls_(controls),
      panel_(panel),
      outline_(outline),
      playlist_(playlist),
      playlistTwips_(playlistTwips) {
  for (int deck = 0; deck < kDeckCount; ++deck) {
    auto* strip = new DetailStrip(window);
    strip->setObjectName(QStringLiteral("picDetail_%1").arg(deck));
    strip->setToolTip(deck == kDeckA ? "Player A" : "Player B");
    Bind(strip, decks[deck], controls);
  }
  connect(&panel_, &LowerPanel::openChanged, this, &DetailBand::Fit);
  connect(&panel_, &LowerPanel::playlistVisibleChanged, this, &DetailBand::Fit);
  connect(&controls_, &ConsoleControls::detailShownChanged, this, &DetailBand::Fit);
  // The check is set before toggled is connected, so this first setting does not call back into
  // SetDetailShown.
  toggle.setChecked(controls_.DetailShown());
  connect(&controls_, &ConsoleControls::detailShownChanged, &toggle, &QAction::setChecked);
  connect(&toggle, &QAction::toggled, &controls_, &ConsoleControls::SetDetailShown);
  Fit();
}

void DetailBand::Bind(DetailStrip* strip, const Deck& deck, ConsoleControls& controls) {
  const int number = deck.Number();
  // The lambda holds the deck number, so every strip answers the one signal with its own
  // rectangle.
  connect(this, &DetailBand::stripsPlaced, strip, [strip, number](int topTwips, bool shown) {
    PlaceInTwips(strip, StripPlace(topTwips, number));
    strip->setVisible(shown);
  });
  // The signal carries a deck index; a strip ignores changes for any other deck.
  connect(&controls, &ConsoleControls::detailChanged, strip, [strip, &controls, number](int at) {
    if (at == number) {
      strip->SetDetail(controls.Detail(number));
    }
  });
  connect(&controls, &ConsoleControls::playPositionChanged, strip,
          [strip, &controls, number](int at) {
            if (at == number) {
              strip->SetPosition(controls.PlayPosition(number));
            }
          });
  connect(&deck, &Deck::seeked, strip, &DetailStrip::SetPosition);
  connect(&deck, &Deck::gridChanged, strip, [strip, &deck] { strip->SetGrid(deck.DeckGrid()); });
  // The signals report only later changes, so the strip takes the current song, grid and position
  // now.
  strip->SetDetail(controls.Detail(number));
  strip->SetGrid(deck.DeckGrid());
  strip->SetPosition(controls.PlayPosition(number));
}

void DetailBand::Fit() {
  const bool band = controls_.DetailShown();
  outline_.SetDetailBand(band);
  QRect list = playlistTwips_;
  if (band) {
    // QRect's bottom is inclusive. With the band shown, the playlist ends at 7319 (height 3620
    // from its top of 3700), which leaves 75 twips above deck A's strip.
    list.setBottom(kPlaylistStripTop - kPlaylistToStrips - 1);
  }
  PlaceInTwips(&playlist_, list);
  // The strips show only while the band is on and the panel is open. Their top follows whichever
  // panel content is showing.
  emit stripsPlaced(panel_.ShowsPlaylist() ? kPlaylistStripTop : kMixerStripTop,
                    band && panel_.IsOpen());
}
