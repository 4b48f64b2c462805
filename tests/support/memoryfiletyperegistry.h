#pragma once

#include "platform/filetyperegistry.h"

#include <QMap>
#include <QSet>
#include <QString>

#include <utility>

// A file-type registry held in memory: keys with typed values, key paths matched without regard
// to case as the real one does, and the two folders.
class MemoryFileTypeRegistry : public FileTypeRegistry {
public:
  std::optional<RegistryData> QueryValue(RegistryHive hive, const QString& keyPath,
                                         const QString& valueName) const override {
    const auto found = values_.find(Path(hive, keyPath, valueName));
    if (found == values_.end()) {
      return std::nullopt;
    }
    return *found;
  }
  QString WindowsFolder() const override { return windowsFolder; }
  QString SystemFolder() const override { return systemFolder; }

  void Set(RegistryHive hive, const QString& keyPath, const QString& valueName, RegistryData data) {
    values_[Path(hive, keyPath, valueName)] = std::move(data);
  }
  // A text as the default value of a key under the classes root, stored with its terminating
  // character of code 0 as the real registry keeps it.
  void SetText(const QString& keyPath, const QString& text,
               RegistryType type = RegistryType::Text) {
    Set(RegistryHive::ClassesRoot, keyPath, QString(), {type, text + QChar(0), 0});
  }

  QString windowsFolder = "C:\\WINDOWS";
  QString systemFolder = "C:\\WINDOWS\\System32";

private:
  static QString Path(RegistryHive hive, const QString& keyPath, const QString& valueName) {
    return QString::number(int(hive)) + "|" + keyPath.toLower() + "|" + valueName.toLower();
  }

  QMap<QString, RegistryData> values_;
};

// Images that "draw" only the icons a test says exist, and remember every image appended.
class RecordingIconImages : public IconImages {
public:
  void Clear() override { appended.clear(); }
  bool Append(const QString& iconFile, int iconIndex) override {
    if (!icons.contains({iconFile, iconIndex})) {
      return false;
    }
    appended.append({iconFile, iconIndex});
    return true;
  }
  void AppendBlank() override { appended.append({QString(), -1}); }

  QSet<std::pair<QString, int>> icons;      // the icons that can be extracted
  QList<std::pair<QString, int>> appended;  // the image list's content, in order
};
