#pragma once

#include "desktop/desktopplayer.h"

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QVariantMap>

class MprisPlayerAdaptor;
class QDBusConnection;

// Korvel on the session bus as an MPRIS media player (org.mpris.MediaPlayer2.korvel, object
// /org/mpris/MediaPlayer2, the org.mpris.MediaPlayer2 and org.mpris.MediaPlayer2.Player
// interfaces), so the desktop's sound menu shows what plays and its media keys reach the decks.
// Changes of the status, the song and whether the desktop may control Korvel are signalled
// (PropertiesChanged) as the player tells of them, and a jump of the heard deck's position as
// Seeked. Without a session bus it stays off, silently.
class MprisService : public QObject, protected QDBusContext {
  Q_OBJECT
public:
  static constexpr char kServiceName[] = "org.mpris.MediaPlayer2.korvel";
  static constexpr char kObjectPath[] = "/org/mpris/MediaPlayer2";

  explicit MprisService(DesktopPlayer& player, QObject* parent = nullptr);
  ~MprisService() override;

  // Takes the name on the connection; false (and nothing on the bus) when there is no bus or the
  // name is taken.
  bool Register(QDBusConnection connection);

  DesktopPlayer& Player() { return player_; }
  // A transport request from the bus: done while the desktop may control Korvel, else answered
  // with the error kControlOff.
  void Transport(void (DesktopPlayer::*request)());
  static constexpr char kControlOff[] = "org.mpris.MediaPlayer2.korvel.Error.ControlOff";
  // The Player interface's properties as the bus shows them.
  QVariantMap PlayerProperties() const;

private:
  // Signals the properties that differ from the ones the desktop saw last.
  void TellChanges();
  void SignalChanged(const QString& interfaceName, const QVariantMap& changed);

  DesktopPlayer& player_;
  MprisPlayerAdaptor* playerAdaptor_;
  QString connectionName_;
  bool registered_ = false;
  QVariantMap lastSeen_;
};
