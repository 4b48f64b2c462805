#pragma once

#include <QString>

// Why a media file could not be opened: a number for the deck and a text the user can act on.
enum class OpenErrorCode {
  NoFileName = 1,
  FileNotFound = 2,
  NotARegularFile = 3,
  EmptyFile = 4,
  UnreadableFile = 5,
  UnsupportedFormat = 6,
  NoAudioTrack = 7,
  DamagedFile = 8,
  NoLocalEntry = 9,
  SoundFontMissing = 10,
  EngineBusy = 11,
  NameNotUtf8 = 12,
};

struct OpenError {
  OpenErrorCode code;
  QString description;

  int Number() const { return static_cast<int>(code); }
};

OpenError MakeOpenError(OpenErrorCode code, const QString& detail = {});
