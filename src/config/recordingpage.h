#pragma once

#include "recording/recordingformat.h"

#include <QStringList>

class PreferencesStore;

// The configuration's "Recording" page: how recordings of the set are kept (RecordFormat) and
// whether the desktop's media keys and sound menu may control Korvel (MediaKeys, off at first,
// so a stray key never pauses a live set). Read on opening, written on OK.
class RecordingPage {
public:
  // The format list's items, in the order of RecordingFormat.
  static QStringList FormatChoices();

  void Open(const PreferencesStore& store);
  // Writes both settings; returns how many writes failed.
  int Apply(PreferencesStore& store) const;

  int FormatIndex() const { return static_cast<int>(format_); }
  void FormatChosen(int index);
  bool MediaKeysChecked() const { return mediaKeys_; }
  void MediaKeysClicked(bool checked) { mediaKeys_ = checked; }

private:
  RecordingFormat format_ = RecordingFormat::Flac16;
  bool mediaKeys_ = false;
};
