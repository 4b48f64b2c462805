/*
 * Wires the playlist menu to a playlist view. The view's menu request pops the menu up at the
 * point it passes, and four of the menu's item signals call the view's slots directly.
 */
#include "core/ui/playlistmenu.h"

#include "chrome/ui/frmmenus.h"
#include "library/ui/playlistview.h"

#include <QMenu>

void ConnectPlaylistMenu(const frmMenus& menus, PlaylistView& view) {
  QMenu* menu = menus.MnuPlayList();
  // The menu is the connection's context object, so Qt drops this connection if the menu is
  // destroyed before the view.
  QObject::connect(&view, &PlaylistView::menuRequested, menu,
                   [menu](const QPoint& at) { menu->popup(at); });
  QObject::connect(&menus, &frmMenus::playListSaveClicked, &view, &PlaylistView::SavePlaylistFile);
  QObject::connect(&menus, &frmMenus::playListClearClicked, &view, &PlaylistView::ClearRows);
  QObject::connect(&menus, &frmMenus::playListRemoveClicked, &view,
                   &PlaylistView::RemoveSelectedRow);
  QObject::connect(&menus, &frmMenus::playListPropertiesClicked, &view,
                   &PlaylistView::RequestProperties);
}
