#include "core/ui/timebar.h"

#include "core/ui/consolecolours.h"

#include <QPainter>

#include <algorithm>

TimeBar::TimeBar(QWidget* parent) : QWidget(parent), background_(Qt::transparent) {}

void TimeBar::SetBackground(const QColor& colour) {
  background_ = colour;
  update();
}

void TimeBar::SetFill(const ConsoleControls::TimeBarFill& fill) {
  fill_ = fill;
  update();
}

QRectF TimeBar::FillRect() const {
  if (!fill_.painted) {
    return {};
  }
  const qreal scale = qreal(width()) / ConsoleControls::kTimeBarTwips;
  const qreal left = std::clamp(std::min(fill_.fromTwips, fill_.toTwips) * scale, 0.0, qreal(width()));
  const qreal right = std::clamp(std::max(fill_.fromTwips, fill_.toTwips) * scale, 0.0, qreal(width()));
  return QRectF(left, 0, right - left, height());
}

void TimeBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), background_);
  const QRectF fill = FillRect();
  if (!fill.isEmpty()) {
    painter.fillRect(fill, consolecolours::Lit);
  }
}
