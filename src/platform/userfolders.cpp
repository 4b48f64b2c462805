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

QString SongDataFolder() { return DataFolder() + "/Data"; }

QString DefaultPlaylistPath() { return DataFolder() + "/kvldpl.dat"; }

QString AnalysisCacheFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
         "/Korvel/analysis";
}

}  // namespace userfolders
