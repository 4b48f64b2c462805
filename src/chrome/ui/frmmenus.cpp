#include "chrome/ui/frmmenus.h"

#include <QAction>
#include <QMenu>

namespace {

void addEntry(QMenu* menu, const char* name, const QString& caption, frmMenus* form,
              void (frmMenus::*clicked)()) {
  QAction* entry = menu->addAction(caption);
  entry->setObjectName(QLatin1String(name));
  QObject::connect(entry, &QAction::triggered, form, clicked);
}

void addSeparator(QMenu* menu, const char* name) {
  menu->addSeparator()->setObjectName(QLatin1String(name));
}

}  // namespace

frmMenus::frmMenus(QWidget* parent)
    : QWidget(parent), mnuPlayList_(new QMenu(this)), mnuConfig_(new QMenu(this)) {
  setObjectName("frmMenus");
  hide();
  mnuPlayList_->setObjectName("mnuPlayList");
  addEntry(mnuPlayList_, "mnuPlayListAdd", "Add...", this, &frmMenus::playListAddClicked);
  addEntry(mnuPlayList_, "mnuPlayListSave", "&Save...", this, &frmMenus::playListSaveClicked);
  addSeparator(mnuPlayList_, "mnuPlayListSep03");
  addEntry(mnuPlayList_, "mnuPlayListClear", "&Clear", this, &frmMenus::playListClearClicked);
  addSeparator(mnuPlayList_, "mnuPlayListSep01");
  addEntry(mnuPlayList_, "mnuPlayListRemove", "&Remove", this, &frmMenus::playListRemoveClicked);
  addSeparator(mnuPlayList_, "mnuPlayListSep02");
  addEntry(mnuPlayList_, "mnuPlayListProperties", "&Properties", this,
           &frmMenus::playListPropertiesClicked);

  mnuConfig_->setObjectName("mnuConfig");
  addEntry(mnuConfig_, "mnuConfigDlg", "Configuration", this, &frmMenus::configDialogClicked);
}
