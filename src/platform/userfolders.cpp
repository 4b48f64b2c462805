#include "platform/userfolders.h"

#include <QDir>
#include <QStandardPaths>

namespace userfolders {

QString DataFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Korvel";
}

QString SongDataFolder() { return DataFolder() + "/Data"; }

QString DefaultPlaylistPath() { return DataFolder() + "/kvldpl.dat"; }

void EnsureSongDataFolder() { QDir().mkpath(SongDataFolder()); }

}  // namespace userfolders
