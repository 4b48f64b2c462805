#pragma once

#include "midi/midimapping.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// A mapping and the file it came from.
struct StoredMapping {
  MidiMapping mapping;
  QString path;
  bool shipped = false;  // among Korvel's resources, never written
};

// Every mapping Korvel knows: the ones shipped in its resources (":/controllers") and the user's
// own, learned ones among them, in $XDG_CONFIG_HOME/Korvel/controllers. A file that cannot be
// read is left out and its error kept for the DJ to see; it is never overwritten.
class MappingLibrary {
public:
  static constexpr const char* kShippedFolder = ":/controllers";

  // userFolder: where the user's mappings are read and learned ones written.
  MappingLibrary(QString userFolder, QString shippedFolder = QString::fromLatin1(kShippedFolder));

  // Reads every file again.
  void Load();
  const std::vector<StoredMapping>& Mappings() const { return mappings_; }
  // Why files were left out: "file.json, line 3: ...", one a file.
  const QStringList& Errors() const { return errors_; }
  // The mapping for a port: one naming it before one taking any port, the user's before a
  // shipped one; nothing when none suits.
  const StoredMapping* For(const QString& port) const;
  // The user's mapping a port's learned entries go to: the user's own naming the port, or a new
  // one copied from the mapping in use, named after the port.
  StoredMapping UserMappingFor(const QString& port) const;
  // Writes the user's mapping (atomically) and reads every file again; the error when it could
  // not be written.
  [[nodiscard]] std::optional<QString> TrySave(const StoredMapping& stored);
  const QString& UserFolder() const { return userFolder_; }

  // A port's name without what changes between plug-ins (ALSA's " 24:0").
  static QString DeviceName(const QString& port);

private:
  void LoadFolder(const QString& folder, bool shipped);

  QString userFolder_;
  QString shippedFolder_;
  std::vector<StoredMapping> mappings_;
  QStringList errors_;
};
