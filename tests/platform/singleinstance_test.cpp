/*
 * Checks how SingleInstance picks a private folder from a list of candidates, and how the first
 * instance to call TryBecomePrimary takes a lock file and a socket there. A candidate counts when
 * it is a real directory, not a link, with mode 0700; an empty candidate is skipped, and the cache
 * candidate is created. A later instance fails TryBecomePrimary and sends its command line through
 * the socket, and the primary emits commandLineReceived. With no usable folder, or a socket that
 * cannot listen, the instance still becomes primary and HandOverProblem gives the reason. Each
 * test works in its own temporary directory.
 */
#include "platform/singleinstance.h"
#include "platform/localpath.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// mkpath applies the process umask, so chmod afterwards sets the exact mode a case needs. A
// failure is reported through EXPECT, but the path is still returned so the case goes on.
QString MakeFolder(const QDir& base, const QString& name, mode_t mode) {
  const QString path = base.filePath(name);
  EXPECT_TRUE(QDir().mkpath(path));
  EXPECT_EQ(chmod(QFile::encodeName(path).constData(), mode), 0);
  return path;
}

// Masks with 0777 so only the permission bits are compared; 0700 matches directly. The struct
// starts zeroed, so a failed stat yields mode 0.
mode_t ModeOf(const QString& path) {
  struct stat facts {};
  EXPECT_EQ(stat(QFile::encodeName(path).constData(), &facts), 0);
  return facts.st_mode & 0777;
}

// base is declared after dir, so it is built from the temporary path; both go away when the test
// ends.
class SingleInstanceTest : public ::testing::Test {
protected:
  QTemporaryDir dir;
  QDir base{dir.path()};
};

// Only the first case is private. A link to that same 0700 folder, a plain file and a missing path
// all fail, and so do the group and other bits.
TEST_F(SingleInstanceTest, OnlyARealFolderOfThisUserWithMode0700IsPrivate) {
  const QString owned = MakeFolder(base, "owned", 0700);
  ASSERT_TRUE(QFile::link(owned, base.filePath("link")));
  QFile file(base.filePath("file"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  const struct {
    QString folder;
    bool isPrivate;
  } cases[] = {
      {owned, true},
      {MakeFolder(base, "shared", 0755), false},
      {MakeFolder(base, "group", 0770), false},
      {base.filePath("link"), false},
      {base.filePath("file"), false},
      {base.filePath("missing"), false},
  };
  // The folder is streamed so a failing case names itself.
  for (const auto& c : cases) {
    EXPECT_EQ(SingleInstance::IsPrivateFolder(c.folder), c.isPrivate) << qPrintable(c.folder);
  }
}

// The empty first entry stands for an unset runtime folder. The cache candidate does not exist
// yet, and its missing parent "cache" must be created too before it comes back with mode 0700.
TEST_F(SingleInstanceTest, WithoutARuntimeFolderAPrivateOneIsMadeInTheCache) {
  const QString cacheFolder = base.filePath("cache/korvel");
  EXPECT_EQ(SingleInstance::ChoosePrivateFolder({QString(), cacheFolder},
                                                SingleInstance::IsPrivateFolder),
            cacheFolder);
  EXPECT_EQ(ModeOf(cacheFolder), 0700u);
}

TEST_F(SingleInstanceTest, AFolderOfAnotherUserIsPassedOver) {
  const QString othersFolder = MakeFolder(base, "runtime-someone", 0700);
  const QString cacheFolder = base.filePath("cache/korvel");
  // Stands for the owner check: the first folder belongs to another user.
  const auto ownedByAnother = [&](const QString& folder) {
    return folder != othersFolder && SingleInstance::IsPrivateFolder(folder);
  };
  // The lambda replaces IsPrivateFolder as the check for every candidate.
  SingleInstance instance({othersFolder, cacheFolder}, ownedByAnother);
  EXPECT_EQ(instance.Folder(), cacheFolder);
  EXPECT_TRUE(instance.TryBecomePrimary());
  // The lock file is made only in the chosen folder.
  EXPECT_FALSE(QFile::exists(othersFolder + "/korvel.lock"));
  EXPECT_TRUE(QFile::exists(cacheFolder + "/korvel.lock"));
}

// Mode 0777 fails the check, so no folder is chosen. The instance still runs as primary, but
// SendToPrimary fails and nothing is written into the shared folder.
TEST_F(SingleInstanceTest, WithNoPrivateFolderKorvelRunsWithoutTheHandOver) {
  const QString shared = MakeFolder(base, "shared", 0777);
  SingleInstance instance({shared}, SingleInstance::IsPrivateFolder);
  EXPECT_TRUE(instance.Folder().isEmpty());
  EXPECT_TRUE(instance.TryBecomePrimary());
  EXPECT_TRUE(instance.HandOverProblem().contains("opens another Korvel"))
      << qPrintable(instance.HandOverProblem());
  EXPECT_FALSE(instance.SendToPrimary("song.mp3", 100));
  EXPECT_TRUE(QDir(shared).isEmpty());
}

// A socket path longer than a local socket's address takes: the instance runs, and can say why
// a later start will hand nothing over.
TEST_F(SingleInstanceTest, ASocketThatCannotListenIsExplained) {
  const QString deep = MakeFolder(base, QString(120, 'd'), 0700);
  SingleInstance instance({deep}, SingleInstance::IsPrivateFolder);
  ASSERT_EQ(instance.Folder(), deep);
  EXPECT_TRUE(instance.TryBecomePrimary());
  EXPECT_TRUE(instance.HandOverProblem().startsWith("Korvel cannot listen on " + deep))
      << qPrintable(instance.HandOverProblem());
}

// folder is declared before primary, so it exists when primary is built. The constructor body runs
// after both are built, connecting the signal before the instance becomes primary. An empty
// HandOverProblem confirms the socket is listening.
class HandOverTest : public SingleInstanceTest {
protected:
  HandOverTest() {
    QObject::connect(&primary, &SingleInstance::commandLineReceived,
                     [this](const QString& line) { received.append(line); });
    EXPECT_TRUE(primary.TryBecomePrimary());
    EXPECT_EQ(primary.HandOverProblem(), "");
  }
  QString folder = MakeFolder(base, "run", 0700);
  SingleInstance primary{{folder}, SingleInstance::IsPrivateFolder};
  QStringList received;
};

TEST_F(HandOverTest, ALaterInstanceHandsItsCommandLineOver) {
  SingleInstance later({folder}, SingleInstance::IsPrivateFolder);
  ASSERT_FALSE(later.TryBecomePrimary());
  // The newline inside the text arrives as a space, so the primary sees one command line.
  ASSERT_TRUE(later.SendToPrimary("/music/a b.mp3\nsecond", 2000));
  ASSERT_TRUE(WaitFor([&] { return !received.isEmpty(); }));
  EXPECT_EQ(received, QStringList{"/music/a b.mp3 second"});  // one command line, whole
}

// A name from an old collection, not valid UTF-8, reaches the running instance byte for byte.
TEST_F(HandOverTest, ANameThatIsNotUtf8ArrivesWithItsBytes) {
  // FileNameFromBytes keeps bytes that are not valid UTF-8, and FileNameBytes on the receiving
  // side must give back the same bytes.
  const QString line = "B " + FileNameFromBytes("/music/caf\xe9 \xff\xfe.mp3");
  SingleInstance later({folder}, SingleInstance::IsPrivateFolder);
  ASSERT_FALSE(later.TryBecomePrimary());
  ASSERT_TRUE(later.SendToPrimary(line, 2000));
  ASSERT_TRUE(WaitFor([&] { return !received.isEmpty(); }));
  ASSERT_EQ(received.size(), 1);
  EXPECT_EQ(FileNameBytes(received[0]), QByteArray("B /music/caf\xe9 \xff\xfe.mp3"));
}

TEST_F(HandOverTest, AnOversizedMessageIsRefusedWhole) {
  SingleInstance later({folder}, SingleInstance::IsPrivateFolder);
  // A line of exactly kMaxMessageBytes characters is already refused by the sender.
  EXPECT_FALSE(later.SendToPrimary(QString(SingleInstance::kMaxMessageBytes, 'x'), 500));

  // A raw socket skips SendToPrimary's size check and writes three times the limit, then a newline
  // and a short valid line. The primary must drop the connection, and not even the short line may
  // be delivered.
  QLocalSocket peer;
  peer.connectToServer(folder + "/korvel.socket");
  ASSERT_TRUE(peer.waitForConnected(2000));
  peer.write(QByteArray(3 * SingleInstance::kMaxMessageBytes, 'x') + "\nsong.mp3\n");
  ASSERT_TRUE(WaitFor([&] {
    // Waiting on written bytes keeps the socket writing while the loop waits for the primary to
    // close it.
    peer.waitForBytesWritten(10);
    return peer.state() == QLocalSocket::UnconnectedState;
  }));
  // Any delivery still queued runs here, before received is checked.
  QCoreApplication::processEvents();
  EXPECT_TRUE(received.isEmpty());
}

}  // namespace
