/*
 * Puts the wait cursor on the active window, or on the fallback window, and remembers that window
 * in a guarded pointer. Switching off then restores the pointer both there and on whatever window
 * is active now.
 */
#include "core/ui/showbusy.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace {
// QPointer becomes null if the busy window is destroyed, so the off call never touches a deleted
// widget.
QPointer<QWidget> gBusyWindow;
}

void ShowBusy(bool on) { ShowBusy(on, nullptr); }

void ShowBusy(bool on, QWidget* whenNoneActive) {
  QWidget* active = QApplication::activeWindow();
  if (!active) active = whenNoneActive;
  if (on) {
    if (!active) {
      return;
    }
    active->setCursor(Qt::WaitCursor);
    gBusyWindow = active;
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
