#include "chrome/windowoutline.h"
#include "chrome/lowerpanel.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Remembers the names of the shapes of every outline applied.
class RecordingShaper : public WindowShaper {
public:
  // Only shapes carrying the given tag count as part of the outline; the full list is kept as
  // well.
  void ApplyShape(const std::vector<TaggedShape>& shapes, const QString& tag) override {
    QStringList names;
    for (const TaggedShape& shape : shapes) {
      if (shape.tag == tag) {
        names.append(shape.name);
      }
    }
    applied.append(names);
    lastShapes = shapes;
  }
  QList<QStringList> applied;
  std::vector<TaggedShape> lastShapes;
};

class WindowOutlineTest : public ::testing::Test {
protected:
  // QList::value gives an empty list for index -1, so this is empty before any outline has been
  // applied.
  QStringList outline() const { return shaper.applied.value(shaper.applied.size() - 1); }
  // The panel height is read from shpMixer2, in twips.
  int panelHeight() const { return this->windowOutline.Shape("shpMixer2")->twips.height(); }

  RecordingShaper shaper;
  WindowOutline windowOutline{shaper};
  LowerPanel panel{windowOutline};
};

const QStringList kPanelShapes = {"shpMixer1", "shpMixer2", "shpMixer3"};

TEST_F(WindowOutlineTest, ClosedTheOutlineIsTheDecksAndTheTopBar) {
  windowOutline.ApplyShape();
  // Closed, the outline has 12 shapes: none from the panel and no banner.
  EXPECT_EQ(outline().size(), 12);
  EXPECT_TRUE(outline().contains("Shape9"));
  EXPECT_TRUE(outline().contains("Shape18"));
  for (const QString& name : kPanelShapes + QStringList{"shpBanner"}) {
    EXPECT_FALSE(outline().contains(name)) << name.toStdString();
  }
}

TEST_F(WindowOutlineTest, ExplorerOpensTheTallPlaylistPanelAndClosesIt) {
  std::vector<bool> spectrum;
  QObject::connect(&panel, &LowerPanel::spectrumVisibleChanged,
                   [&](bool visible) { spectrum.push_back(visible); });
  panel.ExplorerPressed(Qt::NoModifier);
  EXPECT_TRUE(panel.ShowsPlaylist());
  for (const QString& name : kPanelShapes) {
    EXPECT_TRUE(outline().contains(name));
  }
  // The playlist panel is 5205 twips tall and hides the spectrum.
  EXPECT_EQ(panelHeight(), 5205);
  EXPECT_FALSE(spectrum.back());

  panel.ExplorerPressed(Qt::ControlModifier);  // Ctrl is not Shift: toggles as well
  EXPECT_FALSE(panel.IsOpen());
  EXPECT_EQ(outline().size(), 12);
}

TEST_F(WindowOutlineTest, MixerSwitchesToTheShortPanelAndBack) {
  panel.ExplorerPressed(Qt::NoModifier);
  std::vector<bool> spectrum;
  QObject::connect(&panel, &LowerPanel::spectrumVisibleChanged,
                   [&](bool visible) { spectrum.push_back(visible); });
  panel.MixerClicked();
  EXPECT_TRUE(panel.ShowsMixer());
  // The mixer panel is 2370 twips tall and shows the spectrum again.
  EXPECT_EQ(panelHeight(), 2370);
  EXPECT_TRUE(spectrum.back());
  // Explorer while the strips show: the playlist comes to the front, the panel grows tall.
  panel.ExplorerPressed(Qt::NoModifier);
  EXPECT_TRUE(panel.ShowsPlaylist());
  EXPECT_EQ(panelHeight(), 5205);
}

TEST_F(WindowOutlineTest, TheDetailBandGrowsTheShortPanelOnlyAndGoesWithIt) {
  panel.MixerClicked();
  windowOutline.SetDetailBand(true);
  // The band adds kDetailBandTwips to the short panel. The tall panel stays 5205, and the band is
  // back when the mixer returns.
  EXPECT_EQ(panelHeight(), 2370 + WindowOutline::kDetailBandTwips);
  panel.ExplorerPressed(Qt::NoModifier);
  EXPECT_EQ(panelHeight(), 5205);  // the playlist gives the band its own bottom
  panel.MixerClicked();
  EXPECT_EQ(panelHeight(), 2370 + WindowOutline::kDetailBandTwips);
  windowOutline.SetDetailBand(false);
  EXPECT_EQ(panelHeight(), 2370);
  EXPECT_TRUE(outline().contains("shpMixer2"));
}

// Mixer toggles: from closed it opens, pressed again it closes.
TEST_F(WindowOutlineTest, MixerThreeTimesFromClosedOpensClosesOpens) {
  panel.MixerClicked();
  EXPECT_TRUE(panel.ShowsMixer());
  panel.MixerClicked();
  EXPECT_FALSE(panel.IsOpen());
  panel.MixerClicked();
  EXPECT_TRUE(panel.ShowsMixer());
}

TEST_F(WindowOutlineTest, ShiftOnExplorerAsksForTheBrowserWithoutTouchingThePanel) {
  int browser = 0;
  QObject::connect(&panel, &LowerPanel::openBrowserRequested, [&] { ++browser; });
  panel.ExplorerPressed(Qt::ShiftModifier);
  EXPECT_EQ(browser, 1);
  EXPECT_FALSE(panel.IsOpen());
  // Exactly Shift only signals openBrowserRequested; no outline is applied at all.
  EXPECT_TRUE(shaper.applied.isEmpty());
  panel.ExplorerPressed(Qt::ShiftModifier | Qt::AltModifier);  // not exactly Shift
  EXPECT_EQ(browser, 1);
  EXPECT_TRUE(panel.ShowsPlaylist());
}

TEST_F(WindowOutlineTest, TheBannerJoinsTheOutlineForTwoSeconds) {
  // A 20 ms interval lets WaitFor see the banner go without waiting two seconds.
  windowOutline.CloseBannerTimer().setInterval(20);
  windowOutline.ShowBannerShape();
  EXPECT_TRUE(outline().contains("shpBanner"));
  EXPECT_TRUE(windowOutline.CloseBannerTimer().isActive());
  EXPECT_TRUE(WaitFor([&] { return !windowOutline.BannerShown(); }));
  EXPECT_FALSE(outline().contains("shpBanner"));
  EXPECT_FALSE(windowOutline.CloseBannerTimer().isActive());
}

}  // namespace
