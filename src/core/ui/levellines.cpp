/*
 * Draws kLevelLines horizontal lines evenly up the widget, the lowest lit_ of them in the lit
 * colour; SetLitLines repaints only on a change.
 */
#include "core/ui/levellines.h"

#include "core/consolecontrols.h"
#include "widgets/consolecolours.h"

#include <QPainter>

LevelLines::LevelLines(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
}

void LevelLines::SetLitLines(int count) {
  if (lit_ != count) {
    lit_ = count;
    update();
  }
}

void LevelLines::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int lines = ConsoleControls::kLevelLines;
  const qreal spacing = qreal(height()) / lines;
  for (int i = 0; i < lines; ++i) {
    // Each line sits mid-band: ten lines in 100 pixels put the lowest at y 95.
    const qreal y = height() - spacing * (i + 0.5);
    painter.setPen(QPen(i < lit_ ? consolecolours::Lit : consolecolours::Unlit, 3));
    painter.drawLine(QPointF(0, y), QPointF(width(), y));
  }
}
