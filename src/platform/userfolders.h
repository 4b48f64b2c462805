#pragma once

#include <QString>

// Where Korvel keeps what it remembers besides its settings: the per-user data folder
// (~/.local/share/Korvel), because the program's own folder is not writable once installed.
namespace userfolders {

// ~/.local/share/Korvel
QString DataFolder();
// ~/.local/share/Korvel/Data: one song data file per song base name.
QString SongDataFolder();
// ~/.local/share/Korvel/kvldpl.dat: the playlist as it was at the last shutdown.
QString DefaultPlaylistPath();
// Creates the song data folder; failures are left for the first save to meet.
void EnsureSongDataFolder();

}  // namespace userfolders
