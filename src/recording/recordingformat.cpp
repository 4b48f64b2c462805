/*
 * Maps each recording format to its file extension, its stored key and its largest stereo frame
 * size, and turns a stored key back into a format.
 */
#include "recording/recordingformat.h"

QString RecordingExtension(RecordingFormat format) {
  return format == RecordingFormat::Wav ? QStringLiteral("wav") : QStringLiteral("flac");
}

RecordingFormat RecordingFormatFromKey(const QString& key) {
  if (key == QLatin1String("flac24")) {
    return RecordingFormat::Flac24;
  }
  if (key == QLatin1String("wav")) {
    return RecordingFormat::Wav;
  }
  return RecordingFormat::Flac16;
}

QString RecordingFormatKey(RecordingFormat format) {
  switch (format) {
    case RecordingFormat::Flac24:
      return QStringLiteral("flac24");
    case RecordingFormat::Wav:
      return QStringLiteral("wav");
    case RecordingFormat::Flac16:
      break;
  }
  return QStringLiteral("flac16");
}

int RecordingBytesPerFrame(RecordingFormat format) {
  // Two channels of 2 bytes for 16-bit FLAC and of 3 bytes for the 24-bit formats, so 4 or 6.
  return format == RecordingFormat::Flac16 ? 2 * 2 : 2 * 3;
}
