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
  Q_PROPERTY(double MinimumRate READ Rate)
  Q_PROPERTY(double MaximumRate READ Rate)
  Q_PROPERTY(QVariantMap Metadata READ Metadata)
  Q_PROPERTY(double Volume READ Volume)
  Q_PROPERTY(qlonglong Position READ Position)
  Q_PROPERTY(bool CanGoNext READ CanControl)
  Q_PROPERTY(bool CanGoPrevious READ CanNot)
  Q_PROPERTY(bool CanPlay READ CanControl)
  Q_PROPERTY(bool CanPause READ CanControl)
  Q_PROPERTY(bool CanSeek READ CanNot)
  Q_PROPERTY(bool CanControl READ CanControl)
public:
  explicit MprisPlayerAdaptor(MprisService* service)
      : QDBusAbstractAdaptor(service), service_(service) {}

  QString PlaybackStatus() const;
  double Rate() const { return 1.0; }
  QVariantMap Metadata() const;
  double Volume() const { return 1.0; }
  qlonglong Position() const;
  bool CanControl() const { return service_->Player().MayControl(); }
  bool CanNot() const { return false; }

public slots:
  void Play() { service_->Player().Play(); }
  void Pause() { service_->Player().Pause(); }
  void PlayPause() { service_->Player().PlayPause(); }
  void Stop() { service_->Player().Stop(); }
  void Next() { service_->Player().Next(); }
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
