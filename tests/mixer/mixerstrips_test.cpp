/*
 * Checks how MixerStrips binds each of its kStripCount strips to a line or control of a mixer
 * device. It also checks how Build restores those bindings, or defaults, from a PreferencesStore
 * and how Save writes them back. A right-button chooser lets a strip be rebound: ticking picks an
 * entry, Done commits and Close discards. The fixture fills a FakeMixerDevices with lines and
 * controls; tests change that device or the saved settings before calling Build. The CardMixer
 * tests keep bindings by element name through MixerElements, so a binding survives when elements
 * shift places between runs.
 */
#include "mixer/mixerstrips.h"
#include "config/preferencesstore.h"
#include "platform/mixerelements.h"
#include "support/fakemixerdevice.h"
#include "support/memorysettings.h"

#include <gtest/gtest.h>

namespace {

using Line = MixerDevice::Line;
using Control = MixerDevice::Control;

// A sound card as the default bindings meet it: lines and their volume, bass and treble
// controls; tests take away what they need gone.
class MixerStripsTest : public ::testing::Test {
protected:
  // Lines have ids 1–3 and controls 101–107. Mute and Hidden Volume never appear in the chooser's
  // list.
  MixerStripsTest() {
    devices.device->lines = {{"Speakers", 1}, {"Wave Out", 2}, {"CD Audio", 3}};
    devices.device->controls = {
        {"Master Volume", 101, MixerDevice::kVolume, false, "Speakers"},
        {"Wave", 102, MixerDevice::kVolume, false, "Wave Out"},
        {"Bass", 104, MixerDevice::kBass, false, "Speakers"},
        {"Treble", 105, MixerDevice::kTreble, false, "Speakers"},
        {"Mute", 106, 1, false, "Speakers"},
        {"Hidden Volume", 107, MixerDevice::kVolume, true, "CD Audio"},
    };
  }

  // Build reads the saved bindings, so settings and devices must be set up before this is called.
  MixerStrips& Built() {
    strips.Build(store);
    return strips;
  }
  void RemoveControl(const char* name) {
    auto& controls = devices.device->controls;
    controls.erase(std::remove_if(controls.begin(), controls.end(),
                                  [&](const Control& c) { return c.name == name; }),
                   controls.end());
  }

  // Members are built in declaration order, so settings exists before store reads it and devices
  // before strips refers to it.
  FakeMixerDevices devices;
  MemorySettings settings;
  PreferencesStore store{settings};
  MixerStrips strips{devices};
};

TEST_F(MixerStripsTest, CaptionsReadMixerUntilBuilt) {
  for (int strip = 0; strip < MixerStrips::kStripCount; ++strip) {
    EXPECT_EQ(strips.Caption(strip), "MIXER");
  }
}

// The Wave Out line has id 2.
TEST_F(MixerStripsTest, WithNothingSavedStripOneTakesTheWaveLine) {
  Built();
  EXPECT_EQ(strips.Strip(1).SelectedId(), 2);
  EXPECT_EQ(strips.Caption(1), "Wave Out");
}

// The caption of a control reads "<kind> Fader for the <its line>".
TEST_F(MixerStripsTest, WithoutAWaveLineStripOneFallsBackToTheWaveControl) {
  devices.device->lines = {{"Speakers", 1}};
  Built();
  EXPECT_EQ(strips.Strip(1).SelectedId(), 102);
  EXPECT_EQ(strips.Caption(1), "Volume Fader for the Wave Out");
}

TEST_F(MixerStripsTest, WithNeitherTheCaptionReadsUndef) {
  devices.device->lines = {{"Speakers", 1}};
  RemoveControl("Wave");
  Built();
  EXPECT_EQ(strips.Caption(1), "UNDEF");
  EXPECT_EQ(strips.Strip(1).SelectedId(), MixerStrip::kNothingSelected);
}

// Strip 0 prefers the master volume control (101) over the Speakers line (1). Strips 2 and 3
// default to bass and treble.
TEST_F(MixerStripsTest, StripZeroTakesMasterVolumeNotTheFirstLine) {
  Built();
  EXPECT_EQ(strips.Strip(0).SelectedId(), 101);
  EXPECT_EQ(strips.Caption(0), "Volume Fader for the Speakers");
  EXPECT_EQ(strips.Caption(2), "Bass Fader for the Speakers");
  EXPECT_EQ(strips.Caption(3), "Treble Fader for the Speakers");
}

// Saved ids go under "CustomMixer/LineN". A saved id may name a control (104) or a line (3), and
// the caption follows which kind it is.
TEST_F(MixerStripsTest, ASavedBassControlShowsItsFaderCaption) {
  settings.values["CustomMixer/Line1"] = "104";
  settings.values["CustomMixer/Line3"] = "3";  // a line: its name
  Built();
  EXPECT_EQ(strips.Strip(1).SelectedId(), 104);
  EXPECT_EQ(strips.Caption(1), "Bass Fader for the Speakers");
  EXPECT_EQ(strips.Caption(3), "CD Audio");
}

// The device has nothing with id 999, so the caption reads UNDEF, yet Save writes "999" back
// unchanged. A 0 from Save is the success case here.
TEST_F(MixerStripsTest, ASavedBindingTheDeviceLacksReadsUndefAndIsSavedBack) {
  settings.values["CustomMixer/Line2"] = "999";
  Built();
  EXPECT_EQ(strips.Caption(2), "UNDEF");
  EXPECT_EQ(strips.Save(store), 0);
  EXPECT_EQ(store.Read(prefs::Line[2]), "999");
}

// A sound card's mixer from run to run: its elements' controls, bindings kept by name.
class CardMixer : public FakeMixerDevice {
public:
  // Controls come from the element list, and binding text and ids go through MixerElements, so
  // what is saved names an element rather than a place.
  explicit CardMixer(std::vector<MixerElementName> names) : elements(std::move(names)) {
    controls = elements.Controls();
  }
  QString BindingText(std::int32_t id) const override { return elements.BindingText(id); }
  std::optional<std::int32_t> BindingId(const QString& text) const override {
    return elements.BindingId(text);
  }
  MixerElements elements;
};

TEST_F(MixerStripsTest, ACardsBindingSurvivesAnElementAppearingBeforeIt) {
  devices.device = std::make_shared<CardMixer>(
      std::vector<MixerElementName>{{"Master", 0}, {"PCM", 0}, {"PCM", 1}});
  Built();
  // Button 2 on strip 1 opens the chooser. This device has no lines, so the list holds only the
  // three controls, and entry 2 is "PCM,1".
  strips.MouseButton(1, 2);
  QStringList texts;
  for (const auto& entry : strips.Entries()) {
    texts << entry.text;
  }
  // Each element once.
  EXPECT_EQ(texts, QStringList({"Volume Fader for the Master", "Volume Fader for the PCM",
                                "Volume Fader for the PCM,1"}));
  strips.EntryTicked(2);
  strips.Done();
  ASSERT_EQ(strips.Save(store), 0);
  EXPECT_EQ(store.Read(prefs::Line[1]), "'PCM',1");

  // The next run: a jack's element now stands first.
  auto next = std::make_shared<CardMixer>(
      std::vector<MixerElementName>{{"Headphone", 0}, {"Master", 0}, {"PCM", 0}, {"PCM", 1}});
  devices.device = next;
  MixerStrips nextRun(devices);
  nextRun.Build(store);
  EXPECT_EQ(nextRun.Caption(1), "Volume Fader for the PCM,1");
  EXPECT_EQ(nextRun.Caption(0), "Volume Fader for the Master");
  // PCM,1 now stands at place 3, so its level lands on kControlIdBase + 3 and not on whatever took
  // its old place.
  ASSERT_TRUE(nextRun.Strip(1).SetLevel(0.25));
  EXPECT_EQ(next->levels,
            (std::map<std::int32_t, double>{{MixerElements::kControlIdBase + 3, 0.25}}));

  // A run without the element: nothing is bound, and the binding is kept for its return.
  devices.device = std::make_shared<CardMixer>(std::vector<MixerElementName>{{"Master", 0}});
  // The element is gone: the caption reads UNDEF and SetLevel fails. Save still keeps "'PCM',1" so
  // the binding works again when the element returns.
  MixerStrips without(devices);
  without.Build(store);
  EXPECT_EQ(without.Caption(1), "UNDEF");
  EXPECT_FALSE(without.Strip(1).SetLevel(0.5));
  ASSERT_EQ(without.Save(store), 0);
  EXPECT_EQ(store.Read(prefs::Line[1]), "'PCM',1");
}

// The device index 0 is saved along with the default ids 101, 2, 104 and 105.
TEST_F(MixerStripsTest, SaveWritesTheDeviceAndEachBinding) {
  Built();
  EXPECT_EQ(strips.Save(store), 0);
  EXPECT_EQ(store.Read(prefs::Mixer), "0");
  EXPECT_EQ(store.Read(prefs::Line[0]), "101");
  EXPECT_EQ(store.Read(prefs::Line[1]), "2");
  EXPECT_EQ(store.Read(prefs::Line[2]), "104");
  EXPECT_EQ(store.Read(prefs::Line[3]), "105");
}

// Only button 2 opens the chooser. Lines come first, then the offered controls, and only the entry
// bound now (Bass, 104) is ticked.
TEST_F(MixerStripsTest, TheChooserListsLinesAndOfferedControlsWithTheBindingTicked) {
  Built();
  strips.MouseButton(2, 1);  // left button: nothing
  EXPECT_FALSE(strips.ChooserOpen());
  strips.MouseButton(2, 2);
  ASSERT_TRUE(strips.ChooserOpen());
  EXPECT_EQ(strips.LineStrip(), 2);
  QStringList texts;
  QStringList ticked;
  for (const auto& entry : strips.Entries()) {
    texts << entry.text;
    if (entry.ticked) {
      ticked << entry.text;
    }
  }
  EXPECT_EQ(texts, QStringList({"Speakers", "Wave Out", "CD Audio", "Volume Fader for the Speakers",
                                "Volume Fader for the Wave Out", "Bass Fader for the Speakers",
                                "Treble Fader for the Speakers"}));
  EXPECT_EQ(ticked, QStringList({"Bass Fader for the Speakers"}));
}

// Ticking an entry clears the tick on every other entry. Done binds the ticked line, id 3.
TEST_F(MixerStripsTest, TickingASecondEntryUnticksTheFirstAndDoneBindsIt) {
  Built();
  strips.MouseButton(2, 2);
  strips.EntryTicked(2);  // CD Audio
  int tickedCount = 0;
  for (const auto& entry : strips.Entries()) {
    tickedCount += entry.ticked ? 1 : 0;
  }
  EXPECT_EQ(tickedCount, 1);
  EXPECT_TRUE(strips.Entries()[2].ticked);
  strips.Done();
  EXPECT_FALSE(strips.ChooserOpen());
  EXPECT_EQ(strips.Strip(2).SelectedId(), 3);
  EXPECT_EQ(strips.Caption(2), "CD Audio");
}

// Close drops the tick, so strip 2 stays on the Bass control (104).
TEST_F(MixerStripsTest, CloseAfterTickingLeavesTheStripAsItWas) {
  Built();
  strips.MouseButton(2, 2);
  strips.EntryTicked(0);
  strips.Close();
  EXPECT_FALSE(strips.ChooserOpen());
  EXPECT_EQ(strips.Strip(2).SelectedId(), 104);
  EXPECT_EQ(strips.Caption(2), "Bass Fader for the Speakers");
}

// SetLevel reaches the device under the bound id 104, and Level reads the same value back.
TEST_F(MixerStripsTest, TheFaderMovesWhatTheStripIsBoundTo) {
  Built();
  EXPECT_TRUE(strips.Strip(2).SetLevel(0.8));
  EXPECT_DOUBLE_EQ(devices.device->levels[104], 0.8);
  EXPECT_DOUBLE_EQ(*strips.Strip(2).Level(), 0.8);
}

// Saved device index 3 names no device here, so every strip is unbound and Level gives nothing.
TEST_F(MixerStripsTest, AMissingDeviceLeavesEveryStripUndef) {
  settings.values["CustomMixer/Mixer"] = "3";
  Built();
  for (int strip = 0; strip < MixerStrips::kStripCount; ++strip) {
    EXPECT_EQ(strips.Caption(strip), "UNDEF");
    EXPECT_FALSE(strips.Strip(strip).Level());
  }
}

}  // namespace
