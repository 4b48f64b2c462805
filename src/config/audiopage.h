#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class AudioOutputControl;
class PreferencesStore;

// The "Audio" page of frmConfig without the widgets: the output device and buffer size of the
// engine's own settings section, what PortAudio finds (and JACK, while a server runs), what
// plays with its latency, and whether the sound device was lost.
// OK opens the chosen device next to the one in use and writes the two keys once it plays; a
// device that does not open keeps the keys as they were and the sound where it was, and the
// page says why. Nothing waits: the device list and the reopen's outcome come later.
//
// Lifecycle: made with the dialog, Open once, the user's choices, Apply on OK (again after a
// device that did not open).
class AudioPage : public QObject {
  Q_OBJECT
public:
  // output: nothing when the players have no sound device of their own; the page then only
  // says so.
  explicit AudioPage(std::shared_ptr<AudioOutputControl> output);

  // Shows the stored choice and looks for the devices; the status says so until they come.
  void Open(const PreferencesStore& store);
  struct Outcome {
    bool deviceOpened = true;  // false: StatusText says why and nothing was written
    int writeFailures = 0;     // keys that could not be saved
  };
  // Reopens the stream when the choice changed or no device plays, then writes Audio/Device,
  // Audio/BufferMs and Audio/CueOutput; `applied` follows, at once when nothing had to be reopened.
  // Does nothing while a reopen is under way. The keys are written when the device plays even if
  // the page is gone by then.
  void Apply(PreferencesStore& store);
  bool Reopening() const { return reopening_; }

  bool Available() const { return output_ != nullptr; }
  // The first device choice lets the engine pick; a chosen device PortAudio no longer finds
  // stays listed so it can be tried again. Korvel's own JACK client is listed as "JACK".
  QStringList DeviceChoices() const;
  int DeviceIndex() const { return deviceIndex_; }
  void DeviceChosen(int index);
  // The first buffer choice (0 ms) lets the engine pick.
  QStringList BufferChoices() const;
  int BufferIndex() const { return bufferIndex_; }
  void BufferChosen(int index);
  // "Headphones": none, split across one stereo device, or channels 3/4.
  static QStringList HeadphoneChoices();
  int HeadphoneIndex() const { return headphoneIndex_; }
  void HeadphonesChosen(int index);
  QString StatusText() const { return status_; }

  QString ChosenDevice() const;
  int ChosenBufferMs() const { return buffersMs_[bufferIndex_]; }
  QString ChosenCueOutput() const;

signals:
  // The choices or the status changed.
  void changed();
  void applied(const AudioPage::Outcome& outcome);

private:
  void ListDevices(const QStringList& found);
  void Reopened(const QString& why, const Outcome& outcome);
  QString CurrentStatus() const;

  std::shared_ptr<AudioOutputControl> output_;
  QString storedDevice_;
  QStringList devices_;
  int deviceIndex_ = 0;
  QList<int> buffersMs_;
  int bufferIndex_ = 0;
  int headphoneIndex_ = 0;
  QString status_;
  bool looking_ = false;
  bool reopening_ = false;
};
