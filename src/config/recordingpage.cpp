/*
 * Holds the Recording page's two choices between opening and OK: the format, kept as an index into
 * FormatChoices, and the media-keys switch.
 */
#include "config/recordingpage.h"

#include "config/preferencekeys.h"
#include "config/preferencesstore.h"

QStringList RecordingPage::FormatChoices() {
  return {QStringLiteral("FLAC, 16 bit"), QStringLiteral("FLAC, 24 bit"),
          QStringLiteral("WAV (RF64), 24 bit")};
}

void RecordingPage::Open(const PreferencesStore& store) {
  format_ = RecordingFormatFromKey(store.Read(prefs::RecordFormat));
  mediaKeys_ = ReadSwitch(store, prefs::MediaKeys);
}

int RecordingPage::Apply(PreferencesStore& store) const {
  int failed = store.Write(prefs::RecordFormat, RecordingFormatKey(format_)) ? 0 : 1;
  // Both writes are always attempted, so the count is 0, 1 or 2.
  failed += store.Write(prefs::MediaKeys, mediaKeys_ ? "1" : "0") ? 0 : 1;
  return failed;
}

void RecordingPage::FormatChosen(int index) {
  // An index outside the three choices, such as -1 or 3, leaves format_ unchanged.
  if (index >= 0 && index < FormatChoices().size()) {
    format_ = static_cast<RecordingFormat>(index);
  }
}
