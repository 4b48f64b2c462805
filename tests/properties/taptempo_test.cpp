/*
 * Checks TapTempo over a stepped clock and ApplyTempo over a library. Each tap measures the
 * interval since the previous tap and updates the current tempo. DisplayTick refreshes the shown
 * texts: the tempo with three whole digits, such as "064.00", and the average error. Zero or
 * negative intervals are not counted. Numeric entry replaces tapping with the typed number.
 * ScaleTempo doubles or halves the current tempo, or the typed number. ApplyTempo stores a tempo
 * in the record and the row, and asks for a deck refresh only when the tempo comes from a deck.
 */
#include "properties/taptempo.h"

#include "library/libraryfixture.h"
#include "support/steppedclock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The clock starts at noon, 12 × 3600 s, and the meter starts from a stored tempo of 128.
class TapTempoTest : public ::testing::Test {
protected:
  // Taps `count` times, `intervalSeconds` apart, with a display tick after each.
  void TapEvery(double intervalSeconds, int count) {
    // The clock steps before each tap, so every measured interval is exactly intervalSeconds.
    for (int tap = 0; tap < count; ++tap) {
      clock.Step(intervalSeconds);
      meter.Tap();
      meter.DisplayTick();
    }
  }

  SteppedClock clock{12 * 3600};
  TapTempo meter{clock, 128};
};

TEST_F(TapTempoTest, ShowsTheStoredTempoUntilTheFirstTapWhichWeighsItAQuarter) {
  meter.DisplayTick();
  EXPECT_EQ(meter.BeatText(), "128.00");
  meter.Tap();  // measured from midnight: adds almost nothing
  meter.DisplayTick();
  // The first interval is twelve hours, worth under 0.01 BPM, so the tempo is about 128 / 4 = 32.
  EXPECT_NEAR(meter.CurrentTempo(), 32, 0.01);
  EXPECT_EQ(meter.ErrorText(), "Average Error: 100%");
}

TEST_F(TapTempoTest, DoubleAndHalveCorrectTheTempoAtOnceAndTheTapsThatFollow) {
  meter.ScaleTempo(0.5);
  EXPECT_EQ(meter.BeatText(), "064.00");
  EXPECT_EQ(meter.TempoToApply(), 64);
  // Halving shows 64 at once. Taps a second apart then settle near 60, and doubling that gives
  // about 120.
  TapEvery(1.0, 40);  // taps a second apart: 60 BPM
  EXPECT_NEAR(meter.CurrentTempo(), 60, 0.5);
  meter.ScaleTempo(2);
  EXPECT_NEAR(meter.TempoToApply(), 120, 1);
  EXPECT_EQ(meter.BeatText(), meter.BoxText());
  // Typed: the number in the box is what doubles.
  meter.SetNumericEntry(true);
  meter.SetTypedText("87.5");
  // 87.5 typed and doubled gives 175.
  meter.ScaleTempo(2);
  EXPECT_EQ(meter.BoxText(), "175.00");
  EXPECT_EQ(meter.TempoToApply(), 175);
}

TEST_F(TapTempoTest, TapsHalfASecondApartSettleAt120WithLittleError) {
  TapEvery(0.5, 60);
  EXPECT_EQ(meter.BeatText(), "120.00");
  EXPECT_EQ(meter.BoxText(), "120.00");
  EXPECT_TRUE(meter.ErrorText() == "Average Error: 0%" || meter.ErrorText() == "Average Error: 1%")
      << meter.ErrorText().toStdString();
}

TEST_F(TapTempoTest, HalfBeatShowsHalfWhileTheTempoItselfIsTapped) {
  meter.SetHalfBeat(true);
  // Taps 0.25 s apart are 240 BPM; half beat shows 120 but applies 240.
  TapEvery(0.25, 60);
  EXPECT_EQ(meter.BeatText(), "120.00");
  EXPECT_NEAR(meter.TempoToApply(), 240, 0.01);
}

TEST_F(TapTempoTest, AvgBecomesUsableAtTheSixtyFirstTap) {
  TapEvery(0.5, 60);
  EXPECT_FALSE(meter.AverageEnabled());
  // The average becomes available only with the 61st tap.
  TapEvery(0.5, 1);
  EXPECT_TRUE(meter.AverageEnabled());
  meter.UseAverage();
  EXPECT_LT(meter.CurrentTempo(), 120);  // the early taps pull the mean down
}

TEST_F(TapTempoTest, ResetClearsTheMeasurementAndTheSafetyBar) {
  TapEvery(0.5, 5);
  EXPECT_TRUE(meter.SafetyEnabled());
  // After 5 taps 0.5 s apart the safety value is 2.5.
  EXPECT_DOUBLE_EQ(meter.SafetyValue(), 2.5);
  meter.Reset();
  EXPECT_EQ(meter.BeatCount(), 0);
  EXPECT_FALSE(meter.SafetyEnabled());
  EXPECT_EQ(meter.CurrentTempo(), 0);
}

TEST_F(TapTempoTest, ZeroAndNegativeIntervalsAreIgnored) {
  TapEvery(0.5, 10);
  const double before = meter.CurrentTempo();
  meter.Tap();     // the same instant again
  clock.Set(0.2);  // past midnight
  meter.Tap();
  // Neither the repeated instant nor the jump back below the last tap time adds a beat or moves
  // the tempo.
  EXPECT_EQ(meter.BeatCount(), 10);
  EXPECT_DOUBLE_EQ(meter.CurrentTempo(), before);
  clock.Step(0.5);
  meter.Tap();  // the next tap measures from the last one taken
  EXPECT_EQ(meter.BeatCount(), 11);
}

TEST_F(TapTempoTest, NumericEntryTakesTheTypedNumberAndRefusesTaps) {
  meter.SetNumericEntry(true);
  meter.SetTypedText("95.5");
  meter.Tap();
  meter.DisplayTick();
  EXPECT_EQ(meter.BeatCount(), 0);
  EXPECT_EQ(meter.BeatText(), "095.50");
  EXPECT_DOUBLE_EQ(meter.TempoToApply(), 95.5);
  meter.SetTypedText("quick");
  // Text without a number gives a tempo of 0.
  EXPECT_EQ(meter.TempoToApply(), 0);
}

// Uses the same context as the properties tests, with refresh requests recorded in refreshed.
class ApplyTempoTest : public LibraryTest {
protected:
  SongContext Context() {
    return {songs, library, &display, [this](int songIndex) { refreshed.push_back(songIndex); }};
  }
  std::vector<int> refreshed;
};

TEST_F(ApplyTempoTest, FromADeckStoresShowsInTheRowAndRefreshesTheDecks) {
  const int index = library.AddToPlayList(WriteFile("a.mp3"), kNoDeckLoad, ColumnFit::Now);
  ApplyTempo(Context(), index, 95.5, TempoOrigin::Deck);
  EXPECT_FLOAT_EQ(Song(index).BPM, 95.5f);
  // The row shows the stored tempo with two decimals.
  EXPECT_EQ(library.Playlist().RowAt(0).texts[PlaylistModel::ColBPM], "95.50");
  EXPECT_EQ(refreshed, std::vector<int>{index});
}

TEST_F(ApplyTempoTest, FromThePropertiesDialogLeavesTheDecksToItsOk) {
  const int index = library.AddToPlayList(WriteFile("a.mp3"), kNoDeckLoad, ColumnFit::Now);
  // A tempo from the properties dialog asks for no refresh; the dialog's own Save does that.
  ApplyTempo(Context(), index, 120, TempoOrigin::Properties);
  EXPECT_FLOAT_EQ(Song(index).BPM, 120);
  EXPECT_TRUE(refreshed.empty());
}

TEST_F(ApplyTempoTest, ASongWhoseRowIsGoneStillTakesTheTempo) {
  const int index = library.AddToPlayList(WriteFile("a.mp3"), kNoDeckLoad, ColumnFit::Now);
  // Clearing the playlist removes the row but not the song's record.
  library.Playlist().Clear();
  ApplyTempo(Context(), index, 100, TempoOrigin::Deck);
  EXPECT_FLOAT_EQ(Song(index).BPM, 100);
  EXPECT_EQ(refreshed, std::vector<int>{index});
  ApplyTempo(Context(), 0, 100, TempoOrigin::Deck);  // no song: nothing happens
  EXPECT_EQ(refreshed.size(), 1u);
}

}  // namespace
