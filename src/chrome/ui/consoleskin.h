#pragma once

#include <QPainterPath>
#include <QPixmap>
#include <QString>

class QPainter;
class QRegion;

// The console's skin: one SVG picture of the whole window, painted inside the window's outline
// with a dark rim and a light edge along it, so that whatever shapes form the outline read as one
// cast body. The whole finished face (picture, cut and rims) is rendered once per outline and
// resolution and kept; a paint copies only the part asked for, so a changing digit costs a copy
// of the pixels behind it, not a new cut of the outline.
class ConsoleSkin {
public:
  explicit ConsoleSkin(QString svgPath) : svgPath_(std::move(svgPath)) {}
  void Paint(QPainter& painter, const QRegion& exposed, const QPainterPath& outline,
             const QSize& size, qreal pixelRatio);

private:
  const QPixmap& Picture(const QSize& pixels);
  const QPixmap& Face(const QPainterPath& outline, const QSize& size, qreal pixelRatio);

  QString svgPath_;
  QPixmap picture_;
  QPixmap face_;
  QPainterPath faceOutline_;
};
