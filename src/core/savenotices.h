#pragma once

#include "platform/atomicfile.h"

#include <QObject>
#include <QString>

#include <array>

// What the user is told of saves that failed: the playlist's (after a change and at shutdown),
// the settings' and the song data files'. A failure gives one notice naming the file and the
// reason; the same failure again does not repeat it, and the next save of that kind that
// succeeds takes it away. A save that failed leaves the last good file whole, and the next change
// tries again.
class SaveNotices : public QObject {
  Q_OBJECT
public:
  enum Kind { Playlist, Settings, SongData, Recording, Collection, kKinds };

  // How a save of the file went.
  void Report(Kind kind, const QString& file, const FileSaveResult& result);
  // Shows `text` as the kind's notice (a recording saved, or losing sound), until the next one.
  void Tell(Kind kind, const QString& text);
  // The notice shown for the kind; empty when none is.
  QString Text(Kind kind) const { return shown_[kind]; }

signals:
  // The kind's notice is now text; empty: it is gone.
  void noticeChanged(int kind, const QString& text);

private:
  std::array<QString, kKinds> shown_;
};
