/*
 * Checks the wildcard matcher used by the file-type list and the name box. It also checks the type
 * list itself: which extensions its all-media row takes, and the text and patterns of chosen rows.
 */
#include "browser/filepattern.h"

#include <gtest/gtest.h>

namespace {

struct PatternCase {
  const char* name;
  const char* pattern;
  bool matches;
};

class PatternTest : public ::testing::TestWithParam<PatternCase> {};

// Matching ignores letter case, and a pattern may hold several wildcards split by semicolons, with
// a space after a semicolon ignored.
TEST_P(PatternTest, MatchesAsTheTypeListAndNameBoxMean) {
  const PatternCase& c = GetParam();
  EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
}

INSTANTIATE_TEST_SUITE_P(
    Wildcards, PatternTest,
    ::testing::Values(
        PatternCase{"song.mp3", "*.mp3", true}, PatternCase{"SONG.MP3", "*.mp3", true},
        PatternCase{"song.mp3x", "*.mp3", false}, PatternCase{"song.wav", "*.mp3;*.wav", true},
        PatternCase{"song.wav", "*.mp3; *.wav", true}, PatternCase{"README", "*.*", true},
        PatternCase{"README", "*.mp3;*.*", true}, PatternCase{"README", "*", true},
        PatternCase{"a.b.c", "*.c", true}, PatternCase{"mix1.mp3", "mix?.mp3", true},
        PatternCase{"mix10.mp3", "mix?.mp3", false}, PatternCase{"mix10.mp3", "mix*", true},
        PatternCase{"track.mp3", "t*k.m?3", true}, PatternCase{"track.mp3", "", false},
        PatternCase{"x.pls", "*.m3u;*.pls", true}));

TEST(TypePatternsTest, RowZeroHoldsEveryClassicAndModernExtensionAndPls) {
  // Row 0 must match each listed media and playlist extension but not .txt.
  const QString row0 = TypePatterns()[0].pattern;
  for (const char* name :
       {"a.wav", "a.mid", "a.mp3", "a.m3u", "a.pls", "a.asx", "a.flac", "a.ogg", "a.oga", "a.opus",
        "a.m4a", "a.mp4", "a.aac", "a.wma", "a.wv", "a.mka", "a.webm"}) {
    EXPECT_TRUE(MatchesPattern(name, row0)) << name;
  }
  EXPECT_FALSE(MatchesPattern("a.txt", row0));
  EXPECT_EQ(TypePatterns()[0].text, "Media Files (All Types)");
}

TEST(TypePatternsTest, OtherAudioFilesStandsJustBeforeAllFiles) {
  const QVector<MediaTypeRow>& rows = TypePatterns();
  // Twelve rows: playlists at 9, other audio formats at 10 and all files last at 11, with row 10's
  // text built from its own pattern.
  ASSERT_EQ(rows.size(), 12);
  EXPECT_EQ(rows[9].text, "Play Lists (*.m3u;*.pls)");
  EXPECT_EQ(rows[10].pattern,
            "*.flac;*.ogg;*.oga;*.opus;*.m4a;*.mp4;*.aac;*.wma;*.wv;*.mka;*.webm");
  EXPECT_EQ(rows[10].text, "Other Audio Files (" + rows[10].pattern + ")");
  EXPECT_EQ(rows[11].text, "All Files (*.*)");
  EXPECT_EQ(rows[11].pattern, "*.*");
  // The MP3 row also takes .m3u playlists.
  EXPECT_EQ(rows[3].text, "MP3 Files (*.mp3;*.m3u)");
  EXPECT_EQ(rows[3].pattern, "*.mp3;*.m3u");
}

}  // namespace
