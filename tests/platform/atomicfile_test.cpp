/*
 * Checks how SaveFileAtomically writes new content so that the target is either replaced whole or
 * left as it was. Its write, fsync and rename calls come in a FileWriteCalls, and each case swaps
 * one of them for a fault. A failed save must report the errno text, keep the old bytes, and leave
 * no other file in the folder. A good save must keep the file's mode, follow a link, and write
 * under a name that is not UTF-8.
 */
#include "platform/atomicfile.h"

#include "platform/localpath.h"
#include "support/testfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Faults a save may meet, each in one system call.
ssize_t WriteHalfThenFillTheDisk(int fd, const void* bytes, std::size_t count) {
  // The static flag flips on each call: the first call writes half of count, and the next fails
  // with ENOSPC. Since ENOSPC is the expected error, the saver must call write again after a short
  // write.
  static bool wroteHalf = false;
  wroteHalf = !wroteHalf;
  if (!wroteHalf) {
    errno = ENOSPC;
    return -1;
  }
  return ::write(fd, bytes, count / 2);
}
// A write of 0 bytes sets no errno, yet the case expects ENOSPC, so the saver must report a write
// that makes no progress as a full disk.
ssize_t WriteNothing(int, const void*, std::size_t) { return 0; }
int FlushFails(int) {
  errno = EIO;
  return -1;
}
int RenameFails(const char*, const char*) {
  errno = EROFS;
  return -1;
}

// The target lies inside a temporary folder, so every file the tests make is removed with it.
class AtomicFileTest : public ::testing::Test {
protected:
  QTemporaryDir dir;
  QString target = dir.filePath("kvldpl.dat");
};

TEST_F(AtomicFileTest, AFailingStepLeavesTheOldFileWholeAndSaysWhy) {
  const FileWriteCalls& system = SystemFileWriteCalls();
  const struct {
    const char* name;
    FileWriteCalls calls;
    int cause;
  } cases[] = {
      {"short write, then a full disk",
       {WriteHalfThenFillTheDisk, system.fsync, system.rename},
       ENOSPC},
      {"a write that stops without an error", {WriteNothing, system.fsync, system.rename}, ENOSPC},
      {"the flush to the device fails", {system.write, FlushFails, system.rename}, EIO},
      {"the rename fails", {system.write, system.fsync, RenameFails}, EROFS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case writes the old content afresh before its save.
    WriteTestFile(target, "old\r\n");
    const FileSaveResult result = SaveFileAtomically(target, "new content\r\n", c.calls);
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(result.error, qt_error_string(c.cause));
    EXPECT_EQ(ReadTestFile(target), QByteArray("old\r\n"));
    // QDir::Hidden is included so that a leftover temporary file with a dot name would also be
    // found.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kvldpl.dat"});
  }
}

// Mode 0640 must survive the replace. Saving through the link must change the target while the
// link stays a link.
TEST_F(AtomicFileTest, ASaveReplacesTheFileKeepsItsModeAndFollowsALink) {
  WriteTestFile(target, "old");
  ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
  const QString link = dir.filePath("link.dat");
  ASSERT_TRUE(QFile::link(target, link));
  ASSERT_TRUE(SaveFileAtomically(link, "new").saved);
  EXPECT_EQ(ReadTestFile(target), QByteArray("new"));
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  struct stat facts {};
  ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &facts), 0);
  EXPECT_EQ(facts.st_mode & 07777, 0640u);

  // A name that is not UTF-8 is written under its own bytes.
  const QByteArray latin1 = QFile::encodeName(dir.path()) + "/caf\xe9.dat";
  // FileNameFromBytes builds the name from raw bytes, and access checks that a file exists under
  // exactly those bytes.
  ASSERT_TRUE(SaveFileAtomically(FileNameFromBytes(latin1), "x").saved);
  EXPECT_EQ(::access(latin1.constData(), F_OK), 0);
  ::unlink(latin1.constData());  // Qt could not remove it with the folder
}

TEST_F(AtomicFileTest, AFolderThatCannotTakeTheFileIsReported) {
  // The folder "missing" does not exist, so the save fails with ENOENT.
  const FileSaveResult result = SaveFileAtomically(dir.filePath("missing/kvldpl.dat"), "x");
  EXPECT_FALSE(result.saved);
  EXPECT_EQ(result.error, qt_error_string(ENOENT));
}

}  // namespace
