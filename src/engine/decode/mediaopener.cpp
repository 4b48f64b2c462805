#include "engine/decode/mediaopener.h"

#include "engine/decode/ffmpegdecoder.h"
#include "engine/decode/metafile.h"
#include "engine/decode/mididecoder.h"
#include "engine/decode/miditiming.h"
#include "engine/realtimeguard.h"

#include "platform/localpath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// Metafiles and MIDI files are small; larger ones are not what they claim to be.
constexpr qint64 kMaxMetafileBytes = 64 * 1024;
constexpr qint64 kMaxMidiBytes = 16 * 1024 * 1024;
constexpr qint64 kHeadBytes = 16;

enum class Nesting { MayFollowMetafile, PlainMediaOnly };

// A media file checked and opened in one step: opened once (read-only, without waiting, closed
// on exec), then checked with fstat on that same descriptor, which is the one every later read
// uses. A file swapped for a FIFO or a device between a check and an open cannot hold a loader.
class MediaFile {
public:
  MediaFile() = default;
  MediaFile(const MediaFile&) = delete;
  MediaFile& operator=(const MediaFile&) = delete;
  ~MediaFile() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }

  std::optional<OpenError> Open(const QString& path) {
    if (path.isEmpty()) {
      return MakeOpenError(OpenErrorCode::NoFileName);
    }
    fd_ = ::open(FileNameBytes(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
      if (errno != ENOENT && errno != ENOTDIR) {
        return MakeOpenError(OpenErrorCode::UnreadableFile,
                             QString::fromLocal8Bit(std::strerror(errno)));
      }
      // A name read from UTF-8 text that held bytes of another encoding has lost them.
      return MakeOpenError(path.contains(QChar::ReplacementCharacter) ? OpenErrorCode::NameNotUtf8
                                                                      : OpenErrorCode::FileNotFound,
                           path);
    }
    struct stat status {};
    if (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
      return MakeOpenError(OpenErrorCode::NotARegularFile, path);
    }
    if (status.st_size == 0) {
      return MakeOpenError(OpenErrorCode::EmptyFile, path);
    }
    return std::nullopt;
  }

  // Up to `bytes` bytes from the start of the file.
  std::optional<QByteArray> ReadStart(qint64 bytes, OpenError& error) const {
    QByteArray data(static_cast<int>(bytes), Qt::Uninitialized);
    qint64 filled = 0;
    while (filled < bytes) {
      const ssize_t got =
          ::pread(fd_, data.data() + filled, static_cast<std::size_t>(bytes - filled), filled);
      if (got < 0 && errno == EINTR) {
        continue;
      }
      if (got < 0) {
        error = MakeOpenError(OpenErrorCode::UnreadableFile,
                              QString::fromLocal8Bit(std::strerror(errno)));
        return std::nullopt;
      }
      if (got == 0) {
        break;
      }
      filled += got;
    }
    data.truncate(static_cast<int>(filled));
    return data;
  }

  // Hands the descriptor over.
  int Release() { return std::exchange(fd_, -1); }

private:
  int fd_ = -1;
};

// The absolute form of `path` by text alone: the name's bytes are never decoded on the way.
QString AbsoluteName(const QString& path) {
  return path.startsWith('/') ? path : CurrentFolder() + '/' + path;
}

QString SuffixOf(const QString& path) {
  const int slash = path.lastIndexOf('/');
  const int dot = path.lastIndexOf('.');
  return dot > slash ? path.mid(dot + 1).toLower() : QString();
}

std::unique_ptr<AudioDecoder> Open(const QString& path, const std::atomic<bool>* abort,
                                   Nesting nesting, OpenError& error) {
  const QString absolutePath = path.isEmpty() ? path : AbsoluteName(path);
  MediaFile file;
  if (auto failure = file.Open(absolutePath)) {
    error = *failure;
    return nullptr;
  }
  const std::optional<QByteArray> head = file.ReadStart(kHeadBytes, error);
  if (!head) {
    return nullptr;
  }
  if (head->startsWith("MThd") || (head->startsWith("RIFF") && head->mid(8, 4) == "RMID")) {
    const std::optional<QByteArray> whole = file.ReadStart(kMaxMidiBytes, error);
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
  if (IsTextMetafile(SuffixOf(absolutePath), *head)) {
    const std::optional<QByteArray> text = file.ReadStart(kMaxMetafileBytes, error);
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
  return FfmpegDecoder::Open(file.Release(), absolutePath, abort, error);
}

}  // namespace

std::unique_ptr<AudioDecoder> OpenMedia(const QString& path, const std::atomic<bool>* abort,
                                        OpenError& error) {
  KORVEL_ASSERT_NOT_REALTIME();
  return Open(path, abort, Nesting::MayFollowMetafile, error);
}
