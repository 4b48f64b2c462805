/*
 * Holds every controller mapping read from the user's folder and then the shipped one, picks the
 * best for each port, and writes learned changes back to the user's folder. Load rebuilds the list
 * from scratch, so TrySave, which reloads after writing, leaves any pointer taken from For or
 * Mappings dangling.
 */
#include "midi/mappinglibrary.h"

#include "platform/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

// The shipped mappings are compiled into this static library; naming them here keeps them in.
static void LoadShippedMappings() { Q_INIT_RESOURCE(controllers); }

MappingLibrary::MappingLibrary(QString userFolder, QString shippedFolder)
    : userFolder_(std::move(userFolder)), shippedFolder_(std::move(shippedFolder)) {
  LoadShippedMappings();
}

void MappingLibrary::Load() {
  mappings_.clear();
  errors_.clear();
  LoadFolder(userFolder_, false);
  LoadFolder(shippedFolder_, true);
}

void MappingLibrary::LoadFolder(const QString& folder, bool shipped) {
  const QDir dir(folder);
  // Only .json files, in name order, so the list's order and For's ties stay the same from one
  // load to the next.
  for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      errors_ << QStringLiteral("%1: %2").arg(path, file.errorString());
      continue;
    }
    MappingRead read = midimapping::Parse(file.readAll(), path);
    if (!read.mapping) {
      errors_ << read.error;
      continue;
    }
    mappings_.push_back({std::move(*read.mapping), path, shipped});
  }
}

const StoredMapping* MappingLibrary::For(const QString& port) const {
  const StoredMapping* best = nullptr;
  int bestScore = 0;
  for (const StoredMapping& stored : mappings_) {
    const int suits = stored.mapping.Suits(port);
    // The user's come first in the list, so a tie keeps theirs.
    const int score = suits == 0 ? 0 : suits * 2 + (stored.shipped ? 0 : 1);
    if (score > bestScore) {
      best = &stored;
      bestScore = score;
    }
  }
  return best;
}

QString MappingLibrary::DeviceName(const QString& port) {
  // Strips trailing whitespace and a client:port pair, e.g. "Pad MIDI 1 24:0" becomes "Pad MIDI
  // 1".
  static const QRegularExpression kClientAndPort(QStringLiteral("\\s+\\d+:\\d+$"));
  return QString(port).remove(kClientAndPort);
}

StoredMapping MappingLibrary::UserMappingFor(const QString& port) const {
  const StoredMapping* inUse = For(port);
  // Only a user mapping with Suits 2 is changed in place; otherwise a new one is made from a copy,
  // so no shipped mapping is altered.
  if (inUse && !inUse->shipped && inUse->mapping.Suits(port) == 2) {
    return *inUse;
  }
  StoredMapping own;
  if (inUse) {
    own.mapping = inUse->mapping;
  }
  const QString device = DeviceName(port);
  own.mapping.name = device;
  own.mapping.ports = QStringList{device};
  QString fileName = device.toLower();
  // Lowered first, so each run of other characters becomes one dash: "Pad MIDI 1" gives
  // pad-midi-1.json.
  fileName.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
  own.path = QDir(userFolder_).filePath(fileName + QStringLiteral(".json"));
  return own;
}

std::optional<QString> MappingLibrary::TrySave(const StoredMapping& stored) {
  if (stored.shipped) {
    return QStringLiteral("%1 is shipped with Korvel and is never changed").arg(stored.path);
  }
  if (!QDir().mkpath(userFolder_)) {
    return QStringLiteral("The folder %1 could not be made").arg(userFolder_);
  }
  const FileSaveResult saved = SaveFileAtomically(stored.path, midimapping::ToJson(stored.mapping));
  if (!saved.saved) {
    return saved.error;
  }
  Load();
  return std::nullopt;
}
