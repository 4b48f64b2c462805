#pragma once

#include <QRect>
#include <QWidget>

// The console is laid out in twips: 15 twips make one device-independent pixel, and Qt's
// high-DPI scaling does the rest.
constexpr int kTwipsPerPixel = 15;

constexpr int TwipsToPixels(int twips) { return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel; }

// A place given in twips (left, top, width, height), in pixels.
inline QRect TwipRect(const QRect& twips) {
  return QRect(TwipsToPixels(twips.x()), TwipsToPixels(twips.y()), TwipsToPixels(twips.width()),
               TwipsToPixels(twips.height()));
}

inline void PlaceInTwips(QWidget* widget, const QRect& twips) {
  widget->setGeometry(TwipRect(twips));
}

// Places a child of a panel at its place given in the window's twips: the panel's own place is
// subtracted in pixels, so the child lands on the same pixel as if it were the window's own.
inline void PlaceInWindowTwips(QWidget* widget, const QRect& panelTwips, const QRect& twips) {
  widget->setGeometry(TwipRect(twips).translated(-TwipRect(panelTwips).topLeft()));
}
