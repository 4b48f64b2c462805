// File names that are not valid UTF-8: opened where Korvel has the name's bytes, refused with a
// message that says what to do where the name came through UTF-8 text.

#include "audiofixtures.h"
#include "enginetesting.h"

#include "engine/decode/openerror.h"
#include "platform/localpath.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace {

TEST(FileNameBytes, EveryNameComesBackByteForByte) {
  const QByteArray names[] = {"plain.mp3",
                              "caf\xc3\xa9.mp3",
                              "caf\xe9.mp3",
                              "\xff\xfe",
                              "emoji \xf0\x9f\x8e\xb5.flac",
                              "half \xf0\x9f\x8e",
                              "\xed\xa0\x80 surrogate bytes",
                              "\xc0\xaf overlong",
                              "\xe9\xf0\x9f\x8e\xb5\xe9"};
  for (const QByteArray& name : names) {
    EXPECT_EQ(FileNameBytes(FileNameFromBytes(name)), name) << name.toHex().toStdString();
  }
  EXPECT_EQ(FileNameFromBytes("caf\xc3\xa9"), QString::fromUtf8("caf\xc3\xa9"));
  EXPECT_FALSE(FileNameFromBytes("caf\xe9").contains(QChar::ReplacementCharacter));
}

// A copy of a tone under a Latin-1 name, "café.wav" in ISO 8859-1. Removed by the test (Qt could
// not remove it with the fixtures' folder).
QByteArray Latin1Copy() {
  QFile tone(fixtures::Sine(1000, 1));
  tone.open(QIODevice::ReadOnly);
  const QByteArray bytes = tone.readAll();
  const QByteArray name = QFile::encodeName(fixtures::Folder()) + "/caf\xe9.wav";
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())), bytes.size());
  ::close(fd);
  return name;
}

TEST(FileNameBytes, ALatin1NameGivenAsBytesOpens) {
  OfflineEngine offline;
  const QByteArray name = Latin1Copy();
  auto player = offline.Open(FileNameFromBytes(name));
  EXPECT_NEAR(player->Duration(), 1.0, 0.01);
  ::unlink(name.constData());
}

TEST(FileNameBytes, ALatin1NameThatLostItsBytesIsExplained) {
  OfflineEngine offline;
  EnginePlayer player(offline.engine);
  PlayerEvents events(player);
  // What Qt makes of the name when it decodes it as UTF-8.
  const QByteArray name = Latin1Copy();
  ASSERT_TRUE(player.SetFileName(QString::fromUtf8(name)));
  ASSERT_TRUE(WaitFor([&] { return !events.errors.empty() || events.opened > 0; }));
  ::unlink(name.constData());
  ASSERT_EQ(events.errors.size(), 1u);
  EXPECT_EQ(events.errors[0].first, static_cast<int>(OpenErrorCode::NameNotUtf8));
  EXPECT_TRUE(events.errors[0].second.contains("not valid UTF-8"));
  EXPECT_TRUE(events.errors[0].second.contains("convmv"));
}

}  // namespace
