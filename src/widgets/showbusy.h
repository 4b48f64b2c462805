#pragma once

class QWidget;

// Shows the hourglass pointer over the window that is active now (on), or the default pointer
// again (off). With no active window (a window just shown, before the window manager gave it the
// focus) the hourglass goes over `whenNoneActive`, when given. The window that got the hourglass
// gets its pointer back even when another window has become active meanwhile.
void ShowBusy(bool on, QWidget* whenNoneActive = nullptr);
