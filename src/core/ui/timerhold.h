#pragma once

class QDialog;
class QTimer;

// Holds a timer for as long as a dialog is open (the automix tick under the about box or the
// tempo meter): it stops now, and when the dialog finishes a timer that ran runs again while
// one that was stopped stays stopped.
void HoldTimerWhileOpen(QDialog& dialog, QTimer& timer);
