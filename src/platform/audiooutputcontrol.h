#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The sound device the players' engine plays through, as the "Audio" settings page sees it:
// what PortAudio finds, what is in use, and a reopen onto another device or buffer size. The
// players keep playing through a reopen. Nothing here waits: the answers that take time come
// later, on the user-interface thread.
class AudioOutputControl {
public:
  using DevicesFound = std::function<void(const QStringList& names)>;
  using ReopenDone = std::function<void(const QString& why)>;

  virtual ~AudioOutputControl() = default;

  // Looks for the output devices PortAudio finds; `found` gets their names.
  virtual void FindDevices(DevicesFound found) = 0;
  // The device and buffer in use (or asked for): an empty name and 0 ms let the engine pick.
  virtual QString Device() const = 0;
  virtual int BufferMs() const = 0;
  // Where the headphones play: "" nowhere, "split" or "channels34".
  virtual QString CueOutput() const = 0;
  // No device plays: it was lost, missing or failed to open, and the engine runs on its silent
  // null output. NullOutputReason says why.
  virtual bool OnNullOutput() const = 0;
  virtual QString NullOutputReason() const = 0;
  // What plays now, with the latency it asked for or got, for people; empty when unknown.
  virtual QString InUse() const { return {}; }
  // Opens `device` with `bufferMs` and the headphones on `cueOutput` while the device in use
  // plays on, and switches to it once it plays. `done` gets why it does not play (the sound then
  // stays where it was), or nothing when it took over.
  virtual void Reopen(const QString& device, int bufferMs, const QString& cueOutput,
                      ReopenDone done) = 0;
};
