#pragma once

#include <QRect>
#include <QWidget>

// The console is laid out in twips: 15 twips make one device-independent pixel, and Qt's
// high-DPI scaling does the rest.
constexpr int kTwipsPerPixel = 15;

constexpr int TwipsToPixels(int twips) { return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel; }

inline QRect TwipRect(int left, int top, int width, int height) {
  return QRect(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
}

inline void PlaceInTwips(QWidget* widget, int left, int top, int width, int height) {
  widget->setGeometry(TwipRect(left, top, width, height));
}

// Places a child of a panel at its place given in the window's twips: the panel's own place is
// subtracted in pixels, so the child lands on the same pixel as if it were the window's own.
inline void PlaceInWindowTwips(QWidget* widget, const QRect& panelTwips, int left, int top,
                               int width, int height) {
  const QRect panel = TwipRect(panelTwips.x(), panelTwips.y(), 0, 0);
  widget->setGeometry(TwipRect(left, top, width, height).translated(-panel.topLeft()));
}
