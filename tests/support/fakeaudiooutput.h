#pragma once

#include "platform/audiooutputcontrol.h"

#include <QMap>

// A sound device the tests set up: the devices it lists, the ones that fail to open (with why),
// and whether the engine runs on its null output. The device list and every reopen wait until
// the test hands them over (DeliverDevices, FinishReopens), as the engine's come on a later
// tick.
class FakeAudioOutput : public AudioOutputControl {
public:
  struct Reopen {
    QString device;
    int bufferMs = 0;
    QString cueOutput;
  };

  QStringList devices;
  QMap<QString, QString> failures;  // device name -> why it does not open
  QString device;
  int bufferMs = 0;
  QString cueOutput;
  bool onNull = false;
  QString nullReason;
  QString inUse;
  QList<Reopen> reopens;

  void FindDevices(DevicesFound found) override { listsAsked_.append(std::move(found)); }
  QString Device() const override { return device; }
  int BufferMs() const override { return bufferMs; }
  QString CueOutput() const override { return cueOutput; }
  bool OnNullOutput() const override { return onNull; }
  QString NullOutputReason() const override { return nullReason; }
  QString InUse() const override { return inUse; }
  void Reopen(const QString& wanted, int wantedBufferMs, const QString& wantedCueOutput,
              ReopenDone done) override {
    reopens.append({wanted, wantedBufferMs, wantedCueOutput});
    pending_.append({{wanted, wantedBufferMs, wantedCueOutput}, std::move(done)});
  }

  void DeliverDevices() {
    for (const DevicesFound& found : std::exchange(listsAsked_, {})) {
      found(devices);
    }
  }
  // A device that fails leaves the one in use playing; one that opens takes over.
  void FinishReopens() {
    for (const Pending& reopen : std::exchange(pending_, {})) {
      const QString why = failures.value(reopen.choice.device);
      if (why.isEmpty()) {
        device = reopen.choice.device;
        bufferMs = reopen.choice.bufferMs;
        cueOutput = reopen.choice.cueOutput;
        onNull = false;
        nullReason.clear();
      } else if (onNull) {
        nullReason = why;
      }
      reopen.done(why);
    }
  }

private:
  struct Pending {
    struct Reopen choice;
    ReopenDone done;
  };
  QList<DevicesFound> listsAsked_;
  QList<Pending> pending_;
};
