#include "chrome/ui/consoleskin.h"

#include <QPainter>
#include <QSvgRenderer>

const QPixmap& ConsoleSkin::Picture(const QSize& size, qreal pixelRatio) {
  const QSize pixels = (QSizeF(size) * pixelRatio).toSize();
  if (cache_.size() != pixels) {
    cache_ = QPixmap(pixels);
    cache_.fill(Qt::transparent);
    QPainter painter(&cache_);
    painter.setRenderHint(QPainter::Antialiasing);
    QSvgRenderer(svgPath_).render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
  }
  return cache_;
}

void ConsoleSkin::Paint(QPainter& painter, const QPainterPath& outline, const QSize& size,
                        qreal pixelRatio) {
  if (outline.isEmpty()) {
    return;
  }
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // The picture, cut to the outline with smooth edges: a brush made of it fills the outline.
  QPixmap skin = Picture(size, pixelRatio);
  QBrush brush(skin);
  brush.setTransform(QTransform::fromScale(1 / pixelRatio, 1 / pixelRatio));
  painter.setPen(Qt::NoPen);
  painter.setBrush(brush);
  painter.drawPath(outline);

  // A light edge just inside the top of the outline and a dark rim around it.
  painter.setBrush(Qt::NoBrush);
  painter.setClipPath(outline);
  painter.setPen(QPen(QColor(255, 255, 255, 46), 1.2));
  painter.drawPath(outline.translated(0, 1.3));
  painter.setPen(QPen(QColor(0, 0, 0, 110), 1.2));
  painter.drawPath(outline.translated(0, -1.3));
  painter.setClipping(false);
  painter.setPen(QPen(QColor(4, 5, 7), 1.6));
  painter.drawPath(outline);
  painter.restore();
}
