/*
 * Builds two pop-up menus on a hidden widget and gives every entry and separator an object name so
 * they can be looked up by name. Each entry's triggered signal is routed to one of the form's own
 * signals. Only the Detail Waveforms check is kept as an action, for other code to read or connect
 * to.
 */
#include "chrome/ui/frmmenus.h"

#include <QAction>
#include <QMenu>

namespace {

void AddEntry(QMenu* menu, const char* name, const QString& caption, frmMenus* form,
              void (frmMenus::*clicked)()) {
  QAction* entry = menu->addAction(caption);
  entry->setObjectName(QLatin1String(name));
  // This is a signal-to-signal connection: triggering the entry emits the form's signal directly.
  QObject::connect(entry, &QAction::triggered, form, clicked);
}

void AddSeparator(QMenu* menu, const char* name) {
  menu->addSeparator()->setObjectName(QLatin1String(name));
}

}  // namespace

frmMenus::frmMenus(QWidget* parent)
    : QWidget(parent), mnuPlayList_(new QMenu(this)), mnuConfig_(new QMenu(this)) {
  setObjectName("frmMenus");
  hide();
  mnuPlayList_->setObjectName("mnuPlayList");
  AddEntry(mnuPlayList_, "mnuPlayListAdd", "Add...", this, &frmMenus::playListAddClicked);
  AddEntry(mnuPlayList_, "mnuPlayListSave", "&Save...", this, &frmMenus::playListSaveClicked);
  AddSeparator(mnuPlayList_, "mnuPlayListSep03");
  AddEntry(mnuPlayList_, "mnuPlayListClear", "&Clear", this, &frmMenus::playListClearClicked);
  AddSeparator(mnuPlayList_, "mnuPlayListSep01");
  AddEntry(mnuPlayList_, "mnuPlayListRemove", "&Remove", this, &frmMenus::playListRemoveClicked);
  AddSeparator(mnuPlayList_, "mnuPlayListSep02");
  AddEntry(mnuPlayList_, "mnuPlayListProperties", "&Properties", this,
           &frmMenus::playListPropertiesClicked);

  mnuConfig_->setObjectName("mnuConfig");
  AddEntry(mnuConfig_, "mnuConfigDlg", "Configuration", this, &frmMenus::configDialogClicked);
  mnuDetailWaveforms_ = mnuConfig_->addAction("Detail Waveforms");
  mnuDetailWaveforms_->setObjectName("mnuDetailWaveforms");
  // Nothing is connected to the check here; the code that shows the waveforms reaches it through
  // MnuDetailWaveforms.
  mnuDetailWaveforms_->setCheckable(true);
}
