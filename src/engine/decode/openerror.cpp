/*
 * Builds the OpenError the user sees from a code and an optional `detail`, pairing the code with a
 * fixed sentence that, for most codes, takes the detail in. NoFileName, NoAudioTrack, NoLocalEntry
 * and EngineBusy ignore `detail` altogether, so any text passed with them is dropped.
 */
#include "engine/decode/openerror.h"

OpenError MakeOpenError(OpenErrorCode code, const QString& detail) {
  // `detail` is a path for the file errors and FFmpeg's own words for the decoding errors.
  switch (code) {
    case OpenErrorCode::NoFileName:
      return {code, "No file name was given"};
    case OpenErrorCode::FileNotFound:
      return {code, "File not found: " + detail};
    case OpenErrorCode::NotARegularFile:
      return {code, "Not a media file: " + detail};
    case OpenErrorCode::EmptyFile:
      return {code, "The file is empty: " + detail};
    case OpenErrorCode::UnreadableFile:
      return {code, "The file cannot be read (" + detail + ")"};
    case OpenErrorCode::UnsupportedFormat:
      // An empty detail leaves out the parentheses, so the text never ends in "()"; the explicit
      // QString gives both branches of the conditional one type.
      return {code, detail.isEmpty() ? QString("Unknown or unsupported file format")
                                     : "Unknown or unsupported file format (" + detail + ")"};
    case OpenErrorCode::NoAudioTrack:
      return {code, "No audio track in this file"};
    case OpenErrorCode::DamagedFile:
      return {code, detail.isEmpty() ? QString("The file is damaged")
                                     : "The file is damaged (" + detail + ")"};
    case OpenErrorCode::NoLocalEntry:
      return {code, "The playlist names no local media file"};
    case OpenErrorCode::SoundFontMissing:
      return {code, "MIDI needs the sound font " + detail};
    case OpenErrorCode::EngineBusy:
      return {code, "The playback engine is too busy to take the file; try again"};
    case OpenErrorCode::NameNotUtf8:
      return {code,
              "The file name is not valid UTF-8, so Korvel cannot find it again: rename "
              "the file (for example with convmv -f latin1 -t utf8): " +
                  detail};
  }
  // Reached only for a value outside the named enumerators, such as one cast from an int; the
  // detail alone then becomes the description.
  return {code, detail};
}
