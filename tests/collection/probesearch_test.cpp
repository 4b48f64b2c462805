/*
 * Runs the korvel-probe program against a collection database written into a temporary data
 * folder, and checks what its --search prints and the code it exits with. The database is written
 * and closed inside a block before any probe runs. Each probe call starts a process whose
 * XDG_DATA_HOME points at the temporary folder, so the probe finds Korvel/collection.sqlite there.
 */
#include "collection/collectiondatabase.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// korvel-probe --search reads the user's collection, where Korvel keeps it.
TEST(ProbeSearch, PrintsThePathsOfTheSongsFound) {
  QTemporaryDir data;
  ASSERT_TRUE(data.isValid());
  {
    CollectionDatabase database;
    ASSERT_TRUE(
        database
            .Open(data.filePath("Korvel/collection.sqlite"), CollectionDatabase::Access::ReadWrite)
            .opened);
    std::vector<CollectionSong> songs(3);
    songs[0].path = "/music/b.mp3";
    songs[0].title = "Blue Monday";
    songs[0].artist = "New Order";
    songs[1].path = "/music/a.mp3";
    songs[1].title = "Age of Consent";
    songs[1].artist = "New Order";
    songs[2].path = "/music/c.mp3";
    songs[2].title = "Ceremony";
    songs[2].artist = "Joy Division";
    ASSERT_TRUE(database.Write(songs, 1));
  }
  // Waits up to 30 s for the process, then returns its exit code paired with all it printed,
  // decoded as UTF-8.
  const auto probe = [&](const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", data.path());
    process.setProcessEnvironment(environment);
    process.start(KORVEL_PROBE, arguments);
    EXPECT_TRUE(process.waitForFinished(30000));
    return std::make_pair(process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()));
  };
  // The paths come out sorted, a.mp3 before b.mp3, although b was written first. The lower-case
  // "order" matches "New Order" and skips "Joy Division".
  EXPECT_EQ(probe({"--search", "artist:order"}),
            std::make_pair(0, QString("/music/a.mp3\n/music/b.mp3\n")));
  // "-blue" drops Blue Monday from the songs that "new" finds. A search with no match still exits
  // with 0 and prints nothing.
  EXPECT_EQ(probe({"--search", "new", "-blue"}), std::make_pair(0, QString("/music/a.mp3\n")));
  EXPECT_EQ(probe({"--search", "nowhere"}), std::make_pair(0, QString()));

  // With the Korvel folder gone the probe has no collection to open, and it exits with 1.
  QDir(data.filePath("Korvel")).removeRecursively();
  EXPECT_EQ(probe({"--search", "new"}).first, 1);
}

}  // namespace
