#pragma once

// How Korvel's windows reach the display. Called before the application object exists.
//
// On X11 the console repaints a few small regions on every tick (the digits, the spectrum).
// Through a shared-memory image each repaint must wait for the X server to let go of the image
// before the next one may draw into it: a round trip to the server and a wake-up of Qt's event
// thread per repaint, which costs more than sending the few kilobytes with the request. Korvel
// therefore sends its repaints inline, unless the user has chosen otherwise through
// QT_XCB_NO_MITSHM.
void SendRepaintsInline();
