/*
 * Renders SVG resources into pixmaps and keeps them in a function-local hash keyed by path and by
 * size in device pixels. A later draw with the same path and size only copies the stored pixmap.
 */
#include "core/ui/svgcache.h"

#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace {

struct PictureKey {
  QString svgPath;
  QSize pixels;
  bool operator==(const PictureKey& other) const {
    return svgPath == other.svgPath && pixels == other.pixels;
  }
};

// Declared in the same namespace as PictureKey so QHash finds it by argument-dependent lookup.
size_t qHash(const PictureKey& key, size_t seed = 0) {
  return qHashMulti(seed, key.svgPath, key.pixels.width(), key.pixels.height());
}

}  // namespace

void DrawSvg(QPainter& painter, const QString& svgPath, const QRectF& target) {
  // The console's pictures come in a few sizes only: the cache stays small.
  static QHash<PictureKey, QPixmap> pictures;
  // A 100 by 20 target on a device with ratio 2 gives a key of 200 by 40 pixels. A painter with no
  // device counts as ratio 1.
  const qreal pixelRatio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const PictureKey key{svgPath, (target.size() * pixelRatio).toSize()};
  // A target that rounds to zero pixels draws nothing and adds no entry.
  if (key.pixels.isEmpty()) {
    return;
  }
  auto found = pictures.find(key);
  if (found == pictures.end()) {
    QPixmap picture;
    QSvgRenderer renderer(svgPath);
    // An invalid resource is stored as a null pixmap, so it is not parsed again and later draws of
    // it are skipped.
    if (renderer.isValid()) {
      picture = QPixmap(key.pixels);
      picture.fill(Qt::transparent);
      QPainter onPicture(&picture);
      renderer.render(&onPicture);
      // With this ratio set, the pixmap counts at its logical size while the source rect stays in
      // device pixels.
      picture.setDevicePixelRatio(pixelRatio);
    }
    found = pictures.insert(key, picture);
  }
  if (!found->isNull()) {
    painter.drawPixmap(target, *found, QRectF(found->rect()));
  }
}
