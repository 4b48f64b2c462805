#include "core/ui/timebar.h"

#include "widgets/consolecolours.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>

TimeBar::TimeBar(QWidget* parent) : QWidget(parent), background_(Qt::transparent) {}

void TimeBar::SetBackground(const QColor& colour) {
  background_ = colour;
  update();
}

// Only the columns whose colour changes are repainted: as a song plays, the pixel or two the
// fill grew by, and on most ticks nothing at all.
void TimeBar::SetFill(const ConsoleControls::TimeBarFill& fill) {
  const QRect before = FillRect();
  fill_ = fill;
  // Both spans are the bar's full height: what differs between them is whole columns.
  update(QRegion(before).xored(FillRect()));
}

QRect TimeBar::FillRect() const {
  if (!fill_.painted) {
    return {};
  }
  const qreal scale = qreal(width()) / ConsoleControls::kTimeBarTwips;
  const qreal left =
      std::clamp(std::min(fill_.fromTwips, fill_.toTwips) * scale, 0.0, qreal(width()));
  const qreal right =
      std::clamp(std::max(fill_.fromTwips, fill_.toTwips) * scale, 0.0, qreal(width()));
  return QRect(QPoint(qRound(left), 0), QPoint(qRound(right) - 1, height() - 1));
}

void TimeBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), background_);
  const QRect fill = FillRect();
  if (!fill.isEmpty()) {
    painter.fillRect(fill, consolecolours::Lit);
  }
}
