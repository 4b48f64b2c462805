/*
 * Stops the timer now and gives it back its opening state when the dialog finishes.
 */
#include "widgets/timerhold.h"

#include <QDialog>
#include <QTimer>

void HoldTimerWhileOpen(QDialog& dialog, QTimer& timer) {
  const bool wasRunning = timer.isActive();
  timer.stop();
  QTimer* held = &timer;
  // With the timer as context object, the connection is dropped if the timer is destroyed first.
  QObject::connect(&dialog, &QDialog::finished, held, [held, wasRunning] {
    if (wasRunning) {
      held->start();
    } else {
      held->stop();
    }
  });
}
