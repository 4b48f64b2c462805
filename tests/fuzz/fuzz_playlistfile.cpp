// Feeds arbitrary bytes to the playlist file reader, as PLS and as M3U. Every entry it finds is a
// whole local path, and the songs it finds save to a PLS file that reads back the same.
#include "library/playlistfile.h"
#include "library/textlines.h"

#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

namespace {

void Require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

void Check(const QByteArray& content, const QString& playlistPath) {
  const QStringList paths = ParsePlaylistFile(content, playlistPath);
  QStringList keepable;
  for (const QString& path : paths) {
    Require(path.startsWith(u'/'));  // relative entries are taken from the playlist's folder
    if (!HoldsLineBreak(path)) {
      keepable.append(path);
    }
  }
  Require(ParsePlaylistFile(FormatPls(keepable), playlistPath) == keepable);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray content =
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  Check(content, QStringLiteral("/lists/set.m3u"));
  Check(content, QStringLiteral("/lists/set.pls"));
  return 0;
}
