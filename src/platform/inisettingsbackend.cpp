#include "platform/inisettingsbackend.h"

#include <QSettings>
#include <QStringList>

namespace {

QString GroupKey(const QString& section, const QString& key) { return section + "/" + key; }

}  // namespace

IniSettingsBackend::IniSettingsBackend(const QString& filePath) : filePath_(filePath) {}

std::optional<QString> IniSettingsBackend::Read(const QString& section, const QString& key) const {
  QSettings settings(filePath_, QSettings::IniFormat);
  const QVariant value = settings.value(GroupKey(section, key));
  if (!value.isValid()) {
    return std::nullopt;
  }
  // An INI value edited by hand as "a, b" reads back as a list; the store only holds texts.
  if (value.typeId() == QMetaType::QStringList) {
    return value.toStringList().join(", ");
  }
  return value.toString();
}

bool IniSettingsBackend::Write(const QString& section, const QString& key, const QString& text) {
  QSettings settings(filePath_, QSettings::IniFormat);
  if (!settings.isWritable()) {
    return false;
  }
  settings.setValue(GroupKey(section, key), text);
  settings.sync();
  return settings.status() == QSettings::NoError;
}
