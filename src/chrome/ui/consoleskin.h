#pragma once

#include <QPainterPath>
#include <QPixmap>
#include <QString>

class QPainter;

// The console's skin: one SVG picture of the whole window, painted inside the window's outline
// with a dark rim and a light edge along it, so that whatever shapes form the outline read as one
// cast body. The picture is rendered once per resolution and kept.
class ConsoleSkin {
public:
  explicit ConsoleSkin(QString svgPath) : svgPath_(std::move(svgPath)) {}
  void Paint(QPainter& painter, const QPainterPath& outline, const QSize& size, qreal pixelRatio);

private:
  const QPixmap& Picture(const QSize& size, qreal pixelRatio);

  QString svgPath_;
  QPixmap cache_;
};
