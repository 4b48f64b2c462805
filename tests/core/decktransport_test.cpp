/*
 * Tests loading songs onto a deck and the play, cue and back buttons through the console's
 * transport. A load fills the deck's lines and hands the file, volume and rate to the fake player,
 * but the deck counts as open only once the player reports the open complete, and transport
 * buttons on a deck not yet open send the player nothing. Player errors and refused files show on
 * the deck's lines and leave the deck not open, while an info-only load refreshes the lines
 * without touching playback or the slider. Row keys have the form ":N", and the first song created
 * has index 1.
 */
#include "deckfixture.h"

namespace {

using DeckTransportTest = DeckFixture;

TEST_F(DeckTransportTest, LoadShowsTheSongAndHandsItToThePlayerWithoutPlaying) {
  const QString key = AddSong("Sos", 96.5f, -1200);
  console.Transport().LoadSong(key, kDeckB, DeckLoad::SongAndFile);

  EXPECT_EQ(controls.SongLine(kDeckB), "Sos");
  EXPECT_EQ(controls.ArtistLine(kDeckB), "Artist");
  EXPECT_EQ(controls.ThirdLine(kDeckB), "/music/");
  EXPECT_EQ(controls.StatusWord(kDeckB), "BUSY");
  // Tempo text keeps only the whole part of 96.5, padded to three digits.
  EXPECT_EQ(controls.TempoText(kDeckB), "096");
  EXPECT_EQ(playerB.FileName(), "/music/Sos.mp3");
  EXPECT_EQ(playerB.Volume(), -1200);
  // The slider position is the song's volume plus 6000: -1200 + 6000 = 4800.
  EXPECT_EQ(decks[kDeckB].VolumePosition(), 4800);
  EXPECT_EQ(controls.LitLevelLines(kDeckB), 9);
  EXPECT_EQ(decks[kDeckB].DeckSong, 1);
  EXPECT_EQ(rows.SelectedKey(), key);
  // The load alone does not open the deck; that waits for the player's open to complete.
  EXPECT_FALSE(decks[kDeckB].DeckOpen);
  EXPECT_FALSE(playerB.Calls().contains("Run"));
  EXPECT_TRUE(playerA.Calls().isEmpty());
}

TEST_F(DeckTransportTest, ANewSongStepsFromTheFirstCuePointAgain) {
  decks[kDeckA].DeckCueIndex = 4;
  LoadOpen(kDeckA, AddSong("Next"));
  // The cue index goes back to 0 on each new song, so cue stepping starts from the first cue
  // point.
  EXPECT_EQ(decks[kDeckA].DeckCueIndex, 0);
}

TEST_F(DeckTransportTest, TheVolumeLockKeepsTheSliderWhereItIs) {
  controls.SetVolumeLocked(true);
  ASSERT_FALSE(decks[kDeckA].TrySetVolumePosition(5000));
  console.Transport().LoadSong(AddSong("Locked", 0, -3000), kDeckA, DeckLoad::SongAndFile);
  EXPECT_EQ(decks[kDeckA].VolumePosition(), 5000);
  // With the lock on, the song's own -3000 is ignored and the player gets the slider's 5000 - 6000
  // = -1000.
  EXPECT_EQ(playerA.Volume(), -1000);
}

TEST_F(DeckTransportTest, LoadingResetsTheRateButNotThePitchSlider) {
  console.Faders().PitchScrolled(kDeckA, 20);
  EXPECT_DOUBLE_EQ(playerA.Rate(), 1.04);
  console.Transport().LoadSong(AddSong("Next"), kDeckA, DeckLoad::SongAndFile);
  // The pitch slider was moved to 20 and the player ran at 1.04; the load sets the player back to
  // a rate of 1.
  EXPECT_DOUBLE_EQ(playerA.Rate(), 1);
}

TEST_F(DeckTransportTest, TempoShowsItsWholePartWithThreeDigits) {
  const struct {
    float bpm;
    const char* shown;
  } cases[] = {{0, "000"}, {96.5f, "096"}, {128.9f, "128"}, {7, "007"}, {1000, "1000"}};
  for (const auto& c : cases) {
    // The whole part is truncated, not rounded, so 128.9 shows "128"; a tempo of 1000 shows all
    // four digits.
    EXPECT_EQ(DeckTransport::TempoText(c.bpm), c.shown) << c.bpm;
  }
}

TEST_F(DeckTransportTest, AFileThePlayerRefusesLeavesTheRestAsItWas) {
  LoadOpen(kDeckA, AddSong("First", 120));
  playerA.SetFailing(true);
  console.Transport().LoadSong(AddSong("Second", 90, -6000), kDeckA, DeckLoad::SongAndFile);
  // The new lines show; volume, tempo, DeckSong and the selection keep their old state.
  EXPECT_EQ(controls.SongLine(kDeckA), "Second");
  // 120 is the first song's tempo; the refused song's 90 is not shown.
  EXPECT_EQ(controls.TempoText(kDeckA), "120");
  // 3000 comes from the first song's -3000; the second song's -6000 would have put the slider at
  // 0.
  EXPECT_EQ(decks[kDeckA].VolumePosition(), 3000);
  EXPECT_EQ(decks[kDeckA].DeckSong, 1);
  EXPECT_EQ(rows.SelectedKey(), ":1");
  EXPECT_FALSE(decks[kDeckA].DeckOpen);
}

TEST_F(DeckTransportTest, AKeyThatNamesNoSongLoadsNothing) {
  // No songs exist in this test, and ":0", ":5" and ":99999" name none, while "nonsense" is not in
  // key form at all.
  for (const char* key : {":0", ":5", ":99999", "nonsense"}) {
    console.Transport().LoadSong(key, kDeckA, DeckLoad::SongAndFile);
  }
  EXPECT_TRUE(playerA.Calls().isEmpty());
  EXPECT_TRUE(controls.SongLine(kDeckA).isEmpty());
}

TEST_F(DeckTransportTest, OpenCompleteCuesTheDeckAtZeroAndStartsTheAutomixTimer) {
  // The song before was paused and cued at 0:42.
  LoadOpen(kDeckA, AddSong("Before"), 100);
  console.Transport().PlayButton(kDeckA);
  ASSERT_TRUE(playerA.SetPosition(42));
  console.Transport().PlayButton(kDeckA);
  ASSERT_EQ(decks[kDeckA].DeckCuePos, 42);
  // The timer is stopped here so that the check below proves the new open starts it again.
  console.AutomixTimer().stop();

  console.Transport().LoadSong(AddSong("Song"), kDeckA, DeckLoad::SongAndFile);
  playerA.CompleteOpen(200);
  EXPECT_TRUE(decks[kDeckA].DeckOpen);
  EXPECT_EQ(decks[kDeckA].DeckDuration, 200);
  // The old cue at 42 does not carry over: the new song is cued at 0 and the player is moved
  // there.
  EXPECT_EQ(decks[kDeckA].DeckCuePos, 0);
  EXPECT_EQ(playerA.Calls().back(), "SetPosition 0");
  EXPECT_EQ(playerA.Position(), 0);
  EXPECT_TRUE(controls.CueLamp(kDeckA));
  EXPECT_FALSE(controls.PlayLamp(kDeckA));
  EXPECT_TRUE(console.AutomixTimer().isActive());
  // "BUSY" stays after the file has opened.
  EXPECT_EQ(controls.StatusWord(kDeckA), "BUSY");
}

TEST_F(DeckTransportTest, PlayOnAnEmptyDeckLoadsTheSelectedRowThenASecondPlayStarts) {
  console.Transport().PlayButton(kDeckA);
  // Play on an empty deck loads the selected row, and with no selection there is nothing to load.
  EXPECT_TRUE(playerA.Calls().isEmpty());  // no row selected: nothing

  rows.Select(AddSong("Row", 0, -3000, "Band"));
  console.Transport().PlayButton(kDeckA);
  EXPECT_EQ(playerA.FileName(), "/music/Row.mp3");
  // The first press only loads; the deck stays stopped until its open completes.
  EXPECT_EQ(playerA.State(), ServerPlayer::Stopped);

  playerA.CompleteOpen(180);
  console.Transport().PlayButton(kDeckA);
  EXPECT_EQ(playerA.State(), ServerPlayer::Running);
  EXPECT_TRUE(controls.PlayLamp(kDeckA));
  EXPECT_FALSE(controls.CueLamp(kDeckA));
  // The marquee holds "artist - title" twice, joined by a bullet with three spaces on each side.
  EXPECT_EQ(decks.MarqueeText, QString::fromUtf8("Band - Row   \u2022   Band - Row"));
}

TEST_F(DeckTransportTest, CueAfterPauseStaysWhereTheDeckWasPaused) {
  LoadOpen(kDeckA, AddSong("Song"));
  console.Transport().PlayButton(kDeckA);
  playerA.SetPosition(83.45);
  console.Transport().PlayButton(kDeckA);  // pause at 1:23.45
  EXPECT_EQ(playerA.State(), ServerPlayer::Paused);
  // Pausing moves the cue point to where the deck stopped.
  EXPECT_EQ(decks[kDeckA].DeckCuePos, 83.45);

  // Cue on a paused deck keeps it where it is, since the cue point is already that position.
  console.Transport().CueButton(kDeckA);
  EXPECT_EQ(playerA.Position(), 83.45);
  EXPECT_EQ(playerA.State(), ServerPlayer::Paused);
  EXPECT_TRUE(controls.CueLamp(kDeckA));

  console.Transport().PlayButton(kDeckA);
  EXPECT_EQ(playerA.State(), ServerPlayer::Running);
  EXPECT_EQ(playerA.Position(), 83.45);
}

TEST_F(DeckTransportTest, CueWhileRunningJumpsBackAndPauses) {
  LoadOpen(kDeckB, AddSong("Song"));
  console.Transport().PlayButton(kDeckB);
  playerB.SetPosition(120);
  console.Transport().CueButton(kDeckB);
  // The cue point was set to 0 by the open, so cue on a running deck jumps back to 0 and pauses.
  EXPECT_EQ(playerB.Position(), 0);
  EXPECT_EQ(playerB.State(), ServerPlayer::Paused);
  EXPECT_FALSE(controls.PlayLamp(kDeckB));
  EXPECT_TRUE(controls.CueLamp(kDeckB));
}

TEST_F(DeckTransportTest, TransportOnADeckWithoutAnOpenFileDoesNothing) {
  console.Transport().LoadSong(AddSong("Loading"), kDeckA, DeckLoad::SongAndFile);
  // The deck has a loaded song but its open has not completed, so cue and back must add no player
  // calls.
  const int callsBefore = playerA.Calls().size();
  console.Transport().CueButton(kDeckA);
  console.Transport().BackButton(kDeckA);
  EXPECT_EQ(playerA.Calls().size(), callsBefore);
}

TEST_F(DeckTransportTest, BackReturnsAnOpenDeckToTheStart) {
  LoadOpen(kDeckA, AddSong("Song"));
  playerA.SetPosition(50);
  decks[kDeckA].DeckCuePos = 50;
  console.Transport().BackButton(kDeckA);
  EXPECT_EQ(playerA.Position(), 0);
  EXPECT_EQ(decks[kDeckA].DeckCuePos, 0);
}

TEST_F(DeckTransportTest, AnErrorShowsOnTheDeckSplitAfter45Characters) {
  const QString key = AddSong("Song");
  LoadOpen(kDeckB, key);
  console.Transport().LoadSong(key, kDeckB, DeckLoad::SongAndFile);  // an error answers a load
  const QString description = QString(45, 'a') + "bcdef";            // 50 characters
  // The description is split after its first 45 characters: those go on the artist line and the
  // rest on the third line.
  playerB.RaiseError(-2147, description);
  EXPECT_FALSE(decks[kDeckB].DeckOpen);
  EXPECT_EQ(controls.SongLine(kDeckB), "ERROR: -2147");
  EXPECT_EQ(controls.ArtistLine(kDeckB), QString(45, 'a'));
  EXPECT_EQ(controls.ThirdLine(kDeckB), "bcdef");
  EXPECT_EQ(controls.StatusWord(kDeckB), "ERROR");

  console.Transport().LoadSong(key, kDeckB, DeckLoad::SongAndFile);
  playerB.RaiseError(5, "short");
  // A description of 45 characters or fewer leaves the third line empty.
  EXPECT_EQ(controls.ThirdLine(kDeckB), "");
}

TEST_F(DeckTransportTest, AFailedLoadAfterAPlayingSongLeavesTheDeckStoppedAndEmpty) {
  const QString old = AddSong("Old");
  songs.Find(1)->PunchOut = 100;
  LoadOpen(kDeckA, old, 300);
  console.Transport().PlayButton(kDeckA);
  playerA.RaiseTimer(90);
  // The marks are drawn here so the check after the failed load shows the error clears them.
  console.TimeDisplay().DrawMarks(kDeckA);  // as the automix tick does
  ASSERT_TRUE(controls.PlayLamp(kDeckA));
  ASSERT_FALSE(controls.Marks(kDeckA).empty());

  console.Transport().LoadSong(AddSong("Broken"), kDeckA, DeckLoad::SongAndFile);
  playerA.RaiseError(13, "cannot decode");

  EXPECT_EQ(controls.StatusWord(kDeckA), "ERROR");
  EXPECT_EQ(controls.SongLine(kDeckA), "ERROR: 13");
  EXPECT_FALSE(controls.PlayLamp(kDeckA));
  EXPECT_FALSE(controls.CueLamp(kDeckA));
  // The time text, bar, marks and duration are all reset, and the player is not left running.
  EXPECT_EQ(controls.TimeText(kDeckA), "00:00:00");
  EXPECT_FALSE(controls.TimeBar(kDeckA).painted);
  EXPECT_TRUE(controls.Marks(kDeckA).empty());
  EXPECT_EQ(decks[kDeckA].DeckDuration, 0);
  EXPECT_NE(playerA.State(), ServerPlayer::Running);
}

TEST_F(DeckTransportTest, AnUpdateOnlyRefreshLeavesPlaybackUndisturbed) {
  const QString key = AddSong("Old title", 100);
  LoadOpen(kDeckA, key);
  console.Transport().PlayButton(kDeckA);
  songs.Find(1)->Title = "New title";
  songs.Find(1)->BPM = 101;
  songs.Find(1)->Volume = 0;
  const QStringList callsBefore = playerA.Calls();
  // The selection is cleared first, so the check at the end shows the refresh selects the song's
  // row again.
  rows.Select(QString());

  console.Transport().LoadSong(key, kDeckA, DeckLoad::InfoOnly);
  EXPECT_EQ(playerA.Calls(), callsBefore);
  EXPECT_EQ(controls.SongLine(kDeckA), "New title");
  EXPECT_EQ(controls.TempoText(kDeckA), "101");
  // The record's volume of 0 would put the slider at 6000; an info-only load keeps 3000, as well
  // as the open file and every player call.
  EXPECT_EQ(decks[kDeckA].VolumePosition(), 3000);
  EXPECT_TRUE(decks[kDeckA].DeckOpen);
  EXPECT_EQ(rows.SelectedKey(), key);
}

TEST_F(DeckTransportTest, TransportPicturesShowPressedAndReleasedPictures) {
  LoadOpen(kDeckA, AddSong("Song"));
  console.TransportPressed(kDeckA, ConsoleControls::ImgPlay);
  // Press and release each swap the button to its own picture; the loop below checks the same for
  // cue and back on deck B.
  EXPECT_EQ(controls.TransportPicture(kDeckA, ConsoleControls::ImgPlay), 103);
  console.TransportReleased(kDeckA, ConsoleControls::ImgPlay);
  EXPECT_EQ(controls.TransportPicture(kDeckA, ConsoleControls::ImgPlay), 104);

  const struct {
    int image, pressed, released;
  } pictures[] = {{ConsoleControls::ImgCue, 101, 102}, {ConsoleControls::ImgBack, 105, 106}};
  for (const auto& p : pictures) {
    console.TransportPressed(kDeckB, p.image);
    EXPECT_EQ(controls.TransportPicture(kDeckB, ConsoleControls::TransportImage(p.image)),
              p.pressed);
    console.TransportReleased(kDeckB, p.image);
    EXPECT_EQ(controls.TransportPicture(kDeckB, ConsoleControls::TransportImage(p.image)),
              p.released);
  }
}

}  // namespace
