#pragma once

#include "browser/registryreader.h"

#include <QString>
#include <QStringList>

// The browser's image list: three standard images, then one image per file extension and one per
// executable, each under a key unique in the list. Positions count from 1. It is emptied and
// rebuilt at every listing, so every extension is looked up once per listing.
class FileIcons {
public:
  static constexpr int kOpenFolder = 1;
  static constexpr int kClosedFolder = 2;
  static constexpr int kDefaultDocument = 3;

  FileIcons(const RegistryReader& registry, IconImages& images)
      : registry_(registry), images_(images) {}

  // Empties the list and puts the open folder, closed folder and default document images at
  // positions 1 to 3.
  void LoadStandardIcons();
  // The position of the image for the file at path, adding the image first when needed; the
  // default document's position when the file type has no icon that can be drawn.
  int GetFileIconIndex(const QString& path);
  // Draws icon number iconIndex of iconFile and appends it under key (an executable's own path
  // when key is ".exe"; "x" appended while the key is taken); its position, or -1 when nothing
  // could be drawn.
  int AddFileIcon(const QString& iconFile, const QString& key, int iconIndex);

  const QStringList& Keys() const { return keys_; }

private:
  void InsertStandardIcon(const QString& location, const QString& key);
  // The extension's "DefaultIcon" location, or its class's; empty when neither has one.
  QString DefaultIconLocation(const QString& extension) const;

  const RegistryReader& registry_;
  IconImages& images_;
  QStringList keys_;
};

// An icon location "file,number" split at its first comma; without a comma the number is 0, and
// a text after the comma is read as the number it starts with (0 when none).
struct IconLocation {
  QString file;
  int index = 0;
};
IconLocation ParseIconLocation(const QString& location);
