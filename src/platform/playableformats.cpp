/*
 * Keeps the one table of playable extensions, built on first use and shared by every lookup. The
 * list functions walk it in table order, with or without a family filter. IsPlayableFile compares
 * a lowercased file suffix against each entry.
 */
#include "platform/playableformats.h"

#include <QFileInfo>

namespace playableformats {

const std::vector<PlayableFormat>& Table() {
  // A function-local static is built once, even across threads, and never freed; its entries point
  // at string literals, so the pointers stay valid.
  static const std::vector<PlayableFormat> table = {
      {"wav", FormatFamily::Classic, "audio/x-wav"},
      {"snd", FormatFamily::Classic, "audio/basic"},
      {"au", FormatFamily::Classic, "audio/basic"},
      {"aif", FormatFamily::Classic, "audio/x-aiff"},
      {"aifc", FormatFamily::Classic, "audio/x-aifc"},
      {"aiff", FormatFamily::Classic, "audio/x-aiff"},
      {"mid", FormatFamily::Classic, "audio/midi"},
      {"rmi", FormatFamily::Classic, "audio/midi"},
      {"mp3", FormatFamily::Classic, "audio/mpeg"},
      {"m1v", FormatFamily::Classic, "video/mpeg"},
      {"mp2", FormatFamily::Classic, "audio/mp2"},
      {"mpa", FormatFamily::Classic, "audio/mpeg"},
      {"mpe", FormatFamily::Classic, "video/mpeg"},
      {"mpeg", FormatFamily::Classic, "video/mpeg"},
      {"mov", FormatFamily::Classic, "video/quicktime"},
      {"qt", FormatFamily::Classic, "video/quicktime"},
      {"ra", FormatFamily::Classic, "audio/vnd.rn-realaudio"},
      {"rm", FormatFamily::Classic, "application/vnd.rn-realmedia"},
      {"avi", FormatFamily::Classic, "video/x-msvideo"},
      {"asf", FormatFamily::Classic, "application/vnd.ms-asf"},
      {"ram", FormatFamily::Metafile, "audio/x-pn-realaudio"},
      {"rmm", FormatFamily::Metafile, "audio/x-pn-realaudio"},
      {"asx", FormatFamily::Metafile, "audio/x-ms-asx"},
      {"flac", FormatFamily::Modern, "audio/flac"},
      {"ogg", FormatFamily::Modern, "audio/ogg"},
      {"oga", FormatFamily::Modern, "audio/ogg"},
      {"opus", FormatFamily::Modern, "audio/x-opus+ogg"},
      {"m4a", FormatFamily::Modern, "audio/mp4"},
      {"mp4", FormatFamily::Modern, "video/mp4"},
      {"aac", FormatFamily::Modern, "audio/aac"},
      {"wma", FormatFamily::Modern, "audio/x-ms-wma"},
      {"wv", FormatFamily::Modern, "audio/x-wavpack"},
      {"mka", FormatFamily::Modern, "audio/x-matroska"},
      {"webm", FormatFamily::Modern, "video/webm"},
  };
  return table;
}

QStringList Extensions(FormatFamily family) {
  // Order follows the table, so Classic gives wav first and mp3 ninth.
  QStringList extensions;
  for (const PlayableFormat& format : Table()) {
    if (format.family == family) {
      extensions << QString::fromLatin1(format.extension);
    }
  }
  return extensions;
}

QStringList AllExtensions() {
  QStringList extensions;
  for (const PlayableFormat& format : Table()) {
    // Each entry is appended with no deduplication; the table holds each extension once.
    extensions << QString::fromLatin1(format.extension);
  }
  return extensions;
}

bool IsPlayableFile(const QString& fileName) {
  // suffix() is the text after the last dot, so "Set.Live.MP3" gives "mp3" and matches.
  const QString extension = QFileInfo(fileName).suffix().toLower();
  // A name with no dot, such as plain "mp3", is never playable.
  if (extension.isEmpty()) {
    return false;
  }
  for (const PlayableFormat& format : Table()) {
    // A linear scan over the thirty-four entries; the extensions are ASCII, so the Latin-1
    // comparison fits the lowercased suffix.
    if (extension == QLatin1String(format.extension)) {
      return true;
    }
  }
  return false;
}

}  // namespace playableformats
