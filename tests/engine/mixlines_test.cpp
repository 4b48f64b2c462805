// The engine's own mixer lines as the mixer strips move them: tone shelves on the master and a
// volume per line, measured on rendered sound.

#include "audiofixtures.h"
#include "enginetesting.h"

#include "engine/enginemixerdevice.h"
#include "platform/mixerstrip.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Device 0 is the engine's mixer.
class EngineMixer : public MixerDevices {
public:
  explicit EngineMixer(std::shared_ptr<AudioEngine> engine)
      : device_(std::make_shared<EngineMixerDevice>(std::move(engine))) {}
  std::shared_ptr<MixerDevice> Device(int mixerId) override {
    return mixerId == 0 ? device_ : nullptr;
  }

private:
  std::shared_ptr<EngineMixerDevice> device_;
};

double Db(double ratio) { return 20 * std::log10(ratio); }

class MixLinesTest : public ::testing::Test {
protected:
  MixLinesTest() : devices(offline.engine), strip(devices) { strip.SetMixerId("0"); }

  std::unique_ptr<EnginePlayer> RunningTone(double frequencyHz) {
    auto player = offline.Open(fixtures::Sine(frequencyHz, 4));
    EXPECT_TRUE(player->Run());
    offline.Render(4800);  // past the start's fade-in
    return player;
  }
  // The level after the strip moved and its glide ended, against the level before, in dB.
  double ChangeDb(std::int32_t bound, double fraction) {
    const double before = Rms(LeftOf(offline.Render(9600)));
    EXPECT_TRUE(strip.SetSelectedId(bound));
    EXPECT_TRUE(strip.SetLevel(fraction));
    offline.Render(9600);  // the glide and the filter's settling
    return Db(Rms(LeftOf(offline.Render(9600))) / before);
  }

  OfflineEngine offline;
  EngineMixer devices;
  MixerStrip strip;
};

struct ToneCase {
  const char* name;
  std::int32_t control;
  double fraction;
  double toneHz;
  double expectedDb;
  double toleranceDb;
};

class ToneShelfTest : public MixLinesTest, public ::testing::WithParamInterface<ToneCase> {};

TEST_P(ToneShelfTest, MovesItsBandByTheStripsDecibels) {
  const ToneCase& c = GetParam();
  // The players' volume a quarter down first, so a lift of 12 dB stays below full scale.
  ASSERT_TRUE(strip.SetSelectedId(EngineMixerDevice::kWaveId));
  ASSERT_TRUE(strip.SetLevel(0.5));
  auto player = RunningTone(c.toneHz);
  EXPECT_NEAR(ChangeDb(c.control, c.fraction), c.expectedDb, c.toleranceDb) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Shelves, ToneShelfTest,
    ::testing::Values(
        ToneCase{"bass_top_lifts_the_lows", EngineMixerDevice::kBassId, 1.0, 40, 12.0, 0.5},
        ToneCase{"bass_quarter_lowers_the_lows", EngineMixerDevice::kBassId, 0.25, 40, -6.0, 0.3},
        ToneCase{"bass_leaves_the_highs", EngineMixerDevice::kBassId, 1.0, 5000, 0.0, 0.1},
        ToneCase{"treble_bottom_lowers_the_highs", EngineMixerDevice::kTrebleId, 0.0, 15000, -12.0,
                 0.5},
        ToneCase{"treble_leaves_the_lows", EngineMixerDevice::kTrebleId, 0.0, 100, 0.0, 0.1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MixLinesTest, MovingBassGlidesWithoutAClick) {
  ASSERT_TRUE(strip.SetSelectedId(EngineMixerDevice::kWaveId));
  ASSERT_TRUE(strip.SetLevel(0.5));
  auto player = RunningTone(100);
  ASSERT_TRUE(strip.SetSelectedId(EngineMixerDevice::kBassId));
  ASSERT_TRUE(strip.SetLevel(1.0));
  const std::vector<float> during = LeftOf(offline.Render(14400));
  const double boostedStep = MaxStep(LeftOf(offline.Render(4800)));
  EXPECT_LE(MaxStep(during), boostedStep * 1.03);
}

TEST_F(MixLinesTest, ALineVolumeActsOnItsOwnPlayerOnly) {
  auto deckA = RunningTone(1000);
  offline.engine->GetMixer().Lines().AssignChannel(deckA->Channel(), MixLines::DeckA);
  EXPECT_NEAR(ChangeDb(EngineMixerDevice::LineId(MixLines::DeckB), 0.5), 0.0, 0.01);
  // The fader's travel squared, as the deck sliders: half-way is a quarter of the level.
  EXPECT_NEAR(ChangeDb(EngineMixerDevice::LineId(MixLines::DeckA), 0.5), Db(0.25), 0.01);
  EXPECT_NEAR(ChangeDb(EngineMixerDevice::kMasterVolumeId, 0.5), Db(0.25), 0.01);
  EXPECT_NEAR(ChangeDb(EngineMixerDevice::kWaveId, 0.5), Db(0.25), 0.01);
}

TEST_F(MixLinesTest, TheDeviceNamesWhatTheDefaultBindingsLookFor) {
  EXPECT_EQ(strip.LineCount(), 5);
  EXPECT_EQ(strip.LineName(0), "Master");
  EXPECT_EQ(strip.LineName(4), "Preview");
  QStringList controls;
  for (int control = 0; control < strip.ControlCount(); ++control) {
    controls
        << QStringLiteral("%1:%2").arg(strip.ControlName(control)).arg(strip.ControlKind(control));
  }
  EXPECT_EQ(controls, QStringList({"Master Volume:0", "Wave:0", "Bass:4", "Treble:5"}));
  EXPECT_FALSE(strip.SetSelectedId(77));
  EXPECT_FALSE(strip.SetLevel(0.5));
}

}  // namespace
