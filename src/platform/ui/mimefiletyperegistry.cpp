/*
 * Answers registry-style queries from the shared MIME database. An extension key gives its MIME
 * type's name; that name as a key gives the type's comment, and with "\defaulticon" appended it
 * gives an icon name the theme actually has. The constructor makes sure an icon theme with a
 * folder icon is chosen, and StandardIconName maps the standard icon numbers to theme names.
 */
#include "platform/ui/mimefiletyperegistry.h"

#include <QIcon>
#include <QMimeType>
#include <QStandardPaths>

namespace {

const char kDefaultIconKey[] = "\\defaulticon";

RegistryData TextValue(const QString& text) { return {RegistryType::Text, text, 0}; }

}  // namespace

MimeFileTypeRegistry::MimeFileTypeRegistry() { ChooseIconTheme(); }

void MimeFileTypeRegistry::ChooseIconTheme() {
  // A theme that already has a folder icon is kept as it is.
  if (QIcon::hasThemeIcon("folder")) {
    return;
  }
  // Without a desktop platform (offscreen, or a bare X server) Qt looks only at its own icons;
  // the freedesktop icon folders are those of the data folders.
  QStringList searchPaths = QIcon::themeSearchPaths();
  for (const QString& folder : QStandardPaths::locateAll(
           QStandardPaths::GenericDataLocation, "icons", QStandardPaths::LocateDirectory)) {
    if (!searchPaths.contains(folder)) {
      searchPaths.append(folder);
    }
  }
  QIcon::setThemeSearchPaths(searchPaths);
  // Adwaita is tried first, then hicolor; when neither has a folder icon, hicolor stays set.
  for (const char* theme : {"Adwaita", "hicolor"}) {
    QIcon::setThemeName(theme);
    if (QIcon::hasThemeIcon("folder")) {
      return;
    }
  }
}

QString MimeFileTypeRegistry::StandardIconName(int iconIndex) {
  switch (iconIndex) {
    case 0:
      return QIcon::hasThemeIcon("text-x-generic") ? "text-x-generic" : "unknown";
    case 3:
      return "folder";
    case 4:
      return "folder-open";
    default:
      return QString();
  }
}

std::optional<RegistryData> MimeFileTypeRegistry::QueryValue(RegistryHive hive,
                                                             const QString& keyPath,
                                                             const QString& valueName) const {
  // Only the default value of keys under the classes root is answered; any named value or other
  // hive gets nothing.
  if (hive != RegistryHive::ClassesRoot || !valueName.isEmpty()) {
    return std::nullopt;
  }
  // Lower-cased so lookups ignore case; this also turns a "\DefaultIcon" suffix into the form
  // kDefaultIconKey matches.
  const QString key = keyPath.toLower();
  if (key.startsWith('.')) {
    if (key.contains('\\')) {
      return std::nullopt;  // an extension's own DefaultIcon: none here
    }
    // The extension is given a base name so the database matches by file name: ".mp3" is looked up
    // as "x.mp3", and the first type found is the class.
    const QList<QMimeType> types = mimeTypes_.mimeTypesForFileName("x" + key);
    if (types.isEmpty()) {
      return std::nullopt;
    }
    return TextValue(types.first().name());
  }
  return ClassValue(key);
}

std::optional<RegistryData> MimeFileTypeRegistry::ClassValue(const QString& keyPath) const {
  const bool defaultIcon = keyPath.endsWith(kDefaultIconKey);
  // "audio/mpeg\defaulticon" is cut back to "audio/mpeg" before the type is looked up.
  const QString name = defaultIcon ? keyPath.chopped(int(qstrlen(kDefaultIconKey))) : keyPath;
  const QMimeType type = mimeTypes_.mimeTypeForName(name);
  if (!type.isValid()) {
    return std::nullopt;
  }
  if (!defaultIcon) {
    return TextValue(type.comment());
  }
  // The type's own icon is preferred; its generic icon is the second choice; neither in the theme
  // gives no value.
  for (const QString& icon : {type.iconName(), type.genericIconName()}) {
    if (QIcon::hasThemeIcon(icon)) {
      return TextValue(icon);
    }
  }
  return std::nullopt;
}

QString MimeFileTypeRegistry::WindowsFolder() const { return "/usr/share"; }

QString MimeFileTypeRegistry::SystemFolder() const { return "/usr/share/icons"; }
