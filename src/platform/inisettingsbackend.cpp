#include "platform/inisettingsbackend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace {

QString GroupKey(const QString& section, const QString& key) { return section + "/" + key; }

// The settings file's content: empty when there is none yet, nothing (and why) when it cannot
// be read.
std::optional<QByteArray> FileContent(const QString& path, QString* error = nullptr) {
  QFile file(path);
  if (!file.exists()) {
    return QByteArray();
  }
  QByteArray content;
  if (file.open(QIODevice::ReadOnly)) {
    content = file.readAll();
  }
  if (file.error() != QFileDevice::NoError || !file.isOpen()) {
    if (error) {
      *error = file.errorString();
    }
    return std::nullopt;
  }
  return content;
}

// QSettings parses and writes the INI text, but only ever on a private copy under a name used
// once: it keeps what it read of a file by name and trusts it while the file's size and time look
// the same, which a file replaced by a rename within the same millisecond would fool. A copy is
// made at the first read and at each write, never for the reads in between.
class PrivateCopy {
public:
  explicit PrivateCopy(const QByteArray& content) : path_(folder_.filePath("settings.ini")) {
    QFile file(path_);
    usable_ = folder_.isValid() && file.open(QIODevice::WriteOnly) &&
              file.write(content) == content.size() && file.flush();
  }
  bool Usable() const { return usable_; }
  QString Path() const { return path_; }

private:
  QTemporaryDir folder_;
  QString path_;
  bool usable_ = false;
};

// Every value the INI text holds, by "section/key".
QHash<QString, QString> ValuesOf(const QSettings& settings) {
  QHash<QString, QString> values;
  for (const QString& key : settings.allKeys()) {
    const QVariant value = settings.value(key);
    // An INI value edited by hand as "a, b" reads back as a list; the store only holds texts.
    values.insert(key, value.typeId() == QMetaType::QStringList ? value.toStringList().join(", ")
                                                                : value.toString());
  }
  return values;
}

}  // namespace

IniSettingsBackend::IniSettingsBackend(const QString& filePath) : filePath_(filePath) {}

std::optional<QString> IniSettingsBackend::Read(const QString& section, const QString& key) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!values_) {
    // A file that cannot be read reads as empty, as every key's default.
    const QByteArray content = FileContent(filePath_).value_or(QByteArray());
    values_.emplace();
    if (!content.isEmpty()) {
      const PrivateCopy copy(content);
      values_ = ValuesOf(QSettings(copy.Path(), QSettings::IniFormat));
    }
  }
  const auto found = values_->constFind(GroupKey(section, key));
  if (found == values_->constEnd()) {
    return std::nullopt;
  }
  return *found;
}

FileSaveResult IniSettingsBackend::Write(const QString& section, const QString& key,
                                         const QString& text) {
  const std::lock_guard<std::mutex> lock(mutex_);
  QString error;
  const std::optional<QByteArray> content = FileContent(filePath_, &error);
  if (!content) {
    return {false, error};
  }
  const PrivateCopy copy(*content);
  Values written;
  {
    QSettings settings(copy.Path(), QSettings::IniFormat);
    settings.setValue(GroupKey(section, key), text);
    settings.sync();
    if (!copy.Usable() || settings.status() != QSettings::NoError) {
      return {false, QStringLiteral("The temporary folder cannot be written.")};
    }
    written = ValuesOf(settings);
  }
  const std::optional<QByteArray> updated = FileContent(copy.Path());
  if (!updated) {
    return {false, QStringLiteral("The temporary folder cannot be read.")};
  }
  if (!QDir().mkpath(QFileInfo(filePath_).absolutePath())) {
    return {false, QStringLiteral("The folder %1 cannot be created.")
                       .arg(QFileInfo(filePath_).absolutePath())};
  }
  FileSaveResult result = SaveFileAtomically(filePath_, *updated);
  if (result.saved) {
    values_ = std::move(written);
  }
  return result;
}
