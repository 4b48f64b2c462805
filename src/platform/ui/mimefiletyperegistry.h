#pragma once

#include "platform/filetyperegistry.h"

#include <QMimeDatabase>

// The file-type registry on Linux: the shared MIME database and the icon theme. An extension's
// class is its MIME type's name, the class's description is the MIME comment, and the class's
// "DefaultIcon" is the MIME type's icon name, or its generic icon name, whichever the icon theme
// has. Nothing overrides the folder images, so the standard icon module gives them (see
// ThemeIconImages).
class MimeFileTypeRegistry : public FileTypeRegistry {
public:
  MimeFileTypeRegistry();

  std::optional<RegistryData> QueryValue(RegistryHive hive, const QString& keyPath,
                                         const QString& valueName) const override;
  QString WindowsFolder() const override;
  QString SystemFolder() const override;

  // Where the standard icon module's images come from: the theme's icon name for number 0
  // (document), 3 (closed folder) and 4 (open folder); empty for any other number.
  static QString StandardIconName(int iconIndex);
  // An icon theme that holds the standard images, chosen when the desktop named none that does.
  static void ChooseIconTheme();

private:
  std::optional<RegistryData> ClassValue(const QString& keyPath) const;

  QMimeDatabase mimeTypes_;
};
