#include "core/automix.h"

#include "deckfixture.h"
#include "library/playlistmodel.h"

#include <deque>
#include <optional>

namespace {

// Two decks, a playlist of displayed rows and automix over them. Time is stepped by hand: each
// step moves the playing deck's player to a position and runs one tick of tmrTimer.
class AutomixTest : public DeckFixture {
protected:
  AutomixTest() {
    automix.ConnectPlayers();
    automix.SetRandomSource([this] {
      if (draws.empty()) return 0.0;
      const double r = draws.front();
      draws.pop_front();
      return r;
    });
    decks.LiveCrossfadeSeconds = 5;
  }

  // Plays the song on deck A from 0 (200 s long).
  void PlayOnA(int song, double duration = 200) {
    LoadOpen(kDeckA, RowKey(song), duration);
    console.Transport().PlayButton(kDeckA);
  }

  // Ticks every half second from `from` to `to` seconds on the deck; returns the first position
  // at which `happened` held after the tick, or nothing.
  std::optional<double> StepUntil(int deck, double from, double to,
                                  const std::function<bool()>& happened) {
    for (double at = from; at <= to; at += 0.5) {
      Player(deck).RaiseTimer(at);
      automix.Tick();
      if (happened()) return at;
    }
    return std::nullopt;
  }

  // "One" by Ann and "Two" by Bob in the playlist, Continue pressed, "One" playing on deck A.
  void ContinueFromFirstOfTwo() {
    first = AddRow("One", "Ann");
    second = AddRow("Two", "Bob");
    automix.SetMode(PlayMode::Continue);
    PlayOnA(first);
  }

  bool Loading(int deck, int song) const {
    return decks.DeckSong[deck] == song && !decks.DeckOpen[deck];
  }

  Automix automix{decks, songs, rows, console.Transport()};
  std::deque<double> draws;
  int first = 0, second = 0;
};

TEST_F(AutomixTest, ContinueLoadsAtFifteenSecondsLeftAndStartsAtFive) {
  ContinueFromFirstOfTwo();

  const auto loadedAt = StepUntil(kDeckA, 180, 200, [&] { return Loading(kDeckB, second); });
  ASSERT_TRUE(loadedAt);
  EXPECT_EQ(*loadedAt, 184.5);  // the first tick past 184 s: 15.5 s left, 15 whole seconds
  EXPECT_EQ(decks.NextArmed[kDeckA], 1);
  EXPECT_EQ(rows.SelectedKey(), RowKey(second));
  playerB.CompleteOpen(180);

  const auto startedAt =
      StepUntil(kDeckA, *loadedAt, 200, [&] { return playerB.State() == ServerPlayer::Running; });
  ASSERT_TRUE(startedAt);
  EXPECT_EQ(*startedAt, 194.5);  // the first tick past 194 s: 5 whole seconds left
  EXPECT_EQ(decks.NextArmed[kDeckA], 0);
  EXPECT_EQ(playerA.State(), ServerPlayer::Running);  // deck A plays out
}

TEST_F(AutomixTest, SingleNeverLoadsAndAZeroLengthDeckIsSkipped) {
  first = AddRow("One", "Ann");
  AddRow("Two", "Bob");
  PlayOnA(first);
  EXPECT_FALSE(StepUntil(kDeckA, 180, 200, [&] { return decks.DeckSong[kDeckB] != 0; }));

  automix.SetMode(PlayMode::Continue);
  LoadOpen(kDeckA, RowKey(first), 0);
  automix.Tick();
  EXPECT_EQ(decks.NextArmed[kDeckA], 0);
  EXPECT_EQ(decks.DeckSong[kDeckB], 0);
}

TEST_F(AutomixTest, CrossfadeLengthZeroStartsWithLessThanASecondLeft) {
  decks.LiveCrossfadeSeconds = 0;
  ContinueFromFirstOfTwo();
  StepUntil(kDeckA, 185, 186, [] { return false; });
  playerB.CompleteOpen(100);
  const auto startedAt =
      StepUntil(kDeckA, 186, 200, [&] { return playerB.State() == ServerPlayer::Running; });
  ASSERT_TRUE(startedAt);
  EXPECT_EQ(*startedAt, 199.5);
}

// Lengths above five move the window up with the start point: the deck arms once, starts the
// other deck at L seconds left and never arms again for the same song.
TEST_F(AutomixTest, LongCrossfadesArmOnceAndStartAtTheirLength) {
  for (int crossfade : {8, 10}) {
    SCOPED_TRACE(crossfade);
    rows.Clear();
    decks.NextArmed = {};
    first = AddRow("One", "Ann");
    second = AddRow("Two", "Bob");
    AddRow("Three", "Cid");
    decks.LiveCrossfadeSeconds = static_cast<int16_t>(crossfade);
    automix.SetMode(PlayMode::Continue);
    PlayOnA(first);

    const auto loadedAt = StepUntil(kDeckA, 170, 200, [&] { return Loading(kDeckB, second); });
    ASSERT_TRUE(loadedAt);
    EXPECT_EQ(*loadedAt, 200 - (crossfade + 10) - 0.5);
    playerB.CompleteOpen(180);
    const auto startedAt =
        StepUntil(kDeckA, *loadedAt, 200, [&] { return playerB.State() == ServerPlayer::Running; });
    ASSERT_TRUE(startedAt);
    EXPECT_EQ(*startedAt, 200 - crossfade - 0.5);
    StepUntil(kDeckA, *startedAt, 200, [] { return false; });
    EXPECT_EQ(decks.DeckSong[kDeckB], second);  // the started song was never replaced
    EXPECT_EQ(playerB.State(), ServerPlayer::Running);
    console.Transport().PlayButton(kDeckB);  // pause B for the next round
  }
}

TEST_F(AutomixTest, AJumpIntoTheLastFiveSecondsLoadsNothing) {
  ContinueFromFirstOfTwo();
  StepUntil(kDeckA, 100, 101, [] { return false; });
  StepUntil(kDeckA, 196, 200, [] { return false; });
  EXPECT_EQ(decks.DeckSong[kDeckB], 0);
  EXPECT_EQ(decks.NextArmed[kDeckA], 0);
}

TEST_F(AutomixTest, TheOtherDeckAlreadyRunningIsLeftRunning) {
  ContinueFromFirstOfTwo();
  StepUntil(kDeckA, 185, 186, [] { return false; });
  playerB.CompleteOpen(180);
  console.Transport().PlayButton(kDeckB);  // the DJ starts it early
  StepUntil(kDeckA, 186, 199, [] { return false; });
  EXPECT_EQ(playerB.State(), ServerPlayer::Running);
  EXPECT_EQ(decks.NextArmed[kDeckA], 0);
}

TEST_F(AutomixTest, ASongPlayingOnTheOtherDeckIsNeverReplaced) {
  const int playing = AddRow("On air", "Dee");
  LoadOpen(kDeckB, RowKey(playing), 30);
  console.Transport().PlayButton(kDeckB);  // the DJ runs deck B before deck A's window
  ContinueFromFirstOfTwo();
  StepUntil(kDeckA, 184, 199, [] { return false; });
  EXPECT_EQ(decks.DeckSong[kDeckB], playing);
  EXPECT_EQ(decks.NextArmed[kDeckA], 0);
  // Deck B stops before deck A's window has passed: the next song comes after all.
  playerB.FinishPlaying();
  const auto loadedAt = StepUntil(kDeckA, 190, 200, [&] { return Loading(kDeckB, second); });
  ASSERT_TRUE(loadedAt);
}

TEST_F(AutomixTest, AtTheEndOfTheListContinueLoadsNothingAndWaits) {
  AddRow("One", "Ann");
  const int last = AddRow("Two", "Bob");
  automix.SetMode(PlayMode::Continue);
  PlayOnA(last);
  EXPECT_FALSE(StepUntil(kDeckA, 180, 200, [&] { return decks.DeckSong[kDeckB] != 0; }));
  EXPECT_EQ(decks.NextArmed[kDeckA], 0);
  EXPECT_TRUE(playerB.Calls().filter("SetFileName").isEmpty());
  EXPECT_EQ(automix.PickNextSong(kDeckA), 0);
}

TEST_F(AutomixTest, ContinueFollowsTheDisplayedRowsAfterSortingAndRemoving) {
  const int charlie = AddRow("Charlie", "C");
  const int alpha = AddRow("Alpha", "A");
  const int bravo = AddRow("Bravo", "B");
  rows.HeaderClick(PlaylistModel::ColArtist);  // sorted: Alpha, Bravo, Charlie
  automix.SetMode(PlayMode::Continue);
  decks.DeckSong[kDeckA] = static_cast<int16_t>(alpha);
  EXPECT_EQ(automix.PickNextSong(kDeckA), bravo);
  rows.RemoveRowAt(rows.RowOfKey(RowKey(bravo)));
  EXPECT_EQ(automix.PickNextSong(kDeckA), charlie);
}

TEST_F(AutomixTest, ShuffleOverOneArtistClearsTheHistoryAndTakesTheLastTry) {
  const int a = AddRow("A", "Same");
  AddRow("B", "Same");
  const int c = AddRow("C", "Same");
  automix.SetMode(PlayMode::Shuffle);
  decks.DeckSong[kDeckA] = static_cast<int16_t>(a);
  draws = {0.0, 0.4, 0.9};  // rows 1, 2, 3: the third try's song stands
  EXPECT_EQ(automix.PickNextSong(kDeckA), c);
  EXPECT_TRUE(automix.Played(c));
  draws = {0.0, 0.0, 0.0};
  EXPECT_EQ(automix.PickNextSong(kDeckA), a);
  EXPECT_FALSE(automix.Played(c));  // cleared before the new pick was added
  EXPECT_TRUE(automix.Played(a));
}

TEST_F(AutomixTest, ShuffleOverFiveRowsNeverRepeatsWhileATryFindsAnotherSong) {
  std::vector<int> index;
  for (const char* name : {"A", "B", "C", "D", "E"}) index.push_back(AddRow(name, name));
  automix.SetMode(PlayMode::Shuffle);
  decks.DeckSong[kDeckA] = static_cast<int16_t>(index[4]);

  draws = {0.1};  // row 1
  EXPECT_EQ(automix.PickNextSong(kDeckA), index[0]);
  draws = {0.1, 0.1, 0.3};  // row 1 again is refused; row 2 taken
  EXPECT_EQ(automix.PickNextSong(kDeckA), index[1]);
  EXPECT_TRUE(automix.Played(index[0]));
  EXPECT_TRUE(automix.Played(index[1]));
  // Five tries that all meet played songs: history cleared, the fifth try's song stands.
  draws = {0.1, 0.3, 0.1, 0.3, 0.3};
  EXPECT_EQ(automix.PickNextSong(kDeckA), index[1]);
  EXPECT_FALSE(automix.Played(index[0]));
  EXPECT_TRUE(automix.Played(index[1]));
}

TEST_F(AutomixTest, ASongThatFailsToLoadIsSkippedAndThreeFailuresStopArming) {
  first = AddRow("One", "Ann");
  second = AddRow("Two", "Bob");
  const int third = AddRow("Three", "Cid");
  const int fourth = AddRow("Four", "Dan");
  AddRow("Five", "Eve");
  automix.SetMode(PlayMode::Continue);
  PlayOnA(first);

  ASSERT_TRUE(StepUntil(kDeckA, 185, 200, [&] { return Loading(kDeckB, second); }));
  playerB.RaiseError(5, "unreadable");
  EXPECT_EQ(decks.NextArmed[kDeckA], 0);
  ASSERT_TRUE(StepUntil(kDeckA, 186, 200, [&] { return Loading(kDeckB, third); }));
  playerB.RaiseError(5, "unreadable");
  ASSERT_TRUE(StepUntil(kDeckA, 186.5, 200, [&] { return Loading(kDeckB, fourth); }));
  playerB.RaiseError(5, "unreadable");
  EXPECT_EQ(automix.FailedLoads(), Automix::kMaxFailedLoads);

  StepUntil(kDeckA, 187, 200, [] { return false; });
  EXPECT_EQ(decks.DeckSong[kDeckB], fourth);  // nothing more was tried
  EXPECT_EQ(controls.StatusWord(kDeckB), "ERROR");
  EXPECT_NE(playerB.State(), ServerPlayer::Running);
}

TEST_F(AutomixTest, ADeckWithoutAPlayerEndsTheTickBeforeDeckB) {
  first = AddRow("One", "Ann");
  AddRow("Two", "Bob");
  automix.SetMode(PlayMode::Continue);
  LoadOpen(kDeckB, RowKey(first));
  playerB.RaiseTimer(190);
  decks.DeckPlayers[kDeckA] = nullptr;
  automix.Tick();
  EXPECT_EQ(decks.NextArmed[kDeckB], 0);
  decks.DeckPlayers[kDeckA] = &playerA;
  automix.Tick();
  EXPECT_EQ(decks.NextArmed[kDeckB], 1);
}

TEST_F(AutomixTest, AutoFocusAsksForTheFocusOnEveryTick) {
  int asked = 0;
  QObject::connect(&automix, &Automix::focusRequested, [&] { ++asked; });
  automix.Tick();
  automix.SetAutoFocus(true);
  automix.Tick();
  automix.Tick();
  EXPECT_EQ(asked, 2);
}

}  // namespace
