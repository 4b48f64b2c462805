#pragma once

#include <QColor>
#include <QFont>

// The console's colours. The design writes them &H00BBGGRR: blue, green, red from the high byte.
namespace consolecolours {

inline QColor FromBgr(unsigned bgr) {
  return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

inline const QColor Lit = FromBgr(0x400000);        // a lit lamp or word: dark blue
inline const QColor Unlit = FromBgr(0x969696);      // an unlit one: grey
inline const QColor MarkStrip = FromBgr(0x808080);  // the mark strip's background
inline const QColor PunchMark = FromBgr(0xFF0000);  // blue
inline const QColor CueMark = FromBgr(0xFF);        // red
inline const QColor LoopMark = FromBgr(0x2A96E0);   // amber, as the lit loop button
// The deck displays' backlight, on which the dark blue reads.
inline const QColor LcdLight = QColor(0xd4, 0xe4, 0xea);
// Captions printed on the metal of the console.
inline const QColor Engraving = QColor(0xa8, 0xb0, 0xba);

// The console's type: Tahoma where it exists, else DejaVu Sans.
inline QFont ConsoleFont(qreal pointSize, bool bold) {
  QFont font(QStringList{"Tahoma", "DejaVu Sans", "sans-serif"}, -1,
             bold ? QFont::Bold : QFont::Normal);
  font.setPointSizeF(pointSize);
  return font;
}

}  // namespace consolecolours
