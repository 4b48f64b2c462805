/*
 * Holds all the console's shapes in twips as one list and marks the ones that belong to the
 * outline with the shaper tag. Whenever a tag or the panel height changes, the whole list goes to
 * the WindowShaper and outlineChanged is emitted. The panel and banner shapes start untagged;
 * SetLowerPanel, SetDetailBand and the banner timer switch them in and out. Shapes are found by a
 * linear search on their names.
 */
#include "chrome/windowoutline.h"

namespace {

std::vector<TaggedShape> ConsoleShapes() {
  using S = TaggedShape;
  const QString tag = WindowOutline::kShaperTag;
  return {
      // Always part of the outline: deck ovals, the body, the transport wells, the top bar tabs.
      {"Shape9", QRect(0, 900, 1680, 2625), S::Oval, tag},
      {"Shape10", QRect(9945, 900, 1680, 2625), S::Oval, tag},
      {"Shape11", QRect(735, 525, 10065, 2325), S::RoundedRectangle, tag},
      {"Shape12", QRect(780, 2775, 1590, 735), S::Rectangle, tag},
      {"Shape13", QRect(5745, 2775, 1620, 735), S::Rectangle, tag},
      {"Shape14_0", QRect(1500, 900, 1680, 2610), S::Oval, tag},
      {"Shape14_1", QRect(6555, 900, 1680, 2625), S::Oval, tag},
      {"Shape14_2", QRect(8475, 900, 1680, 2625), S::Oval, tag},
      {"Shape15", QRect(4950, 900, 1680, 2610), S::Oval, tag},
      {"Shape16", QRect(9300, 2610, 1440, 915), S::Rectangle, tag},
      {"Shape17", QRect(900, 0, 2745, 600), S::RoundedRectangle, tag},
      {"Shape18", QRect(9345, 120, 1080, 420), S::RoundedRectangle, tag},
      // Tagged at run time: the lower panel and the title banner.
      {"shpMixer1", QRect(720, 2760, 10020, 765), S::RoundedRectangle, {}},
      {"shpMixer2",
       QRect(780, 3495, 9960, WindowOutline::kShortPanelTwips),
       S::RoundedRectangle,
       {}},
      {"shpMixer3", QRect(975, 2625, 9540, 1110), S::Rectangle, {}},
      {"shpBanner", QRect(3435, 0, 5625, 540), S::RoundedRectangle, {}},
  };
}

}  // namespace

WindowOutline::WindowOutline(WindowShaper& shaper, QObject* parent)
    : QObject(parent), shaper_(shaper), shapes_(ConsoleShapes()) {
  tmrCloseBanner_.setSingleShot(true);
  tmrCloseBanner_.setInterval(kBannerMs);
  connect(&tmrCloseBanner_, &QTimer::timeout, this, &WindowOutline::CloseBanner);
}

const TaggedShape* WindowOutline::Shape(const QString& name) const {
  for (const TaggedShape& s : shapes_) {
    if (s.name == name) {
      return &s;
    }
  }
  return nullptr;
}

TaggedShape& WindowOutline::Find(const QString& name) {
  // This reuses the const lookup and dereferences its result, so only names present in
  // ConsoleShapes may be passed.
  return const_cast<TaggedShape&>(*Shape(name));
}

void WindowOutline::SetTagged(const QString& name, bool tagged) {
  // An empty tag takes the shape out of the outline.
  Find(name).tag = tagged ? kShaperTag : QString();
}

void WindowOutline::ApplyShape() {
  shaper_.ApplyShape(shapes_, kShaperTag);
  emit outlineChanged();
}

void WindowOutline::SetLowerPanel(bool open, bool playlistVisible) {
  // The three panel shapes always move together, so the panel is either wholly in the outline or
  // wholly out of it.
  for (const char* name : {"shpMixer1", "shpMixer2", "shpMixer3"}) {
    SetTagged(name, open);
  }
  playlistVisible_ = playlistVisible;
  FitPanel();
  ApplyShape();
}

void WindowOutline::SetDetailBand(bool shown) {
  // An unchanged state returns early, which avoids a reshape and a repaint.
  if (shown == detailBand_) {
    return;
  }
  detailBand_ = shown;
  FitPanel();
  ApplyShape();
}

void WindowOutline::FitPanel() {
  // Example: with the detail band, the short panel is 2370 + 1275 = 3645 twips; with the playlist
  // it is 5205 whether or not the band is shown.
  const int shortTwips = kShortPanelTwips + (detailBand_ ? kDetailBandTwips : 0);
  Find("shpMixer2").twips.setHeight(playlistVisible_ ? kTallPanelTwips : shortTwips);
}

void WindowOutline::ShowBannerShape() {
  tmrCloseBanner_.stop();
  SetTagged("shpBanner", true);
  ApplyShape();
  tmrCloseBanner_.start();
}

bool WindowOutline::BannerShown() const { return Shape("shpBanner")->tag == kShaperTag; }

void WindowOutline::CloseBanner() {
  tmrCloseBanner_.stop();
  SetTagged("shpBanner", false);
  ApplyShape();
}
