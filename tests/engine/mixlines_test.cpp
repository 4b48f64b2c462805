// The engine's own mixer lines as the mixer strips move them: tone shelves on the master and a
// volume per line, measured on rendered sound.

#include "audiofixtures.h"
#include "enginetesting.h"

#include "engine/enginemixerdevice.h"
#include "mixer/mixerstrip.h"
#include "platform/audiodecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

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

constexpr int kRate = OfflineEngine::kSampleRate;

// Ten seconds of a 100 Hz tone with one block of `bad` samples a second in, as a float file
// (or a decoder's fault) may give them.
class SpoiledToneDecoder : public AudioDecoder {
public:
  static constexpr std::int64_t kBadFrom = kRate;
  static constexpr std::int64_t kBadFrames = 1024;

  explicit SpoiledToneDecoder(float bad) : bad_(bad) {
    info_.sampleRate = kRate;
    info_.frameCount = 10 * kRate;
    info_.formatDescription = "spoiled tone";
  }
  const StreamInfo& Info() const override { return info_; }
  int Read(float* stereo, int frames) override {
    const int count =
        static_cast<int>(std::clamp<std::int64_t>(info_.frameCount - next_, 0, frames));
    for (int i = 0; i < count; ++i, ++next_) {
      const bool spoiled = next_ >= kBadFrom && next_ < kBadFrom + kBadFrames;
      stereo[2 * i] = stereo[2 * i + 1] =
          spoiled ? bad_ : 0.25f * static_cast<float>(std::sin(2 * M_PI * 100.0 * next_ / kRate));
    }
    return count;
  }
  bool Seek(std::int64_t frame) override {
    next_ = frame;
    return true;
  }

private:
  const float bad_;
  StreamInfo info_;
  std::int64_t next_ = 0;
};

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

// With both shelves lifted, a block that is no number (or infinite) is heard as silence; the
// sound after it plays on, and nothing that is not finite reaches the output.
TEST(SpoiledSound, ANonFiniteBlockThroughTheShelvesLeavesTheSoundPlaying) {
  for (const float bad :
       {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(bad);
    OfflineEngine offline;
    EngineOptions options = offline.engine->Options();
    options.openMedia = [bad](const QString&, const std::atomic<bool>*, OpenError&) {
      return std::make_unique<SpoiledToneDecoder>(bad);
    };
    offline.engine = std::make_shared<AudioEngine>(options);
    EngineMixer devices(offline.engine);
    MixerStrip strip(devices);
    strip.SetMixerId("0");
    for (const auto& [control, fraction] :
         {std::pair{EngineMixerDevice::kWaveId, 0.5}, std::pair{EngineMixerDevice::kBassId, 1.0},
          std::pair{EngineMixerDevice::kTrebleId, 0.0}}) {
      ASSERT_TRUE(strip.SetSelectedId(control));
      ASSERT_TRUE(strip.SetLevel(fraction));
    }
    EXPECT_FALSE(strip.SetLevel(std::numeric_limits<double>::quiet_NaN()));
    auto player = offline.Open("spoiled.tone");
    ASSERT_TRUE(player->Run());
    const std::vector<float> heard = offline.Render(2 * kRate);
    EXPECT_TRUE(std::all_of(heard.begin(), heard.end(), [](float s) { return std::isfinite(s); }));
    EXPECT_GT(Rms(LeftOf(heard, 3 * kRate / 2)), 0.05);
  }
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
