/*
 * Sits between the stored audio keys and the output control. Open reads the stored device, buffer
 * and headphone choice, lists them at once, then asks the control for devices; the answer comes
 * later through a callback that relists them and emits changed. The choice methods only move
 * indexes within the lists already built. Apply either writes the keys at once, when the choice
 * matches what plays, or asks the control to reopen and writes them only if the device opened,
 * after which Reopened updates the status and emits applied. reopening_ stops a second Apply while
 * a reopen is pending.
 */
#include "config/audiopage.h"

#include "config/preferencekeys.h"
#include "config/preferencesstore.h"
#include "platform/audiooutputcontrol.h"

#include <QPointer>

#include <algorithm>

namespace {

// Always listed first; ChosenDevice maps its index 0 to an empty name, so this text is never
// written as a device.
const QString kDefaultDevice = QStringLiteral("Default device");
// The device name of Korvel's own JACK client, which the engine lists when a JACK server runs.
const QString kJackDevice = QStringLiteral("jack");
// Shown in place of kJackDevice, both in the device list and in the status lines.
const QString kJackText = QStringLiteral("JACK");
// 0 shows as "Automatic"; a stored value not among these is appended by Open so it stays
// selectable.
const QList<int> kBufferChoicesMs = {0, 10, 20, 50, 100, 200};
// The stored names of the headphone choices, in the order the page lists them.
const QStringList kCueOutputs = {QString(), QStringLiteral("split"), QStringLiteral("channels34")};

// Used for the status lines: the JACK client by its shown name, an empty name as the default
// device, any other name quoted, e.g. hw0 becomes "hw0".
QString DeviceText(const QString& device) {
  if (device == kJackDevice) {
    return kJackText;
  }
  return device.isEmpty() ? QStringLiteral("the default device")
                          : QStringLiteral("\"%1\"").arg(device);
}

// Each of the three writes is attempted even after a failure; the result counts the failures, 0 to
// 3, so the keys may end up partly written.
int WriteChoice(PreferencesStore& store, const QString& device, int bufferMs,
                const QString& cueOutput) {
  return (store.Write(prefs::AudioDevice, device) ? 0 : 1) +
         (store.Write(prefs::AudioBufferMs, QString::number(bufferMs)) ? 0 : 1) +
         (store.Write(prefs::AudioCueOutput, cueOutput) ? 0 : 1);
}

}  // namespace

AudioPage::AudioPage(std::shared_ptr<AudioOutputControl> output) : output_(std::move(output)) {}

void AudioPage::Open(const PreferencesStore& store) {
  storedDevice_ = store.Read(prefs::AudioDevice);
  // Cleared first so ListDevices takes the stored device as the choice and lists it before any
  // device is found.
  devices_.clear();
  ListDevices({});
  // Held to 0..1000; e.g. a stored 30 is not a choice, so the list becomes 0, 10, 20, 50, 100,
  // 200, 30 and index 6 is selected.
  const int bufferMs = ReadInRange(store, prefs::AudioBufferMs);
  buffersMs_ = kBufferChoicesMs;
  if (!buffersMs_.contains(bufferMs)) {
    buffersMs_ << bufferMs;
  }
  bufferIndex_ = static_cast<int>(buffersMs_.indexOf(bufferMs));
  // indexOf gives -1 for an unknown stored name, which max turns into None at index 0.
  headphoneIndex_ =
      std::max(0, static_cast<int>(kCueOutputs.indexOf(store.Read(prefs::AudioCueOutput))));
  status_ = CurrentStatus();
  if (output_) {
    looking_ = true;
    status_ = QStringLiteral("Looking for devices\u2026");
    // The QPointer lets a late answer arrive after the page is gone; it is then dropped.
    output_->FindDevices([page = QPointer<AudioPage>(this)](const QStringList& found) {
      if (page) {
        page->looking_ = false;
        page->ListDevices(found);
        page->status_ = page->CurrentStatus();
        emit page->changed();
      }
    });
  }
}

// The default first, then what PortAudio found; the stored device stays listed (last) when it
// was not found. The choice made so far is kept.
void AudioPage::ListDevices(const QStringList& found) {
  // On the first listing devices_ is empty, so the stored device is the choice; later the user's
  // current pick is carried into the new list.
  const QString chosen = devices_.isEmpty() ? storedDevice_ : ChosenDevice();
  devices_ = QStringList{kDefaultDevice} + found;
  // The stored and the chosen name are each appended when not found, stored first, so both stay
  // selectable; one appearing in both is added once.
  for (const QString& device : {storedDevice_, chosen}) {
    if (!device.isEmpty() && !devices_.mid(1).contains(device)) {
      devices_ << device;
    }
  }
  // An empty choice selects the default entry at 0.
  deviceIndex_ = chosen.isEmpty() ? 0 : static_cast<int>(devices_.lastIndexOf(chosen));
}

QString AudioPage::CurrentStatus() const {
  if (!output_) {
    return QStringLiteral("The players have no sound device of their own to choose.");
  }
  if (output_->OnNullOutput()) {
    return QStringLiteral(
               "No sound: %1. Korvel plays on silently; choose a device and press OK to resume "
               "sound.")
        .arg(output_->NullOutputReason());
  }
  const QString inUse = output_->InUse();
  return inUse.isEmpty()
             ? QStringLiteral("Sound plays through %1.").arg(DeviceText(output_->Device()))
             : QStringLiteral("Sound plays through %1 (in use: %2).")
                   .arg(DeviceText(output_->Device()), inUse);
}

QStringList AudioPage::DeviceChoices() const {
  QStringList choices = devices_;
  // Only the shown text changes; devices_ keeps "jack", so ChosenDevice still returns the stored
  // form.
  for (QString& choice : choices) {
    if (choice == kJackDevice) {
      choice = kJackText;
    }
  }
  return choices;
}

void AudioPage::DeviceChosen(int index) {
  // Indexes outside the list are ignored, leaving the previous choice.
  if (index >= 0 && index < devices_.size()) {
    deviceIndex_ = index;
  }
}

void AudioPage::BufferChosen(int index) {
  if (index >= 0 && index < buffersMs_.size()) {
    bufferIndex_ = index;
  }
}

QStringList AudioPage::HeadphoneChoices() {
  return {QStringLiteral("None"), QStringLiteral("Split: room left, headphones right"),
          QStringLiteral("Channels 3/4 of a four-channel device")};
}

void AudioPage::HeadphonesChosen(int index) {
  if (index >= 0 && index < kCueOutputs.size()) {
    headphoneIndex_ = index;
  }
}

// No bounds check: Open and HeadphonesChosen keep the index within kCueOutputs.
QString AudioPage::ChosenCueOutput() const { return kCueOutputs[headphoneIndex_]; }

QStringList AudioPage::BufferChoices() const {
  QStringList choices;
  for (const int milliseconds : buffersMs_) {
    choices << (milliseconds == 0 ? QStringLiteral("Automatic")
                                  : QStringLiteral("%1 ms").arg(milliseconds));
  }
  return choices;
}

QString AudioPage::ChosenDevice() const {
  // Index 0 is the default entry and maps to an empty name, the stored form of the default.
  return deviceIndex_ == 0 ? QString() : devices_[deviceIndex_];
}

void AudioPage::Apply(PreferencesStore& store) {
  if (reopening_) {
    return;
  }
  // With no output, nothing is written and applied comes at once with the default Outcome: opened,
  // no failures.
  if (!output_) {
    emit applied(Outcome());
    return;
  }
  const QString device = ChosenDevice();
  const int bufferMs = ChosenBufferMs();
  const QString cueOutput = ChosenCueOutput();
  // An unchanged choice with sound playing needs no reopen, but the keys are still written and
  // applied follows at once; while on the null output, even the same choice is reopened.
  if (device == output_->Device() && bufferMs == output_->BufferMs() &&
      cueOutput == output_->CueOutput() && !output_->OnNullOutput()) {
    Outcome outcome;
    outcome.writeFailures = WriteChoice(store, device, bufferMs, cueOutput);
    emit applied(outcome);
    return;
  }
  // Set before Reopen so a second Apply while the callback is pending returns early.
  reopening_ = true;
  status_ = QStringLiteral("Opening %1\u2026").arg(DeviceText(device));
  emit changed();
  output_->Reopen(
      device, bufferMs, cueOutput,
      [page = QPointer<AudioPage>(this), &store, device, bufferMs, cueOutput](const QString& why) {
        Outcome outcome;
        // An empty reason means the device plays; otherwise nothing is written.
        outcome.deviceOpened = why.isEmpty();
        if (outcome.deviceOpened) {
          outcome.writeFailures = WriteChoice(store, device, bufferMs, cueOutput);
        }
        if (page) {
          page->Reopened(why, outcome);
        }
      });
}

void AudioPage::Reopened(const QString& why, const Outcome& outcome) {
  // Cleared before the signals, so a slot reacting to applied may call Apply again.
  reopening_ = false;
  const QString stillPlaying =
      output_->OnNullOutput()
          ? QStringLiteral("Korvel plays on silently")
          : QStringLiteral("Sound plays on through %1").arg(DeviceText(output_->Device()));
  // Success shows the usual status; a failure names the reason and what still plays, e.g. the null
  // output or the old device.
  status_ = why.isEmpty() ? CurrentStatus()
                          : QStringLiteral(
                                "The chosen device does not play: %1. %2; the settings "
                                "stay as they were.")
                                .arg(why, stillPlaying);
  emit changed();
  emit applied(outcome);
}
