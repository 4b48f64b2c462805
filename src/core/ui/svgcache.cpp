#include "core/ui/svgcache.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <memory>

void DrawSvg(QPainter& painter, const QString& svgPath, const QRectF& target) {
  static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
  std::shared_ptr<QSvgRenderer>& renderer = renderers[svgPath];
  if (!renderer) {
    renderer = std::make_shared<QSvgRenderer>(svgPath);
  }
  if (renderer->isValid()) {
    renderer->render(&painter, target);
  }
}
