/*
 * Turns save outcomes into one notice text per kind and signals only when a kind's text changes.
 */
#include "core/savenotices.h"

namespace {

QString Subject(SaveNotices::Kind kind) {
  switch (kind) {
    case SaveNotices::Playlist:
      return QStringLiteral("The playlist");
    case SaveNotices::Settings:
      return QStringLiteral("The settings");
    case SaveNotices::Recording:
      return QStringLiteral("The recording");
    case SaveNotices::Collection:
      return QStringLiteral("The song collection");
    case SaveNotices::SongData:
    case SaveNotices::kKinds:
      break;
  }
  return QStringLiteral("The song's data");
}

}  // namespace

void SaveNotices::Report(Kind kind, const QString& file, const FileSaveResult& result) {
  // A successful save yields an empty text, which clears any notice the kind shows.
  const QString text = result.saved ? QString()
                                    : QStringLiteral("%1 could not be saved: %2\nFile: %3")
                                          .arg(Subject(kind), result.error, file);
  Tell(kind, text);
}

void SaveNotices::Tell(Kind kind, const QString& text) {
  // Equal text is dropped, so a repeated failure or a second success emits nothing.
  if (text != shown_[kind]) {
    shown_[kind] = text;
    emit noticeChanged(kind, text);
  }
}
