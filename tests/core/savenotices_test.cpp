/*
 * Checks SaveNotices, which keeps one notice text per save kind and emits noticeChanged when a
 * text changes. The first test runs a table of Report calls and, after each, compares the
 * playlist's text and counts the signals that one call emitted. The second test runs a real
 * session and swaps its data folder for a file and its settings file for a folder, so both saves
 * at Shutdown fail and leave notices.
 */
#include "core/savenotices.h"

#include "config/preferencekeys.h"
#include "support/sessionfixture.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

TEST(SaveNotices, AFailureIsToldOnceAndGoesWithTheNextGoodSave) {
  const FileSaveResult full{false, "No space left on device"};
  const FileSaveResult readOnly{false, "Read-only file system"};
  const FileSaveResult saved{true, QString()};
  // A repeated failure with the same reason changes nothing, and a new reason rewrites the text. A
  // good settings save leaves the playlist's notice alone, and the first good playlist save clears
  // it.
  const struct {
    SaveNotices::Kind kind;
    FileSaveResult result;
    QString playlistNotice;  // the playlist's notice afterwards
    bool told;               // whether the step changed a notice
  } steps[] = {
      {SaveNotices::Playlist, saved, "", false},
      {SaveNotices::Playlist, full,
       "The playlist could not be saved: No space left on device\nFile: /d/kvldpl.dat", true},
      {SaveNotices::Playlist, full,
       "The playlist could not be saved: No space left on device\nFile: /d/kvldpl.dat", false},
      {SaveNotices::Settings, saved,
       "The playlist could not be saved: No space left on device\nFile: /d/kvldpl.dat", false},
      {SaveNotices::Playlist, readOnly,
       "The playlist could not be saved: Read-only file system\nFile: /d/kvldpl.dat", true},
      {SaveNotices::Playlist, saved, "", true},
      {SaveNotices::Playlist, saved, "", false},
  };
  SaveNotices notices;
  int changes = 0;
  QObject::connect(&notices, &SaveNotices::noticeChanged, [&] { ++changes; });
  for (const auto& step : steps) {
    SCOPED_TRACE(step.playlistNotice.toStdString());
    // changes - before is the number of noticeChanged signals this one Report emitted: 1 when a
    // notice is set, rewritten or cleared, 0 otherwise.
    const int before = changes;
    notices.Report(step.kind, "/d/kvldpl.dat", step.result);
    EXPECT_EQ(notices.Text(SaveNotices::Playlist), step.playlistNotice);
    EXPECT_EQ(changes - before, step.told ? 1 : 0);
  }
  // No step failed a settings save, so that notice never got a text.
  EXPECT_TRUE(notices.Text(SaveNotices::Settings).isEmpty());
}

using SessionSaveNoticesTest = SessionFixture;

// The playlist's folder and the settings file become unusable while Korvel runs.
TEST_F(SessionSaveNoticesTest, FailedPlaylistAndSettingsSavesAreShown) {
  Session& session = MakeSession();
  session.StartUp();
  // A plain file now stands where the data folder was, so writing data/kvldpl.dat fails with "Not
  // a directory". A folder named Korvel.ini makes the settings write fail too.
  ASSERT_TRUE(QDir(dir.filePath("data")).removeRecursively());
  WriteTestFile(dir.filePath("data"));  // a file where the folder was
  ASSERT_TRUE(QDir(dir.path()).mkpath("Korvel.ini"));

  // Written after start-up, so Shutdown has a changed preference to save.
  session.Store().Write(prefs::VolA, "100");
  session.Shutdown();
  EXPECT_TRUE(session.Notices()
                  .Text(SaveNotices::Playlist)
                  .startsWith("The playlist could not be saved: Not a directory\nFile: "));
  EXPECT_TRUE(session.Notices().Text(SaveNotices::Playlist).endsWith("data/kvldpl.dat"));
  EXPECT_TRUE(session.Notices()
                  .Text(SaveNotices::Settings)
                  .startsWith("The settings could not be saved: "));
}

}  // namespace
