#include "core/ui/timebar.h"

#include <QPainter>

TimeBar::TimeBar(QWidget* parent) : QWidget(parent), background_(Qt::transparent) {}

void TimeBar::setBackground(const QColor& colour) {
  background_ = colour;
  update();
}

void TimeBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), background_);
}
