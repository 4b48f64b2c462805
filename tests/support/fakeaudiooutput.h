#pragma once

#include "platform/audiooutputcontrol.h"

#include <QMap>

// A sound device the tests set up: the devices it lists, the ones that fail to open (with why),
// and whether the engine runs on its null output. Records every reopen.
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

  QStringList Devices() const override { return devices; }
  QString Device() const override { return device; }
  int BufferMs() const override { return bufferMs; }
  bool OnNullOutput() const override { return onNull; }
  QString NullOutputReason() const override { return nullReason; }
  QString TryReopen(const QString& wanted, int wantedBufferMs) override {
    reopens.append({wanted, wantedBufferMs});
    device = wanted;
    bufferMs = wantedBufferMs;
    onNull = failures.contains(wanted);
    nullReason = failures.value(wanted);
    return nullReason;
  }
};
