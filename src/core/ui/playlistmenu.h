#pragma once

class PlaylistView;
class frmMenus;

// Opens the playlist menu where the list asks for it, and lets its "&Save...", "&Clear",
// "&Remove" and "&Properties" act on the list. "Add..." is the media browser's to take.
void ConnectPlaylistMenu(const frmMenus& menus, PlaylistView& view);
