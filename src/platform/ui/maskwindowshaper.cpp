/*
 * Converts tagged shapes from twips to pixels and unites those that carry one tag, once as a
 * smooth painter path and once as a region of whole pixels. ApplyShape stores the path for the
 * window's own painting, sets the region as the window's mask and asks for a repaint.
 */
#include "platform/ui/maskwindowshaper.h"

#include <QWidget>

#include <algorithm>

namespace {

constexpr qreal kTwipsPerPixel = 15;
constexpr qreal kMaxCornerRadius = 16;

QRectF PixelRect(const QRect& twips) {
  return QRectF(twips.x() / kTwipsPerPixel, twips.y() / kTwipsPerPixel,
                twips.width() / kTwipsPerPixel, twips.height() / kTwipsPerPixel);
}

QPainterPath ShapePath(const TaggedShape& shape) {
  const QRectF rect = PixelRect(shape.twips);
  QPainterPath path;
  switch (shape.kind) {
    case TaggedShape::Rectangle:
      path.addRect(rect);
      break;
    case TaggedShape::RoundedRectangle: {
      // A quarter of the shorter side, capped: a 60 by 40 pixel rectangle gets min(40/4, 16) = 10,
      // and a 200 by 100 one gets min(25, 16) = 16.
      const qreal radius = std::min(std::min(rect.width(), rect.height()) / 4, kMaxCornerRadius);
      path.addRoundedRect(rect, radius, radius);
      break;
    }
    case TaggedShape::Oval:
      path.addEllipse(rect);
      break;
  }
  return path;
}

}  // namespace

QPainterPath OutlinePath(const std::vector<TaggedShape>& shapes, const QString& tag) {
  QPainterPath outline;
  for (const TaggedShape& shape : shapes) {
    if (shape.tag == tag) {
      // An empty path united with the first shape gives that shape, so no tagged shape at all
      // leaves an empty outline.
      outline = outline.united(ShapePath(shape));
    }
  }
  return outline;
}

QRegion OutlineRegion(const std::vector<TaggedShape>& shapes, const QString& tag) {
  QRegion region;
  for (const TaggedShape& shape : shapes) {
    if (shape.tag != tag) {
      continue;
    }
    // toAlignedRect takes the smallest whole-pixel rectangle that holds the fractional one, so the
    // mask covers the shape's edge pixels.
    const QRect rect = PixelRect(shape.twips).toAlignedRect();
    switch (shape.kind) {
      case TaggedShape::Rectangle:
        region += rect;
        break;
      case TaggedShape::Oval:
        region += QRegion(rect, QRegion::Ellipse);
        break;
      case TaggedShape::RoundedRectangle:
        // A rounded rectangle has no region form of its own, so its path is flattened into a
        // polygon.
        region += QRegion(ShapePath(shape).toFillPolygon().toPolygon());
        break;
    }
  }
  return region;
}

void MaskWindowShaper::ApplyShape(const std::vector<TaggedShape>& shapes, const QString& tag) {
  outline_ = OutlinePath(shapes, tag);
  window_->setMask(OutlineRegion(shapes, tag));
  window_->update();
}
