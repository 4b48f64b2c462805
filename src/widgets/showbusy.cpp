/*
 * Keeps the window that got the hourglass in a guarded pointer, so switching off restores its
 * pointer as well as the active window's.
 */
#include "widgets/showbusy.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace {
// A QPointer, so it reads null once that window is destroyed and is then skipped.
QPointer<QWidget> gBusyWindow;
}

void ShowBusy(bool on, QWidget* whenNoneActive) {
  QWidget* active = QApplication::activeWindow();
  if (on) {
    QWidget* busy = active ? active : whenNoneActive;
    if (!busy) {
      return;
    }
    busy->setCursor(Qt::WaitCursor);
    gBusyWindow = busy;
    return;
  }
  if (active) {
    active->unsetCursor();
  }
  if (gBusyWindow) {
    gBusyWindow->unsetCursor();
    gBusyWindow = nullptr;
  }
}
