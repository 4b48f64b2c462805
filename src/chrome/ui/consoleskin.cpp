/*
 * Renders the skin in two cached layers. Picture rasterises the SVG at one pixel size. Face cuts
 * that picture to the window outline and draws the rims, and it is rebuilt only when the outline,
 * the size or the pixel ratio changes. Paint then copies just the exposed rectangles out of the
 * cached face.
 */
#include "chrome/ui/consoleskin.h"

#include <QPainter>
#include <QRegion>
#include <QSvgRenderer>

const QPixmap& ConsoleSkin::Picture(const QSize& pixels) {
  // Only a new pixel size re-reads and re-renders the SVG; where the SVG draws nothing, the
  // picture stays transparent.
  if (picture_.size() != pixels) {
    picture_ = QPixmap(pixels);
    picture_.fill(Qt::transparent);
    QPainter painter(&picture_);
    painter.setRenderHint(QPainter::Antialiasing);
    QSvgRenderer(svgPath_).render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
  }
  return picture_;
}

const QPixmap& ConsoleSkin::Face(const QPainterPath& outline, const QSize& size, qreal pixelRatio) {
  // The face is sized in device pixels: a 400×300 window at ratio 1.5 gives a 600×450 face.
  const QSize pixels = (QSizeF(size) * pixelRatio).toSize();
  if (face_.size() == pixels && face_.devicePixelRatio() == pixelRatio && faceOutline_ == outline) {
    return face_;
  }
  face_ = QPixmap(pixels);
  face_.setDevicePixelRatio(pixelRatio);
  face_.fill(Qt::transparent);
  faceOutline_ = outline;
  QPainter painter(&face_);
  painter.setRenderHint(QPainter::Antialiasing);
  // The picture, cut to the outline with smooth edges: a brush made of it fills the outline.
  QBrush brush(Picture(pixels));
  // The picture is in device pixels while the painter draws in logical units on a face that
  // carries this ratio, so the brush is scaled down by the ratio to line the two up pixel for
  // pixel.
  brush.setTransform(QTransform::fromScale(1 / pixelRatio, 1 / pixelRatio));
  painter.setPen(Qt::NoPen);
  painter.setBrush(brush);
  painter.drawPath(outline);

  // A light edge just inside the top of the outline and a dark rim around it.
  painter.setBrush(Qt::NoBrush);
  painter.setClipPath(outline);
  painter.setPen(QPen(QColor(255, 255, 255, 46), 1.2));
  // Within the clip, a stroke shifted 1.3 down leaves only its part inside the outline's top edges
  // lit, and the stroke shifted up darkens the inside of the bottom edges.
  painter.drawPath(outline.translated(0, 1.3));
  painter.setPen(QPen(QColor(0, 0, 0, 110), 1.2));
  painter.drawPath(outline.translated(0, -1.3));
  painter.setClipping(false);
  painter.setPen(QPen(QColor(4, 5, 7), 1.6));
  painter.drawPath(outline);
  return face_;
}

void ConsoleSkin::Paint(QPainter& painter, const QRegion& exposed, const QPainterPath& outline,
                        const QSize& size, qreal pixelRatio) {
  if (outline.isEmpty()) {
    return;
  }
  const QPixmap& face = Face(outline, size, pixelRatio);
  for (const QRect& part : exposed) {
    // The source rectangle is in the face's device pixels, so the logical part is scaled: part
    // (10,20 50×8) at ratio 2 reads (20,40 100×16).
    painter.drawPixmap(
        QRectF(part), face,
        QRectF(QPointF(part.topLeft()) * pixelRatio, QSizeF(part.size()) * pixelRatio));
  }
}
