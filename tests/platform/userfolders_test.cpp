/*
 * Checks RecordingsFolder under a temporary HOME and XDG_CONFIG_HOME. Without user-dirs.dirs it
 * defaults to Music/Korvel Recordings; once the file names XDG_MUSIC_DIR, that folder is used with
 * $HOME expanded.
 */
#include "platform/userfolders.h"
#include "support/testfiles.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// The environment of one case, put back afterwards.
class ScopedEnvironment {
public:
  // It records whether the variable was set at all, not only its value, so the destructor can
  // unset a variable that was absent instead of leaving it set to empty.
  ScopedEnvironment(const char* name, const QByteArray& value)
      : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
    qputenv(name, value);
  }
  ~ScopedEnvironment() {
    if (had_) {
      qputenv(name_, old_);
    } else {
      qunsetenv(name_);
    }
  }

private:
  const char* name_;
  QByteArray old_;
  bool had_;
};

TEST(UserFoldersTest, RecordingsGoToTheMusicFolderTheUserNamed) {
  QTemporaryDir home;
  const ScopedEnvironment homeVariable("HOME", home.path().toLocal8Bit());
  const ScopedEnvironment config("XDG_CONFIG_HOME", home.filePath(".config").toLocal8Bit());
  EXPECT_EQ(userfolders::RecordingsFolder(), home.path() + "/Music/Korvel Recordings");

  // The comment line is skipped and "$HOME" is replaced by the temporary home.
  WriteTestFile(home.filePath(".config/user-dirs.dirs"),
                "# written by xdg-user-dirs-update\nXDG_MUSIC_DIR=\"$HOME/Tunes\"\n");
  EXPECT_EQ(userfolders::RecordingsFolder(), home.path() + "/Tunes/Korvel Recordings");
}

}  // namespace
