#pragma once

class QDialog;
class QTimer;

// Holds a timer for as long as a dialog is open (the automix tick under the about box or the
// tempo meter): it stops now, and when the dialog finishes it gets back the state it had at the
// opening, stopped as well as running, even when a deck that opened a song started it meanwhile.
void HoldTimerWhileOpen(QDialog& dialog, QTimer& timer);
