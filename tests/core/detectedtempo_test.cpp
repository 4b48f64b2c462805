#include "analysis/analysisservice.h"
#include "analysis/drumsynth.h"
#include "analysis/memorysound.h"
#include "core/analysisfeed.h"
#include "core/deckfixture.h"
#include "support/testfiles.h"

#include <QTemporaryDir>

namespace {

class DetectedTempoTest : public DeckFixture {
protected:
  // A song without a tempo of its own whose analysis found `detectedBpm`.
  QString AddDetected(const QString& title, float detectedBpm) {
    const QString key = AddSong(title, 0);
    songs.Find(SongIndexFromKey(key))->DetectedBPM = detectedBpm;
    return key;
  }
};

TEST_F(DetectedTempoTest, DeckShowsTheDetectedTempoMarkedAndAsHeardWithThePitch) {
  LoadOpen(kDeckA, AddDetected("A", 128.4f));
  EXPECT_EQ(controls.TempoText(kDeckA), "~128");
  console.Faders().PitchScrolled(kDeckA, 20);  // rate 1.04
  EXPECT_EQ(controls.TempoText(kDeckA), "~133");
  LoadOpen(kDeckB, AddSong("B", 100));
  console.Faders().PitchScrolled(kDeckB, 12);  // rate 0.96
  EXPECT_EQ(controls.TempoText(kDeckB), "096");
  // A new load plays at normal speed again, and the deck says so.
  LoadOpen(kDeckB, AddSong("C", 100));
  EXPECT_EQ(controls.TempoText(kDeckB), "100");
}

TEST_F(DetectedTempoTest, TempoMatchGoesByTheDetectedTempoWhereNoneIsStored) {
  const QString a = AddDetected("A", 120);
  LoadOpen(kDeckA, a);
  LoadOpen(kDeckB, AddSong("B", 126));
  console.Faders().MatchTempo(kDeckA);
  EXPECT_DOUBLE_EQ(playerA.Rate(), 1.05);
  EXPECT_EQ(controls.TempoText(kDeckA), "~126");
  // Matching never stores the detected tempo as the song's own.
  EXPECT_EQ(songs.Find(SongIndexFromKey(a))->BPM, 0);
}

TEST_F(DetectedTempoTest, AStoredTempoWinsOverTheDetectedOne) {
  const QString key = AddSong("A", 100);
  songs.Find(SongIndexFromKey(key))->DetectedBPM = 140;
  LoadOpen(kDeckA, key);
  EXPECT_EQ(controls.TempoText(kDeckA), "100");
}

TEST_F(DetectedTempoTest, FeedAsksForTheDecksSongsFirstThenThePlaylistAndTakesTempos) {
  QTemporaryDir folder;
  // Every song sounds like a 140 BPM techno beat.
  AnalysisService analysis(folder.filePath("cache"), [](const QString&, QString&) {
    const drumsynth::Pattern techno{"x...x...x...x...", "", "oooooooooooooooo", ""};
    std::unique_ptr<AudioDecoder> sound =
        std::make_unique<MemorySound>(drumsynth::Render(techno, 140, 12, 22050), 22050);
    return sound;
  });
  const QString first = AddSong("first");
  const QString second = AddSong("second", 90);
  const QString onDeck = AddSong("ondeck");
  for (const QString& key : {first, second, onDeck}) {
    WriteTestFile(folder.filePath(songs.Find(SongIndexFromKey(key))->Title + ".wav"), "x");
    songs.Find(SongIndexFromKey(key))->FilePath =
        folder.filePath(songs.Find(SongIndexFromKey(key))->Title + ".wav");
  }
  LoadOpen(kDeckB, onDeck);
  AnalysisFeed feed(analysis, songs, rows, decks, controls, console.Transport());
  const auto path = [&](const QString& key) { return songs.Find(SongIndexFromKey(key))->FilePath; };
  EXPECT_EQ(feed.WantedPaths(),
            (QStringList{path(onDeck), path(first), path(second), path(onDeck)}));

  ASSERT_TRUE(WaitFor([&] { return analysis.DoneCount() == 3; }, 20000));
  const SongRecord& detected = *songs.Find(SongIndexFromKey(first));
  EXPECT_NEAR(detected.DetectedBPM, 140, 0.5);
  EXPECT_EQ(detected.BPM, 0);
  EXPECT_EQ(rows.RowAt(rows.RowOfKey(first)).texts[PlaylistModel::ColBPM],
            "~" + QString::number(static_cast<double>(detected.DetectedBPM), 'f', 2));
  // A song with a tempo of its own keeps showing it.
  EXPECT_EQ(rows.RowAt(rows.RowOfKey(second)).texts[PlaylistModel::ColBPM], "90.00");
  const SongRecord& deckSong = *songs.Find(SongIndexFromKey(onDeck));
  EXPECT_NEAR(deckSong.DetectedBPM, 140, 0.5);
  EXPECT_EQ(controls.TempoText(kDeckB), DeckTransport::HeardTempoText(deckSong, 1));
  EXPECT_TRUE(controls.TempoText(kDeckB).startsWith("~1"));
}

}  // namespace
