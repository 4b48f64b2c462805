/*
 * Builds Korvel's paths from Qt's per-user writable locations: settings under the configuration
 * folder, remembered data below DataFolder, recordings in the music folder and analysis results in
 * the cache folder. The functions only join strings; none of them creates a folder.
 */
#include "platform/userfolders.h"

#include <QStandardPaths>

namespace userfolders {

QString SettingsFilePath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         "/Korvel/Korvel.ini";
}

QString DataFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Korvel";
}

// Every path below depends on DataFolder, so moving it moves all of them.
QString SongDataFolder() { return DataFolder() + "/Data"; }

QString DefaultPlaylistPath() { return DataFolder() + "/kvldpl.dat"; }

QString CollectionPath() { return DataFolder() + "/collection.sqlite"; }

QString MusicFolder() {
  // Qt reads the user's folders from user-dirs.dirs and falls back to ~/Music, as xdg-user-dir.
  return QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
}

QString RecordingsFolder() { return MusicFolder() + "/Korvel Recordings"; }

// Kept under the cache folder, apart from the data folder.
QString AnalysisCacheFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
         "/Korvel/analysis";
}

}  // namespace userfolders
