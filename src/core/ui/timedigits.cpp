#include "core/ui/timedigits.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Room on each side of a character for antialiased edges that reach past its advance.
constexpr qreal kEdgePixels = 2;

}  // namespace

TimeDigits::TimeDigits(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
}

const TimeDigits::Glyph& TimeDigits::GlyphOf(QChar character) {
  auto found = glyphs_.find(character);
  if (found != glyphs_.end()) {
    return *found;
  }
  Glyph glyph;
  glyph.advance = QFontMetricsF(font()).horizontalAdvance(character);
  const qreal ratio = devicePixelRatioF();
  const QSizeF size(glyph.advance + 2 * kEdgePixels, height());
  glyph.picture = QPixmap((size * ratio).toSize());
  glyph.picture.setDevicePixelRatio(ratio);
  glyph.picture.fill(Qt::transparent);
  QPainter painter(&glyph.picture);
  painter.setFont(font());
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(QRectF(kEdgePixels, 0, glyph.advance, height()),
                   Qt::AlignLeft | Qt::AlignVCenter, QString(character));
  return *glyphs_.insert(character, glyph);
}

qreal TimeDigits::Advance(QStringView text) {
  qreal advance = 0;
  for (QChar character : text) {
    advance += GlyphOf(character).advance;
  }
  return advance;
}

// The rows the characters' ink covers between two columns: nothing above or below it is
// repainted, so what lies under the line's empty margins (the descent) is left alone.
QRect TimeDigits::Band(qreal left, qreal right) {
  if (inkTop_ < 0) {
    const QFontMetricsF metrics(font());
    const qreal baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    const QRectF ink = metrics.tightBoundingRect(QStringLiteral("0123456789:-"));
    inkTop_ = std::max<qreal>(0, baseline + ink.top() - kEdgePixels);
    inkBottom_ = baseline + ink.bottom() + kEdgePixels;
  }
  return QRectF(left - kEdgePixels, inkTop_, right - left + 2 * kEdgePixels, inkBottom_ - inkTop_)
      .toAlignedRect()
      .intersected(rect());
}

void TimeDigits::Forget() {
  glyphs_.clear();
  inkTop_ = inkBottom_ = -1;
}

void TimeDigits::SetText(const QString& text) {
  if (text == text_) {
    return;
  }
  const qreal oldWidth = Advance(text_);
  const qreal newWidth = Advance(text);
  const QString old = std::exchange(text_, text);
  if (old.size() != text.size() || std::abs(oldWidth - newWidth) > 0.01) {
    update(Band(width() - std::max(oldWidth, newWidth), width()));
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
  const QStringView view(text);
  update(Band(width() - Advance(view.mid(first)), width() - Advance(view.mid(last + 1))));
}

void TimeDigits::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect dirty = event->rect();
  qreal x = width() - Advance(text_);
  for (QChar character : std::as_const(text_)) {
    const Glyph& glyph = GlyphOf(character);
    // Most ticks repaint only the hundredths: the other pictures would be clipped away whole.
    const qreal left = x - kEdgePixels;
    if (left < dirty.right() + 1 && left + glyph.advance + 2 * kEdgePixels > dirty.left()) {
      painter.drawPixmap(QPointF(left, 0), glyph.picture);
    }
    x += glyph.advance;
  }
}

void TimeDigits::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
    Forget();
    update();
  }
  QWidget::changeEvent(event);
}

void TimeDigits::resizeEvent(QResizeEvent* event) {
  Forget();
  QWidget::resizeEvent(event);
}
