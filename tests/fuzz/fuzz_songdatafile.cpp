// Feeds arbitrary bytes to the song data file reader. Beyond not crashing, what it reads must
// write back to a file that reads as the same song: one write settles every oddity (line breaks
// inside a field, empty cue slots, a Windows code page), after which nothing changes.
#include "library/songdatafile.h"

#include <QByteArray>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

void Require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

// The tempo is a 32-bit float written with 7 significant digits: a second pass may land on the
// neighbouring float.
bool sameTempo(float a, float b) { return std::fabs(a - b) <= 1e-6f * std::fabs(a) + 1e-37f; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray content =
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  SongRecord read;
  ParseSongData(content, read);

  const QByteArray written = FormatSongData(read);
  SongRecord again;
  ParseSongData(written, again);
  Require(sameTempo(read.BPM, again.BPM));
  again.BPM = read.BPM;
  Require(FormatSongData(again) == written);
  return 0;
}
