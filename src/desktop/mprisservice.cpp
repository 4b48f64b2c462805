/*
 * Publishes the desktop's view of the player on the session bus as an MPRIS media player. Register
 * exports both adaptors at kObjectPath, claims kServiceName and snapshots the player's properties.
 * Only after that do the player's changed and seeked events reach the bus. On changed, TellChanges
 * compares a fresh snapshot with the last one and signals PropertiesChanged with just the entries
 * that differ. Transport requests pass through only while MayControl, and a refused D-Bus call
 * gets an error reply.
 */
#include "desktop/mprisservice.h"

#include "desktop/mprisadaptors.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QUrl>

namespace {

constexpr char kPlayerInterface[] = "org.mpris.MediaPlayer2.Player";

// Stopped, or any status not listed, reads as "Stopped".
QString StatusText(DesktopPlayer::Status status) {
  switch (status) {
    case DesktopPlayer::Status::Playing:
      return QStringLiteral("Playing");
    case DesktopPlayer::Status::Paused:
      return QStringLiteral("Paused");
    case DesktopPlayer::Status::Stopped:
      break;
  }
  return QStringLiteral("Stopped");
}

// MPRIS's Metadata: a track id of the deck and song, and what the song record knows.
QVariantMap MetadataOf(const DesktopPlayer::Song& song) {
  // With no deck holding a song, only the MPRIS no-track id is given.
  if (song.deck < 0) {
    return {{QStringLiteral("mpris:trackid"),
             QVariant::fromValue(QDBusObjectPath("/org/mpris/MediaPlayer2/TrackList/NoTrack"))}};
  }
  QVariantMap metadata;
  // Deck 0 gives A and any other deck gives B. For example, deck 1 with song 42 gives
  // /org/korvel/DeckB/Song42.
  metadata[QStringLiteral("mpris:trackid")] =
      QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/korvel/Deck%1/Song%2")
                                              .arg(song.deck == 0 ? "A" : "B")
                                              .arg(song.songIndex)));
  // MPRIS counts time in microseconds, truncated. For example, 215.5 s gives 215500000.
  metadata[QStringLiteral("mpris:length")] =
      QVariant::fromValue(static_cast<qlonglong>(song.lengthSeconds * 1e6));
  metadata[QStringLiteral("xesam:title")] = song.title;
  metadata[QStringLiteral("xesam:url")] =
      QUrl::fromLocalFile(song.path).toString(QUrl::FullyEncoded);
  const auto addText = [&](const char* key, const QString& text) {
    if (!text.isEmpty()) {
      metadata[QLatin1String(key)] = text;
    }
  };
  // Artist, genre and comment are string lists in xesam. Empty text leaves its key out altogether.
  const auto addList = [&](const char* key, const QString& text) {
    if (!text.isEmpty()) {
      metadata[QLatin1String(key)] = QStringList{text};
    }
  };
  addList("xesam:artist", song.artist);
  addText("xesam:album", song.album);
  addList("xesam:genre", song.genre);
  addList("xesam:comment", song.comments);
  addText("xesam:contentCreated", song.year);
  // A bpm of 0 means none and is left out. Otherwise it is rounded half up, so 127.6 gives 128.
  if (song.bpm > 0) {
    metadata[QStringLiteral("xesam:audioBPM")] = static_cast<int>(song.bpm + 0.5f);
  }
  return metadata;
}

}  // namespace

QString MprisPlayerAdaptor::PlaybackStatus() const {
  return StatusText(service_->Player().PlaybackStatus());
}

QVariantMap MprisPlayerAdaptor::Metadata() const { return MetadataOf(service_->Player().Heard()); }

qlonglong MprisPlayerAdaptor::Position() const {
  return static_cast<qlonglong>(service_->Player().PositionSeconds() * 1e6);
}

MprisService::MprisService(DesktopPlayer& player, QObject* parent)
    : QObject(parent), player_(player), playerAdaptor_(new MprisPlayerAdaptor(this)) {
  new MprisRootAdaptor(this);
  // Events before registration are dropped. lastSeen_ is only set up by Register.
  connect(&player_, &DesktopPlayer::changed, this, [this] {
    if (registered_) {
      TellChanges();
    }
  });
  connect(&player_, &DesktopPlayer::seeked, this, [this](double positionSeconds) {
    if (registered_) {
      emit playerAdaptor_->Seeked(static_cast<qlonglong>(positionSeconds * 1e6));
    }
  });
}

void MprisService::Transport(void (DesktopPlayer::*request)()) {
  if (!player_.MayControl()) {
    // The error reply applies only to a request that came as a D-Bus message. A direct call is
    // just ignored.
    if (calledFromDBus()) {
      sendErrorReply(QLatin1String(kControlOff),
                     QStringLiteral("Media keys and desktop controls may not control Korvel; "
                                    "allow them in Korvel's Configuration"));
    }
    return;
  }
  (player_.*request)();
}

MprisService::~MprisService() {
  if (registered_) {
    // The connection is reopened by the name saved at registration, so the same bus is cleaned up.
    QDBusConnection connection(connectionName_);
    connection.unregisterObject(kObjectPath);
    connection.unregisterService(kServiceName);
  }
}

bool MprisService::Register(QDBusConnection connection) {
  // This fails when already registered or off the bus. If the service name is taken, the object is
  // unregistered again, so nothing is left half-registered.
  if (registered_ || !connection.isConnected()) {
    return false;
  }
  if (!connection.registerObject(kObjectPath, this, QDBusConnection::ExportAdaptors)) {
    return false;
  }
  if (!connection.registerService(kServiceName)) {
    connection.unregisterObject(kObjectPath);
    return false;
  }
  connectionName_ = connection.name();
  registered_ = true;
  // Snapshot taken so the first TellChanges reports only changes made after registration.
  lastSeen_ = PlayerProperties();
  return true;
}

QVariantMap MprisService::PlayerProperties() const {
  // CanPlay, CanPause and CanGoNext all follow MayControl. Position is not tracked here, since
  // seeks go out as Seeked.
  const bool control = player_.MayControl();
  return {{QStringLiteral("PlaybackStatus"), StatusText(player_.PlaybackStatus())},
          {QStringLiteral("Metadata"), MetadataOf(player_.Heard())},
          {QStringLiteral("Rate"), player_.Rate()},
          {QStringLiteral("CanPlay"), control},
          {QStringLiteral("CanPause"), control},
          {QStringLiteral("CanGoNext"), control}};
}

void MprisService::TellChanges() {
  const QVariantMap now = PlayerProperties();
  QVariantMap changed;
  // A key absent from lastSeen_ yields an invalid QVariant, so it counts as changed.
  for (auto it = now.constBegin(); it != now.constEnd(); ++it) {
    if (lastSeen_.value(it.key()) != it.value()) {
      changed.insert(it.key(), it.value());
    }
  }
  lastSeen_ = now;
  if (!changed.isEmpty()) {
    SignalChanged(kPlayerInterface, changed);
  }
}

void MprisService::SignalChanged(const QString& interfaceName, const QVariantMap& changed) {
  QDBusMessage signal =
      QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                 QStringLiteral("PropertiesChanged"));
  // The third argument is the list of invalidated properties, always sent empty because changed
  // values are sent in full.
  signal << interfaceName << changed << QStringList();
  QDBusConnection(connectionName_).send(signal);
}
