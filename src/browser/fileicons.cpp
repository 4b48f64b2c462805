/*
 * Builds the browser's image list and a key list that grows alongside it. LoadStandardIcons fills
 * positions 1 to 3. GetFileIconIndex then reuses a known key's position, or finds the type's icon
 * location in the registry and appends that image through AddFileIcon. A key at index i in keys_
 * therefore belongs to the image at position i + 1.
 */
#include "browser/fileicons.h"

#include <QRegularExpression>

namespace {

const char kShellIconsKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\explorer\\Shell Icons";

// The lower-cased extension with its dot; the whole lower-cased path when it has no dot.
QString IconKeyOf(const QString& path) {
  // For "/x/Song.MP3" this gives ".mp3"; for "/a/README" it gives the whole path, "/a/readme".
  const qsizetype dot = path.lastIndexOf('.');
  return (dot < 0 ? path : path.mid(dot)).toLower();
}

}  // namespace

IconLocation ParseIconLocation(const QString& location) {
  const qsizetype comma = location.indexOf(',');
  if (comma < 0) {
    return {location, 0};
  }
  // Examples: "icons.dll,-3" gives -3, "icons.dll, 2x" gives 2, "icons.dll,x" gives 0; the file is
  // always the text before the first comma.
  static const QRegularExpression kLeadingNumber("^\\s*([-+]?\\d+)");
  const QRegularExpressionMatch match = kLeadingNumber.match(location.mid(comma + 1));
  return {location.left(comma), match.hasMatch() ? match.captured(1).toInt() : 0};
}

void FileIcons::LoadStandardIcons() {
  images_.Clear();
  keys_.clear();
  const QString module = registry_.GetSystemFolder() + FileTypeRegistry::kStandardIconModule;
  // A Shell Icons value with this name replaces the standard location; without one, the module's
  // icon at the fallback number is used.
  const auto overridden = [&](const char* valueName, const char* fallbackIndex) {
    const RegistryValue value =
        registry_.RegReadValue(RegistryHive::LocalMachine, kShellIconsKey, valueName);
    return value.IsEmpty() ? module + "," + fallbackIndex : value.Text();
  };
  InsertStandardIcon(overridden("4", "4"), "openFolder");
  InsertStandardIcon(overridden("3", "3"), "closeFolder");
  InsertStandardIcon(module + ",0", "DefDoc");
}

void FileIcons::InsertStandardIcon(const QString& location, const QString& key) {
  const IconLocation icon = ParseIconLocation(location);
  // A standard image that cannot be drawn still holds its place, so the positions stay fixed.
  if (!images_.Append(icon.file, icon.index)) {
    images_.AppendBlank();
  }
  keys_.append(key);
}

int FileIcons::GetFileIconIndex(const QString& path) {
  const QString extension = IconKeyOf(path);
  // Executables are not shared by extension: each one is drawn from its own file, icon 0, and kept
  // under its own path as key.
  if (extension == ".exe") {
    const int position = AddFileIcon(path, extension, 0);
    return position >= 0 ? position : kDefaultDocument;
  }
  const qsizetype known = keys_.indexOf(extension);
  if (known >= 0) {
    // The first three keys are the standard images, so an extension found at index 3 sits at
    // position 4.
    return int(known) + 1;
  }
  const QString location = DefaultIconLocation(extension);
  // Without a class or an icon location, nothing is added to the list, so the registry is asked
  // again for the next file of this type.
  if (location.isEmpty()) {
    return kDefaultDocument;
  }
  const IconLocation icon = ParseIconLocation(location);
  const int position = AddFileIcon(icon.file, extension, icon.index);
  return position >= 0 ? position : kDefaultDocument;
}

QString FileIcons::DefaultIconLocation(const QString& extension) const {
  const RegistryValue className = registry_.RegReadValue(RegistryHive::ClassesRoot, extension, "");
  if (className.IsEmpty()) {
    return QString();
  }
  RegistryValue location =
      registry_.RegReadValue(RegistryHive::ClassesRoot, extension + "\\DefaultIcon", "");
  if (location.IsEmpty()) {
    location =
        registry_.RegReadValue(RegistryHive::ClassesRoot, className.Text() + "\\DefaultIcon", "");
  }
  return location.Text();
}

int FileIcons::AddFileIcon(const QString& iconFile, const QString& key, int iconIndex) {
  if (!images_.Append(iconFile, iconIndex)) {
    return -1;
  }
  QString uniqueKey = key == ".exe" ? iconFile : key;
  while (keys_.contains(uniqueKey)) {
    uniqueKey += 'x';
  }
  keys_.append(uniqueKey);
  // The new key count equals the appended image's position; on failure no key is kept, so the same
  // type is tried again later.
  return int(keys_.size());
}
