/*
 * Checks that a song with no tempo of its own falls back on the tempo its analysis detected, and
 * checks the AnalysisFeed that gets those tempos. The deck shows a detected tempo marked with "~"
 * and scaled by the pitch rate, tempo matching uses it, and a stored tempo wins over it. The
 * analysis tests build an AnalysisService over a temporary cache folder with a decoder factory,
 * then an AnalysisFeed over the songs, rows, decks, controls and transport. They wait on the
 * feed's signals to check its progress text and how often that text changes, when it sends a new
 * order, and that it asks for deck songs first and writes results back.
 */
#include "analysis/analysisservice.h"
#include "analysis/drumsynth.h"
#include "analysis/memorysound.h"
#include "core/analysisfeed.h"
#include "core/deckfixture.h"
#include "support/testfiles.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

namespace {

class DetectedTempoTest : public DeckFixture {
protected:
  // A song without a tempo of its own whose analysis found `detectedBpm`.
  QString AddDetected(const QString& title, float detectedBpm) {
    // A stored tempo of 0 is what marks the song as having no tempo of its own; the detected value
    // is then set on the record directly.
    const QString key = AddSong(title, 0);
    songs.Find(SongIndexFromKey(key))->DetectedBPM = detectedBpm;
    return key;
  }
};

TEST_F(DetectedTempoTest, DeckShowsTheDetectedTempoMarkedAndAsHeardWithThePitch) {
  LoadOpen(kDeckA, AddDetected("A", 128.4f));
  // 128.4 shows as "~128": the whole number only, with "~" marking a detected tempo.
  EXPECT_EQ(controls.TempoText(kDeckA), "~128");
  console.Faders().PitchScrolled(kDeckA, 20);  // rate 1.04
  // 128.4 × 1.04 = 133.536 shows as 133, so the heard tempo drops its fraction rather than
  // rounding.
  EXPECT_EQ(controls.TempoText(kDeckA), "~133");
  LoadOpen(kDeckB, AddSong("B", 100));
  console.Faders().PitchScrolled(kDeckB, 12);  // rate 0.96
  // A stored tempo has no "~" and is padded to three digits: 100 × 0.96 = 96 shows as "096".
  EXPECT_EQ(controls.TempoText(kDeckB), "096");
  // A new load plays at normal speed again, and the deck says so.
  LoadOpen(kDeckB, AddSong("C", 100));
  // Deck B was pitched to 0.96 before; the new load must reset the rate, or this would read "096".
  EXPECT_EQ(controls.TempoText(kDeckB), "100");
}

TEST_F(DetectedTempoTest, TempoMatchGoesByTheDetectedTempoWhereNoneIsStored) {
  const QString a = AddDetected("A", 120);
  LoadOpen(kDeckA, a);
  LoadOpen(kDeckB, AddSong("B", 126));
  console.Faders().MatchTempo(kDeckA);
  // Matching deck A's detected 120 to deck B's stored 126 gives a rate of 126 / 120 = 1.05.
  EXPECT_DOUBLE_EQ(playerA.Rate(), 1.05);
  EXPECT_EQ(controls.TempoText(kDeckA), "~126");
  // Matching never stores the detected tempo as the song's own.
  EXPECT_EQ(songs.Find(SongIndexFromKey(a))->BPM, 0);
}

TEST_F(DetectedTempoTest, AStoredTempoWinsOverTheDetectedOne) {
  const QString key = AddSong("A", 100);
  songs.Find(SongIndexFromKey(key))->DetectedBPM = 140;
  LoadOpen(kDeckA, key);
  // The stored 100 is shown, not the detected 140.
  EXPECT_EQ(controls.TempoText(kDeckA), "100");
}

TEST(AnalysisProgress, CountsInEnglishWithThousandsSeparated) {
  QTemporaryDir folder;
  // The factory returns no decoder, so no file can be decoded.
  AnalysisService analysis(folder.filePath("cache"), [](const QString&, QString&) {
    return std::unique_ptr<AudioDecoder>();
  });
  DeckRig rig;
  AnalysisFeed feed(analysis, rig.songs, rig.rows, rig.decks, rig.controls,
                    rig.console.Transport());
  // Before any order is given there is nothing in progress, so the text is empty.
  EXPECT_EQ(feed.ProgressText(), "");
  QStringList paths;
  for (int i = 0; i < 8192; ++i) {
    paths << QString("/none/%1.mp3").arg(i);
  }
  analysis.SetOrder(paths);
  // The count starts at 1, not 0, and the total 8192 gets a comma as its thousands separator.
  EXPECT_EQ(feed.ProgressText(), "Analysing 1 of 8,192");
}

TEST(AnalysisProgress, ChangesAFewTimesASecondAtMostAndShowsTheEndAtOnce) {
  QTemporaryDir folder;
  AnalysisService analysis(folder.filePath("cache"), [](const QString&, QString&) {
    return std::unique_ptr<AudioDecoder>();
  });
  DeckRig rig;
  constexpr int kSongs = 300;
  // Files that cannot be decoded: each is done with at once, for good.
  for (int i = 0; i < kSongs; ++i) {
    const QString path = folder.filePath(QString("song %1.wav").arg(i));
    WriteTestFile(path, "x");
    rig.songs.Find(SongIndexFromKey(rig.AddSong(QString("song %1").arg(i))))->FilePath = path;
  }
  AnalysisFeed feed(analysis, rig.songs, rig.rows, rig.decks, rig.controls,
                    rig.console.Transport());
  QStringList progress;
  QObject::connect(&feed, &AnalysisFeed::progressChanged,
                   [&](const QString& text) { progress << text; });
  QElapsedTimer clock;
  clock.start();
  ASSERT_TRUE(
      WaitFor([&] { return analysis.WantedCount() == kSongs && progress.endsWith(""); }, 20000));
  EXPECT_EQ(analysis.DoneCount(), kSongs);
  EXPECT_EQ(progress.first(), QString("Analysing 1 of %1").arg(kSongs));
  // The order's text, one for each interval that passed, and the end.
  EXPECT_LE(progress.size(), 2 + clock.elapsed() / AnalysisFeed::kProgressIntervalMs + 1);
}

TEST(AnalysisOrder, IsGivenAgainWhenThePlaylistsSongsChangeNotWhenItsRowsMove) {
  QTemporaryDir folder;
  AnalysisService analysis(folder.filePath("cache"), [](const QString&, QString&) {
    return std::unique_ptr<AudioDecoder>();
  });
  DeckRig rig;
  // Files that cannot be decoded: each is done with for good, never tried again.
  for (const char* title : {"b", "c", "a"}) {
    const QString path = folder.filePath(QString(title) + ".wav");
    WriteTestFile(path, "x");
    rig.songs.Find(SongIndexFromKey(rig.AddSong(title)))->FilePath = path;
  }
  AnalysisFeed feed(analysis, rig.songs, rig.rows, rig.decks, rig.controls,
                    rig.console.Transport());
  int settled = 0;
  QObject::connect(&feed, &AnalysisFeed::resultsTaken, [&settled] { ++settled; });
  // Both conditions are needed: the first results must be taken and all three files done before
  // the rows are moved.
  ASSERT_TRUE(WaitFor([&] { return settled > 0 && analysis.DoneCount() == 3; }));
  settled = 0;
  rig.rows.HeaderClick(PlaylistModel::ColTitle);
  // Sorting and moving rows change only the order of the playlist, not which songs it holds.
  rig.rows.MoveRow(0, 3);
  // Longer than the feed gathers changes: a new order would have been given meanwhile.
  (void)WaitFor([] { return false; }, 2 * AnalysisFeed::kOrderDelayMs);
  EXPECT_EQ(settled, 0);
  EXPECT_EQ(analysis.WantedCount(), 3);
  // A new song changes the set of songs, so a new order with four paths must follow.
  rig.AddSong("d");
  ASSERT_TRUE(WaitFor([&] { return analysis.WantedCount() == 4; }));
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
  // The deck's song comes first, then every playlist row in order, so onDeck appears twice: once
  // for deck B and once for its row.
  EXPECT_EQ(feed.WantedPaths(),
            (QStringList{path(onDeck), path(first), path(second), path(onDeck)}));

  QStringList progress;
  QObject::connect(&feed, &AnalysisFeed::progressChanged,
                   [&](const QString& text) { progress << text; });
  // Three files are done although four paths were wanted, because onDeck's path appears twice.
  ASSERT_TRUE(WaitFor([&] { return analysis.DoneCount() == 3; }, 20000));
  EXPECT_EQ(progress.value(0), "Analysing 1 of 3");
  EXPECT_EQ(progress.last(), "");
  for (const QString& key : {first, second, onDeck}) {
    EXPECT_TRUE(rows.data(rows.index(rows.RowOfKey(key), 0), PlaylistModel::AnalysedRole).toBool());
  }
  // A row added later for a song already analysed takes its result at once.
  const QString again = AddSong("again");
  songs.Find(SongIndexFromKey(again))->FilePath = path(first);
  // The new row points at first's file, which is already analysed, so it gets a detected tempo
  // without new decoding.
  ASSERT_TRUE(WaitFor([&] { return songs.Find(SongIndexFromKey(again))->DetectedBPM > 0; }));
  const SongRecord& detected = *songs.Find(SongIndexFromKey(first));
  EXPECT_NEAR(detected.DetectedBPM, 140, 0.5);
  EXPECT_EQ(detected.BPM, 0);
  // The playlist shows a detected tempo with "~" and two decimals, where the deck shows a whole
  // number.
  EXPECT_EQ(rows.RowAt(rows.RowOfKey(first)).texts[PlaylistModel::ColBPM],
            "~" + QString::number(static_cast<double>(detected.DetectedBPM), 'f', 2));
  // A song with a tempo of its own keeps showing it.
  EXPECT_EQ(rows.RowAt(rows.RowOfKey(second)).texts[PlaylistModel::ColBPM], "90.00");
  const SongRecord& deckSong = *songs.Find(SongIndexFromKey(onDeck));
  EXPECT_NEAR(deckSong.DetectedBPM, 140, 0.5);
  // At rate 1 the deck shows the detected tempo as heard, which starts "~1" for a value near 140.
  EXPECT_EQ(controls.TempoText(kDeckB), DeckTransport::HeardTempoText(deckSong, 1));
  EXPECT_TRUE(controls.TempoText(kDeckB).startsWith("~1"));
}

}  // namespace
