#pragma once
// The desktop's file-type database, read only, seen as a registry: keys with named values.
//
// Under the classes root, the key of an extension (".mp3") holds as its default value the name of
// the extension's class; the key of a class holds its description; "<key>\DefaultIcon" holds an
// icon location, "file,number". Under the local machine root, the key
// "SOFTWARE\Microsoft\Windows\CurrentVersion\explorer\Shell Icons" may hold the folder images
// ("4" open, "3" closed). Key paths are matched without regard to case.

#include <QString>

#include <optional>

enum class RegistryHive { ClassesRoot, LocalMachine };

// How a value is stored; the numbers are the database's own type codes.
enum class RegistryType {
  Text = 1,        // a text
  ExpandText = 2,  // a text with environment references such as %SystemRoot%
  Number = 4,      // a 32-bit number
  TextList = 7,    // a list of texts
};

// A value as it is stored. A text may end in the character of code 0 that terminates it.
struct RegistryData {
  RegistryType type = RegistryType::Text;
  QString text;
  qint32 number = 0;
};

class FileTypeRegistry {
public:
  // The module in the system folder whose icons 0 (document), 3 (closed folder) and 4 (open
  // folder) are the standard images.
  static constexpr char kStandardIconModule[] = "shell32.dll";

  virtual ~FileTypeRegistry() = default;
  // The value named valueName (empty: the key's default value) of keyPath under hive; nothing
  // when the key or the value does not exist.
  virtual std::optional<RegistryData> QueryValue(RegistryHive hive, const QString& keyPath,
                                                 const QString& valueName) const = 0;
  // The platform's main folder, which %SystemRoot% stands for; no trailing separator.
  virtual QString WindowsFolder() const = 0;
  // The folder that holds the standard icon module; no trailing separator.
  virtual QString SystemFolder() const = 0;
};

// The browser's images: icons taken from files and drawn at 16 by 16 pixels, kept in order.
class IconImages {
public:
  virtual ~IconImages() = default;
  virtual void Clear() = 0;
  // Extracts icon number iconIndex from iconFile and appends it; false when no icon could be
  // drawn (no such file, no such icon), and nothing is appended.
  virtual bool Append(const QString& iconFile, int iconIndex) = 0;
  // Appends an empty image, which keeps a place that must not move.
  virtual void AppendBlank() = 0;
};
