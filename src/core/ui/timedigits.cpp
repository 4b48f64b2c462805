#include "core/ui/timedigits.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Room on each side of a changed span for antialiased edges that reach past a glyph's advance.
constexpr qreal kEdgePixels = 2;

}  // namespace

TimeDigits::TimeDigits(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
}

void TimeDigits::SetText(const QString& text) {
  if (text == text_) {
    return;
  }
  const QFontMetricsF metrics(font());
  const qreal oldWidth = metrics.horizontalAdvance(text_);
  const qreal newWidth = metrics.horizontalAdvance(text);
  const QString old = std::exchange(text_, text);
  if (old.size() != text.size() || std::abs(oldWidth - newWidth) > 0.01) {
    update();
    return;
  }
  qsizetype first = 0;
  while (old[first] == text[first]) {
    ++first;
  }
  qsizetype last = text.size() - 1;
  while (old[last] == text[last]) {
    --last;
  }
  // Right-aligned: a character's right edge lies the width of what follows it from the edge.
  const qreal right = width() - metrics.horizontalAdvance(text.mid(last + 1)) + kEdgePixels;
  const qreal left = width() - metrics.horizontalAdvance(text.mid(first)) - kEdgePixels;
  update(QRectF(left, 0, right - left, height()).toAlignedRect().intersected(rect()));
}

void TimeDigits::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, text_);
}
