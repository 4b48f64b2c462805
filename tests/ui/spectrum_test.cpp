#include "chrome/lowerpanel.h"
#include "mixer/ui/mixerpanelview.h"
#include "mixer/ui/spectrumanalyser.h"
#include "support/mainwindowfixture.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The spectrum strip as a person sees it: a grab of the drawn strip, offscreen.
class SpectrumStripTest : public ::testing::TestWithParam<std::int32_t> {
protected:
  SpectrumStripTest() {
    strip.resize(185, 25);  // picFFT: 2775 by 375 twips
    settings.displayMode = GetParam();
    analyser.Configure(settings);
  }

  // How many of the band's pixels are lit with the bar colour.
  int LitPixels(const QImage& grab, int band) const {
    const int bands = settings.bandCount;
    int lit = 0;
    for (int x = band * grab.width() / bands; x < (band + 1) * grab.width() / bands; ++x) {
      for (int y = 0; y < grab.height(); ++y) {
        lit += grab.pixelColor(x, y) == SpectrumAnalyser::kBar ? 1 : 0;
      }
    }
    return lit;
  }

  SpectrumStrip strip;
  SpectrumSettings settings = SpectrumSettings::AtStartUp(&strip);
  SpectrumAnalyser analyser;
};

TEST_P(SpectrumStripTest, AOneKilohertzToneLightsItsBand) {
  const int rate = analyser.Analysis().CaptureRateHz();
  QVector<float> tone(256);
  for (int i = 0; i < tone.size(); ++i) {
    tone[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 1000 * i / rate));
  }
  analyser.Feed(tone, rate, -6.0);
  const QImage grab = strip.grab().toImage();
  const int band = analyser.Analysis().BandOf(1000);
  EXPECT_GT(LitPixels(grab, band), 0);
  EXPECT_EQ(LitPixels(grab, analyser.Analysis().BandOf(100)), 0);
  EXPECT_EQ(LitPixels(grab, analyser.Analysis().BandOf(10000)), 0);
  EXPECT_EQ(grab.pixelColor(grab.width() - 1, 0), SpectrumStrip::kBackground);
}

INSTANTIATE_TEST_SUITE_P(DisplayModes, SpectrumStripTest,
                         ::testing::Values(SpectrumSettings::kBars, SpectrumSettings::kPeaks));

// A drawing names the pixels it changed, so a steady bar is not sent to the display again.
TEST(SpectrumDrawing, ChangesOnlyThePixelsOfTheBarsThatMoved) {
  QImage picture(40, 10, QImage::Format_RGB32);
  picture.fill(SpectrumStrip::kBackground);
  std::vector<float> levels{0.0f, 0.5f, 0.0f, 1.0f};  // bands of 10 columns
  EXPECT_EQ(SpectrumAnalyser::Draw(picture, levels, SpectrumSettings::kBars), QRect(10, 0, 30, 10));
  const QImage first = picture;
  EXPECT_TRUE(SpectrumAnalyser::Draw(picture, levels, SpectrumSettings::kBars).isEmpty());
  EXPECT_EQ(picture, first);

  levels[1] = 0.7f;  // band 1 grows by two rows
  EXPECT_EQ(SpectrumAnalyser::Draw(picture, levels, SpectrumSettings::kBars), QRect(10, 3, 10, 2));
  EXPECT_EQ(picture.pixelColor(15, 3), SpectrumAnalyser::kBar);
  EXPECT_EQ(picture.pixelColor(15, 2), SpectrumStrip::kBackground);

  // Peak marks: the lit rows move to the top two, the rest of each bar is traced.
  EXPECT_EQ(SpectrumAnalyser::Draw(picture, levels, SpectrumSettings::kPeaks), QRect(10, 2, 30, 8));
  EXPECT_EQ(picture.pixelColor(15, 4), SpectrumAnalyser::kBar);
  EXPECT_EQ(picture.pixelColor(15, 5), SpectrumAnalyser::kTrace);
  EXPECT_EQ(picture.pixelColor(35, 9), SpectrumAnalyser::kTrace);
}

// A new drawing joins the window's next repaint, or shows on its own a display frame later when
// nothing else repaints: no drawing is left unseen.
class CountingStrip : public SpectrumStrip {
public:
  using SpectrumStrip::SpectrumStrip;
  int paints = 0;

protected:
  void paintEvent(QPaintEvent* event) override {
    ++paints;
    SpectrumStrip::paintEvent(event);
  }
};

TEST(SpectrumStripShowing, ANewDrawingJoinsTheWindowsNextRepaintOrShowsAFrameLater) {
  QWidget window;
  window.resize(300, 100);
  auto* strip = new CountingStrip(&window);
  strip->setGeometry(0, 0, 185, 25);
  auto* digits = new QWidget(&window);
  digits->setGeometry(0, 50, 50, 25);
  window.show();
  ASSERT_TRUE(WaitFor([&] { return strip->paints > 0; }));
  WaitFor([] { return false; }, 100);

  strip->paints = 0;
  strip->PictureChanged(strip->rect());
  digits->update();
  QCoreApplication::processEvents();  // the window's repaint for the digits
  EXPECT_GE(strip->paints, 1);

  // With nothing else to repaint, the drawing still shows.
  strip->paints = 0;
  strip->PictureChanged(strip->rect());
  EXPECT_TRUE(WaitFor([&] { return strip->paints > 0; }, 1000));
}

class frmMainSpectrumTest : public MainWindowFixture {};

TEST_F(frmMainSpectrumTest, ShowsExactlyWhenThePlaylistIsHiddenAndDoubleClickSwitchesTheMode) {
  auto window = Start();
  EXPECT_TRUE(window->Spectrum().isVisible());
  EXPECT_TRUE(session->Meter().IsRunning());
  emit window->Spectrum().doubleClicked();
  EXPECT_EQ(window->SpectrumRecord().displayMode, SpectrumSettings::kPeaks);
  emit window->Spectrum().doubleClicked();
  EXPECT_EQ(window->SpectrumRecord().displayMode, SpectrumSettings::kBars);
  window->Panel().ExplorerPressed(Qt::NoModifier);  // the playlist opens
  EXPECT_FALSE(window->Spectrum().isVisible());
  window->Panel().MixerClicked();
  EXPECT_TRUE(window->Spectrum().isVisible());
  EXPECT_TRUE(window->MixerPanel().isVisible());
  window->Panel().MixerClicked();
  EXPECT_FALSE(window->MixerPanel().isVisible());
  session->Shutdown();
  EXPECT_FALSE(session->Meter().IsRunning());
}

}  // namespace
