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
  };

  QStringList devices;
  QMap<QString, QString> failures;  // device name -> why it does not open
  QString device;
  int bufferMs = 0;
  bool onNull = false;
  QString nullReason;
  QList<Reopen> reopens;

  void FindDevices(DevicesFound found) override { listsAsked_.append(std::move(found)); }
  QString Device() const override { return device; }
  int BufferMs() const override { return bufferMs; }
  bool OnNullOutput() const override { return onNull; }
  QString NullOutputReason() const override { return nullReason; }
  void Reopen(const QString& wanted, int wantedBufferMs, ReopenDone done) override {
    reopens.append({wanted, wantedBufferMs});
    pending_.append({wanted, wantedBufferMs, std::move(done)});
  }

  void DeliverDevices() {
    for (const DevicesFound& found : std::exchange(listsAsked_, {})) {
      found(devices);
    }
  }
  // A device that fails leaves the one in use playing; one that opens takes over.
  void FinishReopens() {
    for (const Pending& reopen : std::exchange(pending_, {})) {
      const QString why = failures.value(reopen.device);
      if (why.isEmpty()) {
        device = reopen.device;
        bufferMs = reopen.bufferMs;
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
    QString device;
    int bufferMs = 0;
    ReopenDone done;
  };
  QList<DevicesFound> listsAsked_;
  QList<Pending> pending_;
};
