/*
 * Builds the browser's list of 16 by 16 icons. Extract turns an icon file and number into a QIcon:
 * the standard icon module names theme icons by number, a bare name is a theme icon, and a path is
 * an image file. Append draws the result onto a transparent square and adds it; Image reads the
 * list back counting from 1.
 */
#include "platform/ui/themeiconimages.h"

#include "platform/ui/mimefiletyperegistry.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

QIcon ThemeIconImages::Extract(const QString& iconFile, int iconIndex) const {
  // Only the standard icon module inside the given system folder uses numbers other than 0.
  if (iconFile == systemFolder_ + "/" + FileTypeRegistry::kStandardIconModule) {
    const QString name = MimeFileTypeRegistry::StandardIconName(iconIndex);
    return name.isEmpty() ? QIcon() : QIcon::fromTheme(name);
  }
  if (iconIndex != 0 || iconFile.isEmpty()) {
    return QIcon();
  }
  if (!iconFile.contains('/')) {
    // A name without a slash is taken as an icon name of the theme.
    return QIcon::hasThemeIcon(iconFile) ? QIcon::fromTheme(iconFile) : QIcon();
  }
  // A path: an image file is its own icon; anything else holds none.
  if (!QFileInfo(iconFile).isFile() || QImageReader::imageFormat(iconFile).isEmpty()) {
    return QIcon();
  }
  return QIcon(iconFile);
}

bool ThemeIconImages::Append(const QString& iconFile, int iconIndex) {
  const QIcon icon = Extract(iconFile, iconIndex);
  const QPixmap small = icon.pixmap(kIconPixels, kIconPixels);
  // A null pixmap means no icon was found, and nothing is added, so the list's positions only
  // advance on success.
  if (small.isNull()) {
    return false;
  }
  QPixmap surface(kIconPixels, kIconPixels);
  // The pixmap Qt returns may be smaller than asked for; drawing it into the whole transparent
  // square brings every entry to 16 by 16.
  surface.fill(Qt::transparent);
  QPainter painter(&surface);
  painter.drawPixmap(QRect(0, 0, kIconPixels, kIconPixels), small);
  painter.end();
  images_.append(QIcon(surface));
  return true;
}

void ThemeIconImages::AppendBlank() {
  QPixmap blank(kIconPixels, kIconPixels);
  blank.fill(Qt::transparent);
  images_.append(QIcon(blank));
}

QIcon ThemeIconImages::Image(int position) const {
  // Position 1 is images_[0]; 0, negatives and anything past Count() give a null icon.
  return position >= 1 && position <= images_.size() ? images_[position - 1] : QIcon();
}
