#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class AudioOutputControl;
class PreferencesStore;

// The "Audio" page of frmConfig without the widgets: the output device and buffer size of the
// engine's own settings section, what PortAudio finds, and whether the sound device was lost.
// OK writes the two keys and reopens the stream; a device that does not open keeps the keys as
// they were and the engine on its silent null output, and the page says why.
//
// Lifecycle: made with the dialog, Open once, the user's choices, Apply on OK.
class AudioPage {
public:
  // output: nothing when the players have no sound device of their own; the page then only
  // says so.
  explicit AudioPage(std::shared_ptr<AudioOutputControl> output);

  void Open(const PreferencesStore& store);
  struct Outcome {
    bool deviceOpened = true;  // false: StatusText says why and nothing was written
    int writeFailures = 0;     // keys that could not be saved
  };
  // Reopens the stream when the choice changed or no device plays, then writes Audio/Device and
  // Audio/BufferMs.
  Outcome Apply(PreferencesStore& store);

  bool Available() const { return output_ != nullptr; }
  // The first device choice lets the engine pick; a chosen device PortAudio no longer finds
  // stays listed so it can be tried again.
  QStringList DeviceChoices() const { return devices_; }
  int DeviceIndex() const { return deviceIndex_; }
  void DeviceChosen(int index);
  // The first buffer choice (0 ms) lets the engine pick.
  QStringList BufferChoices() const;
  int BufferIndex() const { return bufferIndex_; }
  void BufferChosen(int index);
  QString StatusText() const { return status_; }

  QString ChosenDevice() const;
  int ChosenBufferMs() const { return buffersMs_[bufferIndex_]; }

private:
  QString CurrentStatus() const;

  std::shared_ptr<AudioOutputControl> output_;
  QStringList devices_;
  int deviceIndex_ = 0;
  QList<int> buffersMs_;
  int bufferIndex_ = 0;
  QString status_;
};
