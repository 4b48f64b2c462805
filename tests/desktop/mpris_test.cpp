/*
 * Drives the program's MPRIS service over D-Bus as the desktop's sound menu would. A global
 * environment starts a private dbus-daemon for the test process. Each test starts a session of
 * fake players with a one-song playlist and registers the service on the session bus. It then
 * calls the service from a second connection named desktop, while a ChangeListener collects
 * PropertiesChanged and Seeked signals. The tests check the reported status, metadata, position
 * and rate, and that control requests obey the MediaKeys preference.
 */
#include "config/preferencekeys.h"
#include "core/session.h"
#include "core/virtualkeys.h"
#include "desktop/mprisservice.h"
#include "support/sessionfixture.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QProcess>

#include <memory>

namespace {

// The MPRIS player interface; the listener ignores PropertiesChanged for any other interface.
constexpr char kPlayer[] = "org.mpris.MediaPlayer2.Player";

// Each test process asks over a session bus of its own: tests run side by side would otherwise
// meet on the one service name Korvel takes.
class PrivateSessionBus : public ::testing::Environment {
public:
  void SetUp() override {
    daemon_ = std::make_unique<QProcess>();
    // --print-address=1 writes the new bus's address on standard output, which is read below.
    daemon_->start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
    ASSERT_TRUE(daemon_->waitForReadyRead(10000)) << "dbus-daemon did not start";
    // Set before any test opens a session-bus connection, so both the service and the desktop
    // connection use this daemon.
    qputenv("DBUS_SESSION_BUS_ADDRESS", daemon_->readLine().trimmed());
  }
  void TearDown() override {
    // The daemon runs with --nofork, so killing the started process ends the bus.
    daemon_->kill();
    daemon_->waitForFinished();
  }

private:
  std::unique_ptr<QProcess> daemon_;
};
// Registered during static initialisation so the bus is up before any test runs. The variable is
// never read, hence maybe_unused.
[[maybe_unused]] ::testing::Environment* const kBus =
    ::testing::AddGlobalTestEnvironment(new PrivateSessionBus);

// What the desktop's sound menu hears: the PropertiesChanged signals of the player.
class ChangeListener : public QObject {
  Q_OBJECT
public:
  QList<QVariantMap> changes;
  QList<qlonglong> seeks;

public slots:
  void Seeked(qlonglong positionMicroseconds) { seeks << positionMicroseconds; }
  // Receives the interface name, the changed values and the invalidated names. Only the player
  // interface's changes are kept, in arrival order.
  void Changed(const QString& interfaceName, const QVariantMap& changed, const QStringList&) {
    if (interfaceName == kPlayer) {
      changes << changed;
    }
  }
};

// Korvel's MPRIS service over a session of fake players, on the test process's own session bus,
// asked from a connection of its own as a desktop would.
class MprisTest : public SessionFixture {
protected:
  Session& Started() {
    // The default playlist holds one CRLF-terminated path, which gives row 1 the title First by
    // Ann that the metadata test expects.
    WriteTestFile(folders.defaultPlaylistPath, "/music/Ann - First.mp3\r\n");
    Session& made = MakeSession();
    made.BeginStartUp();
    EXPECT_TRUE(WaitFor([&] { return made.IsStarted(); }));
    // The service is made only after start-up finishes, then registered on the default session
    // connection, which is apart from desktop.
    mpris = std::make_unique<MprisService>(made.Desktop());
    EXPECT_TRUE(mpris->Register(QDBusConnection::sessionBus()));
    EXPECT_TRUE(desktop.isConnected());
    // Connected after registration, so the listener hears only changes made from this point on.
    desktop.connect(MprisService::kServiceName, MprisService::kObjectPath,
                    "org.freedesktop.DBus.Properties", "PropertiesChanged", &listener,
                    SLOT(Changed(QString, QVariantMap, QStringList)));
    return made;
  }
  void PlayOnDeckA(Session& session) {
    session.Library().Playlist().Select(RowKey(1));
    session.Keys().Form_KeyDown(vk::k1, 0);
    // The open completes between the two key presses, with a length of 245.5 s that MPRIS reports
    // as 245500000 microseconds.
    factory->made[kDeckA]->CompleteOpen(245.5);
    session.Keys().Form_KeyDown('X', 0);
  }
  QDBusMessage Call(const QString& interfaceName, const QString& method,
                    const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        MprisService::kServiceName, MprisService::kObjectPath, interfaceName, method);
    message.setArguments(arguments);
    // An async call waited on through WaitFor rather than a blocking call, so the service in this
    // same process can answer it.
    const QDBusPendingCall pending = desktop.asyncCall(message);
    EXPECT_TRUE(WaitFor([&] { return pending.isFinished(); }));
    return pending.reply();
  }
  QVariant Property(const QString& name) {
    const QDBusMessage reply =
        Call("org.freedesktop.DBus.Properties", "Get", {QString(kPlayer), name});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // Properties.Get answers with the value wrapped in a D-Bus variant, which is unwrapped here.
    return reply.arguments().value(0).value<QDBusVariant>().variant();
  }
  // A dictionary arrives as a QDBusArgument and needs qdbus_cast to become a QVariantMap.
  QVariantMap Metadata() { return qdbus_cast<QVariantMap>(Property("Metadata")); }

  // A separate named connection, so requests reach the service over the bus the way a desktop's
  // would.
  QDBusConnection desktop = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "desktop");
  ChangeListener listener;
  std::unique_ptr<MprisService> mpris;  // goes before the session
};

// Positions are in microseconds, so the 12.5 s timer reads back as 12500000. The pause reply comes
// back at once, but the PropertiesChanged signal arrives asynchronously and is waited for.
TEST_F(MprisTest, TheDesktopSeesTheHeardDeckAndPausesItWhenAllowed) {
  store.Write(prefs::MediaKeys, "1");
  Session& session = Started();
  EXPECT_EQ(Property("PlaybackStatus").toString(), "Stopped");
  PlayOnDeckA(session);

  EXPECT_EQ(Property("PlaybackStatus").toString(), "Playing");
  EXPECT_TRUE(Property("CanControl").toBool());
  const QVariantMap metadata = Metadata();
  EXPECT_EQ(metadata.value("xesam:title").toString(), "First");
  EXPECT_EQ(metadata.value("xesam:artist").toStringList(), QStringList{"Ann"});
  EXPECT_EQ(metadata.value("mpris:length").toLongLong(), 245500000);
  // Spaces in the path are percent-encoded in the file URL.
  EXPECT_EQ(metadata.value("xesam:url").toString().toStdString(),
            "file:///music/Ann%20-%20First.mp3");
  factory->made[kDeckA]->RaiseTimer(12.5);
  EXPECT_EQ(Property("Position").toLongLong(), 12500000);

  const QDBusMessage paused = Call(kPlayer, "Pause");
  EXPECT_EQ(paused.type(), QDBusMessage::ReplyMessage) << paused.errorMessage().toStdString();
  EXPECT_NE(factory->made[kDeckA]->State(), ServerPlayer::Running);
  EXPECT_EQ(Property("PlaybackStatus").toString(), "Paused");
  ASSERT_TRUE(WaitFor([&] {
    return !listener.changes.isEmpty() &&
           listener.changes.constLast().value("PlaybackStatus") == "Paused";
  }));
  Call(kPlayer, "PlayPause");
  EXPECT_EQ(factory->made[kDeckA]->State(), ServerPlayer::Running);
}

TEST_F(MprisTest, WithoutTheSettingTheDesktopMayNotControlKorvel) {
  Session& session = Started();
  PlayOnDeckA(session);

  // The desktop's controls exist, but each request is refused with an error while not allowed.
  EXPECT_TRUE(Property("CanControl").toBool());
  EXPECT_FALSE(Property("CanPause").toBool());
  for (const char* method : {"Pause", "PlayPause", "Stop", "Next"}) {
    const QDBusMessage reply = Call(kPlayer, method);
    EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << method;
    EXPECT_EQ(reply.errorName(), MprisService::kControlOff) << method;
    EXPECT_EQ(factory->made[kDeckA]->State(), ServerPlayer::Running) << method;
  }
  EXPECT_EQ(Property("PlaybackStatus").toString(), "Playing");

  // Ticked in Configuration, the next request is taken and the desktop is told.
  store.Write(prefs::MediaKeys, "1");
  // Writing the preference alone must make the service announce CanPause true, and CanControl
  // appears in no change.
  ASSERT_TRUE(WaitFor([&] {
    return !listener.changes.isEmpty() && listener.changes.constLast().value("CanPause") == true;
  }));
  for (const QVariantMap& change : listener.changes) {
    EXPECT_FALSE(change.contains("CanControl"));
  }
  Call(kPlayer, "Pause");
  EXPECT_NE(factory->made[kDeckA]->State(), ServerPlayer::Running);
}

// What the desktop shows of the position and speed follows the deck: a jump is Seeked, the pitch
// is the Rate, and Stop sends the deck back to its cue, Stopped.
TEST_F(MprisTest, TheDesktopFollowsJumpsSpeedAndStop) {
  store.Write(prefs::MediaKeys, "1");
  Session& session = Started();
  PlayOnDeckA(session);
  ASSERT_TRUE(desktop.connect(MprisService::kServiceName, MprisService::kObjectPath, kPlayer,
                              "Seeked", &listener, SLOT(Seeked(qlonglong))));

  // A falsy result means the pitch was accepted; a pitch of 24 shows as a Rate of 1.08.
  ASSERT_FALSE(session.Surface().TrySet({kDeckA, Control::Pitch}, 24).has_value());
  EXPECT_DOUBLE_EQ(Property("Rate").toDouble(), 1.08);
  ASSERT_TRUE(WaitFor([&] {
    return !listener.changes.isEmpty() && listener.changes.constLast().contains("Rate");
  }));

  factory->made[kDeckA]->RaiseTimer(30);
  session.Keys().Form_KeyDown('Q', 0);  // a minute on
  // The jump is announced with Seeked, carrying the same position Property reports, past the 30 s
  // the timer had reached.
  ASSERT_TRUE(WaitFor([&] { return !listener.seeks.isEmpty(); }));
  EXPECT_EQ(listener.seeks.constLast(), Property("Position").toLongLong());
  EXPECT_GT(listener.seeks.constLast(), 30000000);

  Call(kPlayer, "Pause");
  EXPECT_EQ(Property("PlaybackStatus").toString(), "Paused");
  // PlayPause resumes first, so Stop is tried on a playing deck.
  Call(kPlayer, "PlayPause");
  const QDBusMessage stopped = Call(kPlayer, "Stop");
  EXPECT_EQ(stopped.type(), QDBusMessage::ReplyMessage) << stopped.errorMessage().toStdString();
  EXPECT_EQ(Property("PlaybackStatus").toString(), "Stopped");
}

}  // namespace

#include "mpris_test.moc"
