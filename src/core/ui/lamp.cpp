/*
 * Paints a round lamp with its letter, antialiased, over a transparent background; SetLit repaints
 * only when the lit state actually changes.
 */
#include "core/ui/lamp.h"

#include "widgets/consolecolours.h"

#include <QPainter>

Lamp::Lamp(const QString& letter, QWidget* parent) : QWidget(parent), letter_(letter) {
  setAttribute(Qt::WA_TranslucentBackground);
}

void Lamp::SetLit(bool lit) {
  if (lit_ != lit) {
    lit_ = lit;
    update();
  }
}

void Lamp::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A circle as wide as the shape, centred in its height.
  const qreal diameter = std::min(width(), height()) - 1.0;
  const QRectF circle((width() - diameter) / 2, (height() - diameter) / 2, diameter, diameter);
  painter.setPen(QPen(consolecolours::Lit.lighter(lit_ ? 100 : 250), 0.8));
  painter.setBrush(lit_ ? consolecolours::Lit : consolecolours::Unlit);
  painter.drawEllipse(circle);
  QFont font = consolecolours::ConsoleFont(6.5, true);
  painter.setFont(font);
  painter.setPen(lit_ ? consolecolours::LcdLight : consolecolours::LcdLight.darker(115));
  painter.drawText(circle, Qt::AlignCenter, letter_);
}
