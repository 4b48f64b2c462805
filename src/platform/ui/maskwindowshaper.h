#pragma once

#include "platform/windowshaper.h"

#include <QPainterPath>
#include <QRegion>

class QWidget;

// The union of the tagged shapes in pixels (15 twips to a pixel), as an outline for painting.
// Rounded rectangles take a quarter of their shorter side as corner radius, up to 16 pixels.
QPainterPath OutlinePath(const std::vector<TaggedShape>& shapes, const QString& tag);
// The same union as a region of whole pixels, for a window mask.
QRegion OutlineRegion(const std::vector<TaggedShape>& shapes, const QString& tag);

// Shapes a window with QWidget::setMask: it shows, and takes clicks, only inside the union of
// its tagged shapes. The window paints over a translucent background, so its skin can follow
// the smooth outline while the mask decides where clicks land.
class MaskWindowShaper : public WindowShaper {
public:
  explicit MaskWindowShaper(QWidget* window) : window_(window) {}
  void ApplyShape(const std::vector<TaggedShape>& shapes, const QString& tag) override;
  // The outline last applied, for the window's painting.
  const QPainterPath& Outline() const { return outline_; }

private:
  QWidget* window_;
  QPainterPath outline_;
};
