// The headphone bus, measured on rendered sound: what is cued is heard before its faders, the
// output's channels carry the master and the headphones as the layout says, the headphone mix
// blends the two, and switching a cue never clicks.

#include "audiofixtures.h"
#include "enginetesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>

namespace {

constexpr int kRate = OfflineEngine::kSampleRate;
// Both tones fit a whole number of times into a tenth of a second, so one window of that length
// measures each alone.
constexpr double kDeckAHz = 440;
constexpr double kDeckBHz = 1000;
constexpr int kWindowFrames = kRate / 10;
constexpr double kToneAmplitude = 0.5;  // fixtures::Sine's, as the headphones hear it
// The decks play at a volume whose gain is 0.64, so the two together stay below the master's
// limiter.
constexpr int kDeckVolume = -1200;
constexpr double kMasterAmplitude = 0.64 * kToneAmplitude;

// One channel of an output with `channels` channels a frame.
std::vector<float> ChannelOf(const std::vector<float>& interleaved, int channel, int channels) {
  std::vector<float> samples;
  for (std::size_t i = channel; i < interleaved.size(); i += channels) {
    samples.push_back(interleaved[i]);
  }
  return samples;
}

// The amplitude of the tone at `frequencyHz` in the first kWindowFrames samples.
double ToneAmplitude(const std::vector<float>& samples, double frequencyHz) {
  std::complex<double> sum;
  for (int i = 0; i < kWindowFrames; ++i) {
    sum += static_cast<double>(samples[i]) * std::polar(1.0, -2 * M_PI * frequencyHz * i / kRate);
  }
  return 2 * std::abs(sum) / kWindowFrames;
}

class CueBusTest : public ::testing::Test {
protected:
  CueBusTest() {
    deckA = Deck(kDeckAHz, MixLines::DeckA);
    deckB = Deck(kDeckBHz, MixLines::DeckB);
    offline.Render(4800);  // past the starts' fade-in
  }

  std::unique_ptr<EnginePlayer> Deck(double frequencyHz, int line) {
    auto player = offline.Open(fixtures::Sine(frequencyHz, 4));
    Mix().Lines().AssignChannel(player->Channel(), line);
    player->SetVolume(kDeckVolume);
    EXPECT_TRUE(player->Run());
    return player;
  }
  ::Mixer& Mix() { return offline.engine->GetMixer(); }
  // Renders long enough for every ramp to end, then one window.
  std::vector<float> Settled(CueLayout layout) {
    offline.Render(4800, layout);
    return offline.Render(kWindowFrames, layout);
  }

  OfflineEngine offline;
  std::unique_ptr<EnginePlayer> deckA;
  std::unique_ptr<EnginePlayer> deckB;
};

// However deck B is taken off the master, cued it is heard in the headphones, and only there.
struct OffTheMaster {
  const char* name;
  std::function<void(EnginePlayer&, ::Mixer&)> take;
};

class CueBeforeFaders : public CueBusTest, public ::testing::WithParamInterface<OffTheMaster> {};

TEST_P(CueBeforeFaders, CuedDeckOffTheMasterIsInTheHeadphonesOnly) {
  GetParam().take(*deckB, Mix());
  Mix().Cue().SetCue(MixLines::DeckB, true);
  const std::vector<float> out = Settled(CueLayout::Channels34);
  for (const int channel : {0, 1}) {
    const std::vector<float> master = ChannelOf(out, channel, 4);
    EXPECT_NEAR(ToneAmplitude(master, kDeckAHz), kMasterAmplitude, 0.01) << GetParam().name;
    EXPECT_LT(ToneAmplitude(master, kDeckBHz), 1e-4) << GetParam().name;
  }
  for (const int channel : {2, 3}) {
    const std::vector<float> headphones = ChannelOf(out, channel, 4);
    EXPECT_NEAR(ToneAmplitude(headphones, kDeckBHz), kToneAmplitude, 0.01) << GetParam().name;
    EXPECT_LT(ToneAmplitude(headphones, kDeckAHz), 1e-4) << GetParam().name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faders, CueBeforeFaders,
    ::testing::Values(OffTheMaster{"muted", [](EnginePlayer& p, ::Mixer&) { p.SetMute(true); }},
                      OffTheMaster{"volume at the bottom",
                                   [](EnginePlayer& p, ::Mixer&) { p.SetVolume(-6000); }},
                      OffTheMaster{"line faded down", [](EnginePlayer&, ::Mixer& m) {
                                     m.Lines().SetLineGain(MixLines::DeckB, 0.0f);
                                   }}));

TEST_F(CueBusTest, SplitPutsTheMastersMonoLeftAndTheHeadphonesMonoRight) {
  deckB->SetMute(true);
  Mix().Cue().SetCue(MixLines::DeckB, true);
  const std::vector<float> out = Settled(CueLayout::Split);
  const std::vector<float> left = ChannelOf(out, 0, 2);
  const std::vector<float> right = ChannelOf(out, 1, 2);
  EXPECT_NEAR(ToneAmplitude(left, kDeckAHz), kMasterAmplitude, 0.01);
  EXPECT_LT(ToneAmplitude(left, kDeckBHz), 1e-4);
  EXPECT_NEAR(ToneAmplitude(right, kDeckBHz), kToneAmplitude, 0.01);
  EXPECT_LT(ToneAmplitude(right, kDeckAHz), 1e-4);
}

TEST_F(CueBusTest, WithoutHeadphonesTheOutputIsTheMasterAlone) {
  Mix().Cue().SetCue(MixLines::DeckB, true);
  deckB->SetMute(true);
  const std::vector<float> left = LeftOf(Settled(CueLayout::None));
  EXPECT_NEAR(ToneAmplitude(left, kDeckAHz), kMasterAmplitude, 0.01);
  EXPECT_LT(ToneAmplitude(left, kDeckBHz), 1e-4);
}

// A line heard in the headphones only (the preview's) leaves the master while there are
// headphones, and only then; in the headphones it plays at its own volume.
TEST_F(CueBusTest, ALineForTheHeadphonesOnlyLeavesTheMaster) {
  Mix().Lines().AssignChannel(deckB->Channel(), MixLines::Preview);
  Mix().Cue().SetCue(MixLines::Preview, true);
  Mix().Cue().SetHeadphonesOnly(MixLines::Preview, true);
  const std::vector<float> out = Settled(CueLayout::Channels34);
  const std::vector<float> master = ChannelOf(out, 0, 4);
  const std::vector<float> headphones = ChannelOf(out, 2, 4);
  EXPECT_NEAR(ToneAmplitude(master, kDeckAHz), kMasterAmplitude, 0.01);
  EXPECT_LT(ToneAmplitude(master, kDeckBHz), 1e-4);
  EXPECT_NEAR(ToneAmplitude(headphones, kDeckBHz), kMasterAmplitude, 0.01);
  const std::vector<float> withoutHeadphones = LeftOf(Settled(CueLayout::None));
  EXPECT_NEAR(ToneAmplitude(withoutHeadphones, kDeckBHz), kMasterAmplitude, 0.01);
}

// Having no master to be faded on, a line for the headphones only is heard there after its own
// volume, mute and line level: they are how loud it plays.
struct OwnFader {
  const char* name;
  std::function<void(EnginePlayer&, ::Mixer&)> set;
  double gain;  // of the tone as it leaves the player
};

class HeadphonesOnlyAfterFaders : public CueBusTest,
                                  public ::testing::WithParamInterface<OwnFader> {};

TEST_P(HeadphonesOnlyAfterFaders, PlaysAtItsOwnLevel) {
  Mix().Lines().AssignChannel(deckB->Channel(), MixLines::Preview);
  Mix().Cue().SetCue(MixLines::Preview, true);
  Mix().Cue().SetHeadphonesOnly(MixLines::Preview, true);
  GetParam().set(*deckB, Mix());
  const std::vector<float> out = Settled(CueLayout::Channels34);
  for (const int channel : {2, 3}) {
    EXPECT_NEAR(ToneAmplitude(ChannelOf(out, channel, 4), kDeckBHz),
                GetParam().gain * kToneAmplitude, 0.005)
        << GetParam().name;
  }
  EXPECT_LT(ToneAmplitude(ChannelOf(out, 0, 4), kDeckBHz), 1e-4) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Faders, HeadphonesOnlyAfterFaders,
    ::testing::Values(OwnFader{"volume at the middle",
                               [](EnginePlayer& p, ::Mixer&) { p.SetVolume(-3000); }, 0.25},
                      OwnFader{"volume at the bottom",
                               [](EnginePlayer& p, ::Mixer&) { p.SetVolume(-6000); }, 0.0},
                      OwnFader{"muted", [](EnginePlayer& p, ::Mixer&) { p.SetMute(true); }, 0.0},
                      OwnFader{"line at half",
                               [](EnginePlayer&, ::Mixer& m) {
                                 m.Lines().SetLineGain(MixLines::Preview, 0.5f);
                               },
                               0.5 * 0.64}));

// Deck A plays on the master only, deck B in the headphones only.
struct Blend {
  float masterShare;
  float level;
};

class HeadphoneMix : public CueBusTest, public ::testing::WithParamInterface<Blend> {};

TEST_P(HeadphoneMix, BlendsCueAndMasterAtTheLevel) {
  deckB->SetMute(true);
  Mix().Cue().SetCue(MixLines::DeckB, true);
  Mix().Cue().SetMix(GetParam().masterShare);
  Mix().Cue().SetLevel(GetParam().level);
  const std::vector<float> headphones = ChannelOf(Settled(CueLayout::Channels34), 2, 4);
  const double master = GetParam().masterShare * GetParam().level;
  const double cue = (1 - GetParam().masterShare) * GetParam().level;
  EXPECT_NEAR(ToneAmplitude(headphones, kDeckAHz), master * kMasterAmplitude, 0.005)
      << "mix " << GetParam().masterShare << " level " << GetParam().level;
  EXPECT_NEAR(ToneAmplitude(headphones, kDeckBHz), cue * kToneAmplitude, 0.005)
      << "mix " << GetParam().masterShare << " level " << GetParam().level;
}

INSTANTIATE_TEST_SUITE_P(Blends, HeadphoneMix,
                         ::testing::Values(Blend{0.0f, 1.0f}, Blend{1.0f, 1.0f}, Blend{0.5f, 1.0f},
                                           Blend{0.25f, 0.5f}));

// Switching a cue on and off moves the headphones no faster than the cued tones do by
// themselves, wherever in the tone's cycle the switch falls.
TEST_F(CueBusTest, SwitchingACueMakesNoClick) {
  Mix().Cue().SetCue(MixLines::DeckA, true);
  Mix().Cue().SetCue(MixLines::DeckB, true);
  std::vector<float> heard = ChannelOf(Settled(CueLayout::Channels34), 2, 4);
  const double ownStep = MaxStep(heard);
  // Each switch falls two frames earlier in deck B's cycle (48 frames) than the one before,
  // after the last one's ramp has ended. The steps are measured across the switches too.
  constexpr int kFramesBetweenSwitches = 1006;
  for (int i = 0; i < kRate / kDeckBHz; i += 2) {
    Mix().Cue().SetCue(MixLines::DeckB, i % 4 != 0);
    const std::vector<float> during =
        ChannelOf(offline.Render(kFramesBetweenSwitches, CueLayout::Channels34), 2, 4);
    heard.insert(heard.end(), during.begin(), during.end());
  }
  EXPECT_LE(MaxStep(heard), ownStep * 1.03);
}

}  // namespace
