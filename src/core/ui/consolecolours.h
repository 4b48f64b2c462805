#pragma once

#include <QColor>

// The console's colours. The design writes them &H00BBGGRR: blue, green, red from the high byte.
namespace consolecolours {

inline QColor FromBgr(unsigned bgr) {
  return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

inline const QColor Lit = FromBgr(0x400000);      // a lit lamp or word: dark blue
inline const QColor Unlit = FromBgr(0x969696);    // an unlit one: grey
inline const QColor MarkStrip = FromBgr(0x808080);

}  // namespace consolecolours
