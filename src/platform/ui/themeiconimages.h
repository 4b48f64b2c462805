#pragma once

#include "platform/filetyperegistry.h"

#include <QIcon>
#include <QPixmap>
#include <QVector>

// The browser's image list on Linux: icons of the icon theme, named by their icon names; the
// standard icon module's numbers 0, 3 and 4 in the system folder name the theme's document and
// folder icons; an image file's path names that image. Every icon is drawn at 16 by 16 pixels.
class ThemeIconImages : public IconImages {
public:
  static constexpr int kIconPixels = 16;

  explicit ThemeIconImages(QString systemFolder) : systemFolder_(std::move(systemFolder)) {}

  void Clear() override { images_.clear(); }
  bool Append(const QString& iconFile, int iconIndex) override;
  void AppendBlank() override;

  // The image at a position counted from 1; a null icon for any other number.
  QIcon Image(int position) const;
  int Count() const { return int(images_.size()); }

private:
  QIcon Extract(const QString& iconFile, int iconIndex) const;

  QString systemFolder_;
  QVector<QIcon> images_;
};
