#include "core/deckbeats.h"
#include "core/beatgridedits.h"
#include "deckfixture.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// 120 BPM from a beat at 0.1 s, bars starting on that beat.
BeatGrid Steady(double bpm = 120, double anchorSeconds = 0.1) {
  BeatGrid grid;
  grid.bpm = bpm;
  grid.anchorSeconds = anchorSeconds;
  return grid;
}

struct EditCase {
  const char* name;
  std::vector<GridEdit> edits;
  double positionSeconds;
  double bpm, anchorSeconds;
  int downbeatOffset;
};

// Each correction, made on the grid shown at the play position, and what the deck shows after.
TEST(GridCorrectionTest, EachEditMovesTheGridAsTheDjAsked) {
  const EditCase cases[] = {
      {"earlier", {GridEdit::Earlier}, 5, 120, 0.09, 0},
      {"later twice", {GridEdit::Later, GridEdit::Later}, 5, 120, 0.12, 0},
      // The beat nearest 10.13 s is beat 20, a downbeat: it stays one from the new anchor.
      {"beat here", {GridEdit::BeatHere}, 10.13, 120, 10.13, 0},
      // Beat 21 placed at 10.62 s: counted from it, the next downbeat is three beats on.
      {"beat here off the bar", {GridEdit::BeatHere}, 10.62, 120, 10.62, 3},
      {"downbeat here", {GridEdit::DownbeatHere}, 10.62, 120, 10.62, 0},
      {"nudge after beat here", {GridEdit::BeatHere, GridEdit::Later}, 10.13, 120, 10.14, 0},
      {"double", {GridEdit::Double}, 5, 240, 0.1, 0},
      {"halve", {GridEdit::Halve}, 5, 60, 0.1, 0},
      {"double then halve", {GridEdit::Double, GridEdit::Halve}, 5, 120, 0.1, 0},
  };
  for (const EditCase& c : cases) {
    GridCorrection correction;
    BeatGrid shown = Steady();
    for (const GridEdit edit : c.edits) {
      correction = gridcorrection::Edited(correction, shown, edit, c.positionSeconds);
      shown = gridcorrection::Corrected(Steady(), 0, correction);
    }
    EXPECT_DOUBLE_EQ(shown.bpm, c.bpm) << c.name;
    EXPECT_NEAR(shown.anchorSeconds, c.anchorSeconds, 1e-9) << c.name;
    EXPECT_EQ(shown.downbeatOffset, c.downbeatOffset) << c.name;
  }
}

// The DJ's corrections hold over a new analysis of the song, and a typed tempo keeps the anchor.
TEST(GridCorrectionTest, CorrectionsOutliveANewAnalysisAndATypedTempoKeepsTheAnchor) {
  GridCorrection correction = gridcorrection::Edited({}, Steady(), GridEdit::DownbeatHere, 10.62);
  const BeatGrid reanalysed = gridcorrection::Corrected(Steady(120.2, 0.13), 0, correction);
  EXPECT_DOUBLE_EQ(reanalysed.anchorSeconds, 10.62);
  EXPECT_DOUBLE_EQ(reanalysed.bpm, 120.2);

  const BeatGrid typed = gridcorrection::Corrected(Steady(), 125, {});
  EXPECT_DOUBLE_EQ(typed.bpm, 125);
  EXPECT_DOUBLE_EQ(typed.anchorSeconds, 0.1);
  EXPECT_FALSE(gridcorrection::Corrected(BeatGrid(), 125, correction).Valid());
}

TEST(BeatGridEditsTest, CorrectionsAreSavedAndReadBackBySongPath) {
  QTemporaryDir dir;
  const QString path = dir.filePath(BeatGridEdits::kFileName);
  GridCorrection correction;
  correction.anchorSeconds = 10.62;
  correction.downbeatOffset = 3;
  correction.tempoOctave = -1;
  correction.shiftSeconds = 0.01;
  {
    BeatGridEdits edits(path);
    ASSERT_FALSE(edits.Load());
    ASSERT_FALSE(edits.TrySet("/music/a b.flac", correction));
  }
  BeatGridEdits again(path);
  ASSERT_FALSE(again.Load());
  EXPECT_EQ(again.Find("/music/a b.flac"), correction);
  EXPECT_TRUE(again.Find("/music/other.flac").IsEmpty());
}

// A file that is not what Korvel writes is refused with a message and kept; the next correction
// sets it aside before it writes, so nothing in it is lost.
TEST(BeatGridEditsTest, ABrokenFileIsRefusedAndKept) {
  QTemporaryDir dir;
  const QString path = dir.filePath(BeatGridEdits::kFileName);
  const QByteArray broken = "{\"songs\": [1, 2";
  for (const QByteArray& content : {broken, QByteArray("[]")}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    QFile::remove(path + ".broken");

    BeatGridEdits edits(path);
    const std::optional<QString> refused = edits.Load();
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->contains(path)) << refused->toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), content);
    file.close();

    GridCorrection correction;
    correction.shiftSeconds = -0.01;
    ASSERT_FALSE(edits.TrySet("/music/a.flac", correction));
    QFile aside(path + ".broken");
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), content);
    BeatGridEdits again(path);
    ASSERT_FALSE(again.Load());
    EXPECT_EQ(again.Find("/music/a.flac"), correction);
  }
}

class DeckBeatsTest : public DeckFixture {
protected:
  DeckBeatsTest() {
    beats.SetAnalysedGrids([this](const QString& path) { return analysed.value(path); });
  }

  QHash<QString, BeatGrid> analysed;
  BeatGridEdits edits{QString()};
  DeckBeats beats{decks, songs, controls, console.Faders(), edits};
};

// A deck's grid comes with its song's analysis, with the song's corrections; a new song has none
// until its analysis is known; the grid goes to the deck's player.
TEST_F(DeckBeatsTest, TheDeckTakesItsSongsGridAndANewSongClearsIt) {
  analysed["/music/one.mp3"] = Steady();
  LoadOpen(kDeckA, AddSong("one"));
  EXPECT_EQ(decks[kDeckA].DeckGrid(), Steady());
  EXPECT_TRUE(playerA.Calls().contains("SetBeatGrid 0.5 0.1"));

  LoadOpen(kDeckA, AddSong("two"));
  EXPECT_FALSE(decks[kDeckA].DeckGrid().Valid());
  analysed["/music/two.mp3"] = Steady(128, 0.2);
  beats.RefreshPath("/music/two.mp3");
  EXPECT_EQ(decks[kDeckA].DeckGrid(), Steady(128, 0.2));

  playerA.RaiseTimer(10.62);
  ASSERT_FALSE(beats.TryCorrect(kDeckA, GridEdit::DownbeatHere));
  EXPECT_DOUBLE_EQ(decks[kDeckA].DeckGrid().anchorSeconds, 10.62);
  analysed["/music/two.mp3"] = Steady(128.1, 0.21);
  beats.RefreshPath("/music/two.mp3");
  EXPECT_DOUBLE_EQ(decks[kDeckA].DeckGrid().anchorSeconds, 10.62);
}

// Sync needs both decks' grids; refused, the deck says why. Taken, the deck's player follows the
// other's and the deck's rate shows the leader's tempo, beat for two where closer.
TEST_F(DeckBeatsTest, SyncNeedsBothGridsAndFollowsTheOtherDeck) {
  LoadOpen(kDeckA, AddSong("leader"));
  LoadOpen(kDeckB, AddSong("follower"));
  ASSERT_TRUE(beats.TrySetSync(kDeckB, true));
  EXPECT_FALSE(decks[kDeckB].Synced());
  EXPECT_EQ(controls.ThirdLine(kDeckB), "No beat grid: Sync needs the song's beats");

  analysed["/music/follower.mp3"] = Steady(87);
  beats.RefreshPath("/music/follower.mp3");
  ASSERT_TRUE(beats.TrySetSync(kDeckB, true));
  EXPECT_EQ(controls.ThirdLine(kDeckB), "Player A has no beat grid to sync to");
  EXPECT_EQ(playerB.Followed(), nullptr);

  analysed["/music/leader.mp3"] = Steady(174);
  beats.RefreshPath("/music/leader.mp3");
  ASSERT_FALSE(beats.TrySetSync(kDeckB, true));
  EXPECT_TRUE(decks[kDeckB].Synced());
  EXPECT_EQ(playerB.Followed(), &playerA);
  EXPECT_DOUBLE_EQ(decks[kDeckB].DeckRate, 1.0);  // 87 follows 174 beat for two

  console.Faders().PitchScrolled(kDeckA, 18);  // the leader 2 % faster
  EXPECT_DOUBLE_EQ(decks[kDeckB].DeckRate, 1.02);

  // Syncing the leader to its follower ends the follower's sync: one deck leads.
  ASSERT_FALSE(beats.TrySetSync(kDeckA, true));
  EXPECT_FALSE(decks[kDeckB].Synced());
  EXPECT_EQ(playerB.Followed(), nullptr);
  beats.EndSync(kDeckA);
  EXPECT_FALSE(decks[kDeckA].Synced());
}

// Quantize: the cue lands on the nearest beat; a deck standing at its cue stands there.
TEST_F(DeckBeatsTest, QuantizeLandsTheCueOnTheNearestBeat) {
  analysed["/music/one.mp3"] = Steady();
  LoadOpen(kDeckA, AddSong("one"));
  decks[kDeckA].DeckCuePos = 10.3;
  beats.QuantizeCue(kDeckA);
  EXPECT_DOUBLE_EQ(decks[kDeckA].DeckCuePos, 10.3);  // Quantize is off

  controls.SetQuantized(true);
  beats.QuantizeCue(kDeckA);
  EXPECT_DOUBLE_EQ(decks[kDeckA].DeckCuePos, 10.1);
  EXPECT_DOUBLE_EQ(playerA.Position(), 10.1);
}

// Automix starts on the beat only songs that suit: both gridded, tempos within 8 % (or of the
// double or half); the others start as they come, the next deck left unsynced.
TEST_F(DeckBeatsTest, BeatMatchedStartsOnlySongsWhoseTempoSuits) {
  struct Case {
    double outgoingBpm, incomingBpm;
  };
  for (const Case c : {Case{124, 140}, Case{124, 0}, Case{0, 124}}) {
    analysed["/music/out.mp3"] = c.outgoingBpm > 0 ? Steady(c.outgoingBpm) : BeatGrid();
    analysed["/music/in.mp3"] = c.incomingBpm > 0 ? Steady(c.incomingBpm) : BeatGrid();
    LoadOpen(kDeckA, AddSong("out"));
    LoadOpen(kDeckB, AddSong("in"));
    EXPECT_FALSE(beats.BeatMatchedStart(kDeckA, kDeckB, 5))
        << c.outgoingBpm << " " << c.incomingBpm;
    EXPECT_FALSE(decks[kDeckB].Synced());
  }
}

}  // namespace
