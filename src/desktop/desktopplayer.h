#pragma once

#include <QObject>
#include <QString>

// What the desktop (its sound menu, media keys, lock screen) sees of Korvel and may ask of it:
// the deck that is heard and its song, and the transport, which acts only while the user lets
// the desktop control Korvel. `changed` tells when any of it may have changed.
class DesktopPlayer : public QObject {
  Q_OBJECT
public:
  enum class Status { Stopped, Paused, Playing };

  // The song of the deck that is heard; deck -1 when no deck holds a song.
  struct Song {
    int deck = -1;
    int songIndex = 0;
    QString path;
    QString title;
    QString artist;
    QString album;
    QString genre;
    QString year;
    QString comments;
    double lengthSeconds = 0;
    float bpm = 0;
    bool operator==(const Song& other) const {
      return deck == other.deck && songIndex == other.songIndex && path == other.path &&
             title == other.title && artist == other.artist && album == other.album &&
             genre == other.genre && year == other.year && comments == other.comments &&
             lengthSeconds == other.lengthSeconds && bpm == other.bpm;
    }
  };

  using QObject::QObject;
  ~DesktopPlayer() override = default;

  virtual Status PlaybackStatus() const = 0;
  virtual Song Heard() const = 0;
  virtual double PositionSeconds() const = 0;
  // The heard deck's speed factor (1 when no deck is heard).
  virtual double Rate() const = 0;
  // "Media keys and desktop controls may control Korvel" is ticked.
  virtual bool MayControl() const = 0;

  // The transport, each doing nothing unless MayControl.
  virtual void Play() = 0;
  virtual void Pause() = 0;
  virtual void PlayPause() = 0;
  virtual void Stop() = 0;
  // The song automix would take next starts on the other deck.
  virtual void Next() = 0;

signals:
  // The status, the heard song, its speed or whether the desktop may control Korvel may have
  // changed.
  void changed();
  // The heard deck's play position was moved, not by playing.
  void seeked(double positionSeconds);
};
