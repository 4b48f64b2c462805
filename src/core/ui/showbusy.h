#pragma once

class QWidget;

// Shows the hourglass pointer over the window that is active now (on), or the default pointer
// again (off). The window that got the hourglass gets its pointer back even when another window
// has become active meanwhile.
void ShowBusy(bool on);

// The same; while no window of the program is active, the hourglass goes on whenNoneActive.
void ShowBusy(bool on, QWidget* whenNoneActive);
