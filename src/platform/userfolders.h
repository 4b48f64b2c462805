#pragma once

#include <QString>

// Where Korvel keeps what it remembers: the settings file in the per-user configuration folder,
// everything else in the per-user data folder (~/.local/share/Korvel), because the program's own
// folder is not writable once installed. Only main asks; it hands the places to the session.
namespace userfolders {

// ~/.config/Korvel/Korvel.ini
QString SettingsFilePath();

// ~/.local/share/Korvel
QString DataFolder();
// ~/.local/share/Korvel/Data: one song data file per song base name.
QString SongDataFolder();
// ~/.local/share/Korvel/kvldpl.dat: the playlist as it was at the last shutdown.
QString DefaultPlaylistPath();
// ~/.local/share/Korvel/collection.sqlite: every song under the music folders, for the search.
QString CollectionPath();
// The user's music folder, as `xdg-user-dir MUSIC` names it, else ~/Music: the folder the
// collection scans until the DJ names others.
QString MusicFolder();

// Where recordings of the set go: "Korvel Recordings" in the user's music folder, as
// `xdg-user-dir MUSIC` names it ($XDG_CONFIG_HOME/user-dirs.dirs), else ~/Music.
QString RecordingsFolder();
// ~/.cache/Korvel/analysis: what the background analysis found in each song.
QString AnalysisCacheFolder();

}  // namespace userfolders
