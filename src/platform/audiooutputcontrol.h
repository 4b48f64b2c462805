#pragma once

#include <QString>
#include <QStringList>

// The sound device the players' engine plays through, as the "Audio" settings page sees it:
// what PortAudio finds, what is in use, and a reopen onto another device or buffer size. The
// players keep playing through a reopen; their sound goes silently on while no device plays.
class AudioOutputControl {
public:
  virtual ~AudioOutputControl() = default;

  // The output devices PortAudio finds now, by name.
  virtual QStringList Devices() const = 0;
  // The device and buffer asked for: an empty name and 0 ms let the engine pick.
  virtual QString Device() const = 0;
  virtual int BufferMs() const = 0;
  // No device plays: it was lost, missing or failed to open, and the engine runs on its silent
  // null output. NullOutputReason says why.
  virtual bool OnNullOutput() const = 0;
  virtual QString NullOutputReason() const = 0;
  // Opens `device` with `bufferMs` in place of the device in use. Returns why it could not be
  // opened (the engine then plays on silently), or nothing when the device plays.
  virtual QString TryReopen(const QString& device, int bufferMs) = 0;
};
