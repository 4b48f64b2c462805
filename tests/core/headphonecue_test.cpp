// The console's headphone controls over a fake bus: the deck buttons and their keys, the
// preview in the headphones, the mix and level, and what is kept between runs.

#include "core/headphonecue.h"

#include "config/preferencesstore.h"
#include "core/controlsurface.h"
#include "core/keyhandler.h"
#include "core/presetplayer.h"
#include "core/virtualkeys.h"
#include "deckfixture.h"
#include "platform/shiftstate.h"
#include "support/fakeheadphonebus.h"
#include "support/memorysettings.h"

namespace {

using Source = HeadphoneBus::Source;

class HeadphoneCueTest : public DeckFixture {
protected:
  HeadphoneCueTest() { decks.PresetPlayer = &presetPlayer; }

  HeadphoneCue& Cue() { return console.Headphones(); }
  void Press(int keyCode, int shift = 0) { keys.Form_KeyDown(keyCode, shift); }

  std::shared_ptr<FakeHeadphoneBus> bus = std::make_shared<FakeHeadphoneBus>();
  FakeServerPlayer presetPlayer;
  MemorySettings settings;
  PreferencesStore store{settings};
  PresetPlayer presets{decks, store};
  ControlSurface surface{decks, songs, controls, rows, console, presets};
  KeyHandler keys{surface, rows, console};
};

TEST_F(HeadphoneCueTest, CAndCommaSendTheirDeckToTheHeadphonesAndBack) {
  Cue().SetBus(bus);
  Press('C');
  EXPECT_TRUE(Cue().Cued(kDeckA));
  EXPECT_FALSE(Cue().Cued(kDeckB));
  EXPECT_TRUE(bus->cued[Source::DeckA]);
  Press(vk::kComma, CtrlBit);  // with any modifier
  EXPECT_TRUE(bus->cued[Source::DeckB]);
  Press('C');
  EXPECT_FALSE(Cue().Cued(kDeckA));
  EXPECT_FALSE(bus->cued[Source::DeckA]);
  EXPECT_TRUE(bus->cued[Source::Preview]);  // always, with a headphone output
}

TEST_F(HeadphoneCueTest, WithoutAHeadphoneOutputNothingIsSentAndTheButtonsStayAsTheyWere) {
  settings.values["Preferences/CueB"] = "1";
  bus->available = false;
  Cue().SetBus(bus);
  Cue().Restore(store);
  Press('C');
  EXPECT_FALSE(Cue().Available());
  EXPECT_FALSE(Cue().Cued(kDeckA));
  EXPECT_TRUE(Cue().Cued(kDeckB));
  EXPECT_FALSE(bus->cued[Source::DeckB]);
  EXPECT_FALSE(bus->cued[Source::Preview]);  // the preview plays to the room

  // The device reopened with headphones: what the buttons say is sent.
  bus->available = true;
  Cue().Refresh();
  EXPECT_TRUE(bus->cued[Source::DeckB]);
  EXPECT_TRUE(bus->cued[Source::Preview]);
}

TEST_F(HeadphoneCueTest, ButtonsMixAndLevelComeBackAtTheNextRun) {
  Cue().SetBus(bus);
  Cue().Restore(store);
  EXPECT_EQ(bus->mix, 0.0);  // the cue alone
  EXPECT_EQ(bus->level, 1.0);
  Press(vk::kComma);
  Cue().SetMixThousandths(250);
  Cue().SetLevelThousandths(1200);  // held to the knob's travel
  EXPECT_EQ(bus->mix, 0.25);
  EXPECT_EQ(bus->level, 1.0);
  EXPECT_EQ(Cue().Save(store), 0);

  Decks nextDecks;
  HeadphoneCue next{nextDecks};
  auto nextBus = std::make_shared<FakeHeadphoneBus>();
  next.SetBus(nextBus);
  next.Restore(store);
  EXPECT_FALSE(next.Cued(kDeckA));
  EXPECT_TRUE(next.Cued(kDeckB));
  EXPECT_EQ(next.MixThousandths(), 250);
  EXPECT_EQ(next.LevelThousandths(), 1000);
  EXPECT_TRUE(nextBus->cued[Source::DeckB]);
  EXPECT_EQ(nextBus->mix, 0.25);
}

TEST_F(HeadphoneCueTest, NoBusNoHeadphones) {
  Press('C');
  EXPECT_FALSE(Cue().Available());
  EXPECT_FALSE(Cue().Cued(kDeckA));
}

}  // namespace
