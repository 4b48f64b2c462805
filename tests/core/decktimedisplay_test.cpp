#include "deckfixture.h"
#include "engine/audioengine.h"

namespace {

TEST(DeckTimeTextTest, SplitsIntoMinutesSecondsAndHundredths) {
  const struct {
    double seconds;
    const char* shown;
  } cases[] = {
      {0, "00:00:00"},
      {83.456, "01:23:45"},
      {150, "02:30:00"},
      {62 * 60 + 5.5, "62:05:50"},
      {100 * 60 + 7.5, "100:07:50"},  // minutes are not limited to two digits
      {-5.3, "00:-05:-30"},           // past the end: minus signs
      {-65.25, "-01:-05:-25"},
      {59.999, "00:59:99"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DeckTimeText(SplitDeckTime(c.seconds)), c.shown) << c.seconds;
  }
}

class DeckTimeDisplayTest : public DeckFixture {
protected:
  void SetUp() override {
    key = AddSong("Song", 0, -3000, "Artist");
    LoadOpen(kDeckA, key, 200);
  }
  QString key;
};

TEST_F(DeckTimeDisplayTest, ElapsedModeGrowsTheBarFromTheLeft) {
  ASSERT_FALSE(decks[kDeckA].TrySetTimeMode(0));
  playerA.RaiseTimer(50);
  EXPECT_EQ(controls.TimeText(kDeckA), "00:50:00");
  const auto bar = controls.TimeBar(kDeckA);
  EXPECT_TRUE(bar.painted);
  EXPECT_EQ(bar.fromTwips, 0);
  EXPECT_EQ(bar.toTwips, 964);  // 963.75 to the nearest
}

TEST_F(DeckTimeDisplayTest, RemainingModeShrinksTheBarFromTheRight) {
  for (int mode : {1, 2}) {  // pressed and greyed both show remaining time
    ASSERT_FALSE(decks[kDeckA].TrySetTimeMode(mode));
    playerA.RaiseTimer(50);
    EXPECT_EQ(controls.TimeText(kDeckA), "02:30:00");
    EXPECT_EQ(controls.TimeBar(kDeckA).fromTwips, 964);
    EXPECT_EQ(controls.TimeBar(kDeckA).toTwips, 3855);
  }
}

TEST_F(DeckTimeDisplayTest, FollowsALengthFoundAfterTheOpen) {
  ASSERT_FALSE(decks[kDeckA].TrySetTimeMode(1));
  playerA.ChangeDuration(400);  // the song holds twice what its file stated
  playerA.RaiseTimer(300);
  EXPECT_EQ(decks[kDeckA].DeckDuration, 400);
  EXPECT_EQ(controls.TimeText(kDeckA), "01:40:00");
  EXPECT_EQ(controls.TimeBar(kDeckA).fromTwips, 2891);  // 3855 * 3 / 4, to the nearest
}

TEST_F(DeckTimeDisplayTest, BarPositionsRoundHalvesToEven) {
  // 3855 * t / 771 is exactly 5 * t: choose durations that land on halves.
  decks[kDeckA].DeckDuration = 3855 * 2;
  ASSERT_FALSE(decks[kDeckA].TrySetTimeMode(0));
  playerA.RaiseTimer(5);  // 2.5 -> 2
  EXPECT_EQ(controls.TimeBar(kDeckA).toTwips, 2);
  playerA.RaiseTimer(7);  // 3.5 -> 4
  EXPECT_EQ(controls.TimeBar(kDeckA).toTwips, 4);
}

TEST_F(DeckTimeDisplayTest, ADeckWithoutDurationIgnoresTimerEvents) {
  playerA.RaiseTimer(50);
  const QString shown = controls.TimeText(kDeckA);
  const auto bar = controls.TimeBar(kDeckA);
  decks[kDeckA].DeckDuration = 0;
  playerA.RaiseTimer(100);
  EXPECT_EQ(controls.TimeText(kDeckA), shown);
  EXPECT_EQ(controls.TimeBar(kDeckA).toTwips, bar.toTwips);
  // A file of no length: its player ticks at 0 to a deck whose duration is 0.
  LoadOpen(kDeckB, AddSong("Empty"), 0);
  playerB.RaiseTimer(0);
  EXPECT_EQ(controls.TimeText(kDeckB), "00:00:00");
}

TEST_F(DeckTimeDisplayTest, MinimizedTheRunningDeckWritesTheCaptionWithTheMarquee) {
  qint64 nowMs = 0;
  console.TimeDisplay().SetClock([&] { return nowMs; });
  console.Transport().PlayButton(kDeckA);  // MarqueeText: "Artist - Song   •   Artist - Song"
  controls.SetWindowMinimized(true);
  ASSERT_FALSE(decks[kDeckA].TrySetTimeMode(0));
  playerA.RaiseTimer(83.456);
  nowMs += 40;
  playerA.RaiseTimer(83.456);
  EXPECT_EQ(controls.caption(), "01:23 Artist - Song   \u2022   ");
  EXPECT_EQ(controls.TimeText(kDeckA), "00:00:00");  // the digits wait for the window
  nowMs = DeckTimeDisplay::kMarqueeStepMs;  // one step of the pace moves the text one character
  playerA.RaiseTimer(83.456);
  EXPECT_EQ(controls.caption(), "01:23 rtist - Song   \u2022   A");
}

// Over ten seconds of player ticks at the engine's cadence, one or both decks running.
TEST_F(DeckTimeDisplayTest, TheMarqueeMovesAboutThreeCharactersASecondHoweverManyDecksRun) {
  decks.MarqueeText = QString(200, 'x');  // long enough not to start again
  for (int running : {1, 2}) {
    SCOPED_TRACE(running);
    qint64 nowMs = 0;
    console.TimeDisplay().SetClock([&] { return nowMs; });
    decks.MarqueePos = 0;
    for (; nowMs <= 10000; nowMs += AudioEngine::kTickMs) {
      for (int deck = 0; deck < running; ++deck) {
        console.TimeDisplay().DisplayTime(deck, 1);
      }
    }
    EXPECT_GE(decks.MarqueePos, 28);
    EXPECT_LE(decks.MarqueePos, 32);
  }
}

TEST_F(DeckTimeDisplayTest, MarqueeStartsAgainAfterTheFirstCopy) {
  qint64 nowMs = 0;
  console.TimeDisplay().SetClock([&] { return nowMs; });
  console.TimeDisplay().DisplayTime(kDeckA, 1);
  decks.MarqueeText = "ab   \u2022   ab";  // 12 characters: restarts when the position reaches 8
  decks.MarqueePos = 7;
  nowMs = DeckTimeDisplay::kMarqueeStepMs;
  console.TimeDisplay().DisplayTime(kDeckA, 1);
  EXPECT_EQ(decks.MarqueePos, 1);
}

TEST_F(DeckTimeDisplayTest, MinimizedADeckThatIsNotRunningLeavesTheCaptionAlone) {
  controls.SetWindowMinimized(true);
  ASSERT_FALSE(decks[kDeckA].TrySetTimeMode(0));
  controls.SetCaption("before");
  playerA.RaiseTimer(10);
  EXPECT_EQ(controls.caption(), "before");
  // With no marquee text yet, a running deck shows its time and one space.
  playerA.Run();
  playerA.RaiseTimer(10);
  EXPECT_EQ(controls.caption(), "00:10 ");
}

TEST_F(DeckTimeDisplayTest, MarksShowPunchPointsThenEveryCueSet) {
  SongRecord* song = songs.Find(1);
  song->PunchIn = 0;
  song->PunchOut = 100;
  song->CueTime[0] = 50;   // cue 1
  song->CueTime[1] = 150;  // cue 2
  song->CueTime[3] = 180;  // cue 4, after the empty cue 3 (a hot cue pad left empty)
  console.TimeDisplay().DrawMarks(kDeckA);
  const auto& marks = controls.Marks(kDeckA);
  ASSERT_EQ(marks.size(), 5u);
  using Mark = ConsoleControls::StripMark;
  EXPECT_EQ(marks[0].kind, Mark::Punch);
  EXPECT_FLOAT_EQ(marks[0].leftTwips, -15);
  EXPECT_FLOAT_EQ(marks[0].rightTwips, 15);
  EXPECT_EQ(marks[1].kind, Mark::Punch);
  EXPECT_FLOAT_EQ(marks[1].leftTwips, 1927.5f - 15);
  EXPECT_EQ(marks[2].kind, Mark::Cue);
  EXPECT_FLOAT_EQ(marks[3].rightTwips, 2891.25f + 15);
  EXPECT_EQ(marks[4].kind, Mark::Cue);
  EXPECT_FLOAT_EQ(marks[4].leftTwips, 3469.5f - 15);
}

TEST_F(DeckTimeDisplayTest, TheAutomixTickRedrawsTheMarksOfDecksWithADuration) {
  songs.Find(1)->CueTime[0] = 20;
  int redrawn[2] = {0, 0};
  QObject::connect(&controls, &ConsoleControls::marksChanged, [&](int deck) { ++redrawn[deck]; });
  console.AutomixTimer().setInterval(1);
  QCoreApplication::processEvents();
  EXPECT_TRUE(WaitFor([&] { return redrawn[kDeckA] > 0; }));
  EXPECT_EQ(redrawn[kDeckB], 0);
  EXPECT_EQ(controls.Marks(kDeckA).size(), 3u);
}

}  // namespace
