#include "engine/decode/mediaopener.h"

#include "engine/decode/ffmpegdecoder.h"
#include "engine/decode/metafile.h"
#include "engine/decode/mididecoder.h"
#include "engine/decode/miditiming.h"
#include "engine/realtimeguard.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Metafiles and MIDI files are small; larger ones are not what they claim to be.
constexpr qint64 kMaxMetafileBytes = 64 * 1024;
constexpr qint64 kMaxMidiBytes = 16 * 1024 * 1024;
constexpr qint64 kHeadBytes = 16;

enum class Nesting { MayFollowMetafile, PlainMediaOnly };

std::optional<OpenError> CheckRegularFile(const QString& path, const QFileInfo& file) {
  if (path.isEmpty()) {
    return MakeOpenError(OpenErrorCode::NoFileName);
  }
  if (!file.exists()) {
    return MakeOpenError(OpenErrorCode::FileNotFound, path);
  }
  if (!file.isFile()) {
    return MakeOpenError(OpenErrorCode::NotARegularFile, path);
  }
  if (file.size() == 0) {
    return MakeOpenError(OpenErrorCode::EmptyFile, path);
  }
  return std::nullopt;
}

std::optional<QByteArray> ReadStart(const QString& path, qint64 bytes, OpenError& error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = MakeOpenError(OpenErrorCode::UnreadableFile, file.errorString());
    return std::nullopt;
  }
  return file.read(bytes);
}

std::unique_ptr<AudioDecoder> Open(const QString& path, const std::atomic<bool>* abort,
                                   Nesting nesting, OpenError& error) {
  const QFileInfo file(path);
  if (auto failure = CheckRegularFile(path, file)) {
    error = *failure;
    return nullptr;
  }
  const QString absolutePath = file.absoluteFilePath();
  const std::optional<QByteArray> head = ReadStart(absolutePath, kHeadBytes, error);
  if (!head) {
    return nullptr;
  }
  if (head->startsWith("MThd") || (head->startsWith("RIFF") && head->mid(8, 4) == "RMID")) {
    const std::optional<QByteArray> whole = ReadStart(absolutePath, kMaxMidiBytes, error);
    if (!whole) {
      return nullptr;
    }
    const QByteArray smf = ExtractStandardMidi(*whole);
    if (smf.isEmpty()) {
      error = MakeOpenError(OpenErrorCode::DamagedFile, "no MIDI data");
      return nullptr;
    }
    return MidiDecoder::Open(smf, KORVEL_MIDI_SOUNDFONT, error);
  }
  if (IsTextMetafile(file.suffix().toLower(), *head)) {
    const std::optional<QByteArray> text = ReadStart(absolutePath, kMaxMetafileBytes, error);
    if (!text) {
      return nullptr;
    }
    // An entry that exists but is no media is passed over for the next, as a network entry is.
    // One level only: a metafile naming another metafile cannot loop.
    if (nesting == Nesting::MayFollowMetafile) {
      for (const QString& entry : LocalEntries(absolutePath, *text)) {
        OpenError entryError{OpenErrorCode::NoLocalEntry, {}};
        if (auto decoder = Open(entry, abort, Nesting::PlainMediaOnly, entryError)) {
          return decoder;
        }
      }
    }
    error = MakeOpenError(OpenErrorCode::NoLocalEntry);
    return nullptr;
  }
  return FfmpegDecoder::Open(absolutePath, abort, error);
}

}  // namespace

std::unique_ptr<AudioDecoder> OpenMedia(const QString& path, const std::atomic<bool>* abort,
                                        OpenError& error) {
  KORVEL_ASSERT_NOT_REALTIME();
  return Open(path, abort, Nesting::MayFollowMetafile, error);
}
