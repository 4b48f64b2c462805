#pragma once

#include "desktop/mprisservice.h"

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

// org.mpris.MediaPlayer2: who Korvel is. It neither quits nor raises itself for the desktop.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
  Q_PROPERTY(bool CanQuit READ CanQuit)
  Q_PROPERTY(bool CanRaise READ CanRaise)
  Q_PROPERTY(bool HasTrackList READ HasTrackList)
  Q_PROPERTY(QString Identity READ Identity)
  Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
  Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
  Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)
public:
  explicit MprisRootAdaptor(MprisService* service) : QDBusAbstractAdaptor(service) {}
  bool CanQuit() const { return false; }
  bool CanRaise() const { return false; }
  bool HasTrackList() const { return false; }
  QString Identity() const { return QStringLiteral("Korvel"); }
  QString DesktopEntry() const { return QStringLiteral("korvel"); }
  QStringList SupportedUriSchemes() const { return {}; }
  QStringList SupportedMimeTypes() const { return {}; }

public slots:
  void Raise() {}
  void Quit() {}
};

// org.mpris.MediaPlayer2.Player: the deck that is heard, and the transport while allowed.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
  Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
  Q_PROPERTY(double Rate READ Rate)
  Q_PROPERTY(double MinimumRate READ MinimumRate)
  Q_PROPERTY(double MaximumRate READ MaximumRate)
  Q_PROPERTY(QVariantMap Metadata READ Metadata)
  Q_PROPERTY(double Volume READ Volume)
  Q_PROPERTY(qlonglong Position READ Position)
  Q_PROPERTY(bool CanGoNext READ MayControl)
  Q_PROPERTY(bool CanGoPrevious READ CanNot)
  Q_PROPERTY(bool CanPlay READ MayControl)
  Q_PROPERTY(bool CanPause READ MayControl)
  Q_PROPERTY(bool CanSeek READ CanNot)
  Q_PROPERTY(bool CanControl READ CanControl)
public:
  explicit MprisPlayerAdaptor(MprisService* service)
      : QDBusAbstractAdaptor(service), service_(service) {}

  QString PlaybackStatus() const;
  double Rate() const { return service_->Player().Rate(); }
  // The speeds a deck's player can take.
  double MinimumRate() const { return 0.25; }
  double MaximumRate() const { return 4.0; }
  QVariantMap Metadata() const;
  double Volume() const { return 1.0; }
  qlonglong Position() const;
  // Korvel always has a transport the desktop may be allowed to use; whether it is allowed now
  // shows in CanPlay, CanPause and CanGoNext, and a refused request is answered with an error.
  bool CanControl() const { return true; }
  bool MayControl() const { return service_->Player().MayControl(); }
  bool CanNot() const { return false; }

public slots:
  void Play() { service_->Transport(&DesktopPlayer::Play); }
  void Pause() { service_->Transport(&DesktopPlayer::Pause); }
  void PlayPause() { service_->Transport(&DesktopPlayer::PlayPause); }
  void Stop() { service_->Transport(&DesktopPlayer::Stop); }
  void Next() { service_->Transport(&DesktopPlayer::Next); }
  // Korvel keeps no history to go back in and seeks only from its own keys.
  void Previous() {}
  void Seek(qlonglong /*offsetMicroseconds*/) {}
  void SetPosition(const QDBusObjectPath& /*track*/, qlonglong /*positionMicroseconds*/) {}
  void OpenUri(const QString& /*uri*/) {}

signals:
  void Seeked(qlonglong positionMicroseconds);

private:
  MprisService* service_;
};
