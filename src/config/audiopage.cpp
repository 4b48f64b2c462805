#include "config/audiopage.h"

#include "config/preferencekeys.h"
#include "config/preferencesstore.h"
#include "platform/audiooutputcontrol.h"

namespace {

const QString kDefaultDevice = QStringLiteral("Default device");
const QList<int> kBufferChoicesMs = {0, 10, 20, 50, 100, 200};

}  // namespace

AudioPage::AudioPage(std::shared_ptr<AudioOutputControl> output) : output_(std::move(output)) {}

void AudioPage::Open(const PreferencesStore& store) {
  const QString device = store.Read(prefs::AudioDevice);
  devices_ = QStringList{kDefaultDevice};
  if (output_) {
    devices_ << output_->Devices();
  }
  if (!device.isEmpty() && !devices_.mid(1).contains(device)) {
    devices_ << device;
  }
  deviceIndex_ = device.isEmpty() ? 0 : static_cast<int>(devices_.lastIndexOf(device));
  const int bufferMs = qMax(0, store.Read(prefs::AudioBufferMs).toInt());
  buffersMs_ = kBufferChoicesMs;
  if (!buffersMs_.contains(bufferMs)) {
    buffersMs_ << bufferMs;
  }
  bufferIndex_ = static_cast<int>(buffersMs_.indexOf(bufferMs));
  status_ = CurrentStatus();
}

QString AudioPage::CurrentStatus() const {
  if (!output_) {
    return QStringLiteral("The players have no sound device of their own to choose.");
  }
  if (output_->OnNullOutput()) {
    return QStringLiteral(
               "No sound: %1. Korvel plays on silently; choose a device and press OK "
               "to resume sound.")
        .arg(output_->NullOutputReason());
  }
  return QStringLiteral("Sound plays through %1.")
      .arg(output_->Device().isEmpty() ? QStringLiteral("the default device")
                                       : QStringLiteral("\"%1\"").arg(output_->Device()));
}

void AudioPage::DeviceChosen(int index) {
  if (index >= 0 && index < devices_.size()) {
    deviceIndex_ = index;
  }
}

void AudioPage::BufferChosen(int index) {
  if (index >= 0 && index < buffersMs_.size()) {
    bufferIndex_ = index;
  }
}

QStringList AudioPage::BufferChoices() const {
  QStringList choices;
  for (const int milliseconds : buffersMs_) {
    choices << (milliseconds == 0 ? QStringLiteral("Automatic")
                                  : QStringLiteral("%1 ms").arg(milliseconds));
  }
  return choices;
}

QString AudioPage::ChosenDevice() const {
  return deviceIndex_ == 0 ? QString() : devices_[deviceIndex_];
}

AudioPage::Outcome AudioPage::Apply(PreferencesStore& store) {
  Outcome outcome;
  if (!output_) {
    return outcome;
  }
  const bool changed =
      ChosenDevice() != output_->Device() || ChosenBufferMs() != output_->BufferMs();
  if (changed || output_->OnNullOutput()) {
    const QString why = output_->TryReopen(ChosenDevice(), ChosenBufferMs());
    if (!why.isEmpty()) {
      status_ = QStringLiteral(
                    "No sound: %1. Korvel plays on silently; the settings stay as they "
                    "were.")
                    .arg(why);
      outcome.deviceOpened = false;
      return outcome;
    }
  }
  outcome.writeFailures += store.Write(prefs::AudioDevice, ChosenDevice()) ? 0 : 1;
  outcome.writeFailures +=
      store.Write(prefs::AudioBufferMs, QString::number(ChosenBufferMs())) ? 0 : 1;
  status_ = CurrentStatus();
  return outcome;
}
