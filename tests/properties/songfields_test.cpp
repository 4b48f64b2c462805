/*
 * Checks the conversions between a SongRecord and the dialog's texts. TextsForSong fills the
 * boxes, PointsForSong turns stored seconds into point texts, and YearFromText, BpmFromText and
 * StoreFields turn them back. The volume position is the stored volume plus 6000. Cue slots with
 * no time are left out when opening, and storing fills the slots in list order.
 */
#include "properties/songfields.h"

#include <gtest/gtest.h>

namespace {

// Title and artist as stored, then the artist and title the boxes show.
struct SplitCase {
  const char* title;
  const char* artist;
  const char* shownArtist;
  const char* shownTitle;
};

class ArtistSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(ArtistSplitTest, OpensWithTheArtistSplitOffTheTitle) {
  const SplitCase c = GetParam();
  SongRecord song;
  song.Title = c.title;
  song.Artist = c.artist;
  const SongTexts texts = TextsForSong(song);
  EXPECT_EQ(texts.artist, c.shownArtist);
  EXPECT_EQ(texts.title, c.shownTitle);
  // Only the boxes change; the record waits for OK.
  EXPECT_EQ(song.Title, c.title);
}

// With no artist stored, the title is split at its first dash, with or without spaces, and the
// parts are trimmed. "A - B-C" keeps "B-C" whole. A stored artist stops the split.
INSTANTIATE_TEST_SUITE_P(
    Titles, ArtistSplitTest,
    ::testing::Values(SplitCase{"Artist - Song", "", "Artist", "Song"},
                      SplitCase{"A-B", "", "A", "B"}, SplitCase{"A - B-C", "", "A", "B-C"},
                      SplitCase{"Artist - Song", "Someone", "Someone", "Artist - Song"},
                      SplitCase{"Plain", "", "", "Plain"}));

TEST(SongFieldsTest, OpensWithTheYearOnlyWhenSetAndTheTempoWithTwoDecimals) {
  SongRecord song;
  EXPECT_EQ(TextsForSong(song).year, "");
  // Year 0 shows as empty, but tempo 0 still shows as "0.00".
  EXPECT_EQ(TextsForSong(song).bpm, "0.00");
  song.Year = 1999;
  song.BPM = 128.5f;
  EXPECT_EQ(TextsForSong(song).year, "1999");
  EXPECT_EQ(TextsForSong(song).bpm, "128.50");
}

TEST(SongFieldsTest, OffersADetectedTempoAndShowsTheFoundLoudness) {
  SongRecord song;
  EXPECT_EQ(LoudnessText(song), "Loudness: not analysed yet");
  song.DetectedBPM = 86.04f;
  song.LoudnessKnown = true;
  song.LoudnessLufs = -9.24f;
  song.TruePeakDbtp = -0.31f;
  // The song's own tempo is 0, so the detected 86.04 fills the box.
  EXPECT_EQ(TextsForSong(song).bpm, "86.04");
  // Loudness and true peak are shown to one decimal: -9.24 reads -9.2.
  EXPECT_EQ(LoudnessText(song), "Loudness -9.2 LUFS, true peak -0.3 dBTP");
}

struct YearCase {
  const char* text;
  int year;
};

class YearTest : public ::testing::TestWithParam<YearCase> {};

TEST_P(YearTest, SavesTheNumberAtTheStartOfTheBox) {
  EXPECT_EQ(YearFromText(GetParam().text), GetParam().year);
}

// A half rounds to the even year: 1999.5 gives 2000, but 1998.5 gives 1998. Leading spaces are
// skipped, and text after the number is ignored.
INSTANTIATE_TEST_SUITE_P(
    Boxes, YearTest,
    ::testing::Values(YearCase{"", 0}, YearCase{"1999", 1999}, YearCase{"1999.5", 2000},
                      YearCase{"1998.5", 1998}, YearCase{" 1975 live", 1975}, YearCase{"abc", 0},
                      YearCase{"-5", -5},
                      // Beyond the record's range the year is held at its ends.
                      YearCase{"40000", 32767}, YearCase{"-99999", -32768},
                      YearCase{"1e300", 32767}));

TEST(SongFieldsTest, TheBpmBoxSavesItsLeadingNumberOrZero) {
  EXPECT_FLOAT_EQ(BpmFromText("128.50"), 128.5f);
  EXPECT_FLOAT_EQ(BpmFromText("95.5 bpm"), 95.5f);
  EXPECT_EQ(BpmFromText("fast"), 0.0f);
  // An out-of-range tempo saves as 0, unlike the year, which is held at its ends.
  EXPECT_EQ(BpmFromText("1e300"), 0.0f);
}

TEST(SongFieldsTest, PointsOpenAsTimeTextAndDropCuesWithoutTime) {
  SongRecord song;
  song.Volume = -1500;
  song.PunchIn = 1.5;
  song.PunchOut = 200.25;
  song.CueTime[0] = 10;
  song.CueDesc[0] = "Intro";
  song.CueTime[2] = 30.5;  // slot 2 is empty: the list closes up
  // A description in a slot without a time is dropped along with the slot.
  song.CueDesc[3] = "no time";
  const SongPoints points = PointsForSong(song);
  // -1500 plus 6000 gives 4500.
  EXPECT_EQ(points.volumePosition, 4500);
  EXPECT_EQ(points.punchIn, "00:01:50");
  EXPECT_EQ(points.punchOut, "03:20:25");
  ASSERT_EQ(points.cues.size(), 2u);
  EXPECT_EQ(points.cues[0].time, "00:10:00");
  EXPECT_EQ(points.cues[0].description, "Intro");
  EXPECT_EQ(points.cues[1].time, "00:30:50");
  EXPECT_EQ(points.cues[1].description, "");
}

TEST(SongFieldsTest, StoringFillsTheCueSlotsInListOrderAndEmptiesTheRest) {
  SongRecord song;
  song.CueTime.fill(5);
  song.CueDesc.fill("old");
  SongPoints points;
  points.volumePosition = 6000;
  points.punchIn = "00:00:50";
  points.punchOut = "04:00:00";
  points.cues = {{"01:00:00", "Drop"}, {"00:10:00", ""}};
  // Cues are stored in list order, so slot 0 takes 60 s even though the second cue, at 10 s, is
  // earlier.
  StoreFields({"T", "A", "Al", "G", "2001", "120", "c"}, points, song);
  // Position 6000 minus 6000 gives volume 0.
  EXPECT_EQ(song.Volume, 0);
  // "00:00:50" is 50 hundredths, which is 0.5 s.
  EXPECT_DOUBLE_EQ(song.PunchIn, 0.5);
  EXPECT_DOUBLE_EQ(song.PunchOut, 240);
  EXPECT_DOUBLE_EQ(song.CueTime[0], 60);
  EXPECT_EQ(song.CueDesc[0], "Drop");
  EXPECT_DOUBLE_EQ(song.CueTime[1], 10);
  for (int slot = 2; slot < SongRecord::kCuePoints; ++slot) {
    EXPECT_EQ(song.CueTime[slot], 0);
    EXPECT_EQ(song.CueDesc[slot], "");
  }
  EXPECT_EQ(song.Year, 2001);
  EXPECT_FLOAT_EQ(song.BPM, 120);
}

}  // namespace
