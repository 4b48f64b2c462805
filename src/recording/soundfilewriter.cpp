/*
 * Writes a stereo recording through libsndfile's virtual I/O, so every byte the encoder emits
 * passes through WriteBytes onto a descriptor this object owns. Open creates the file and hands
 * libsndfile the five static callbacks, with this object as their user pointer. Write encodes
 * frames, Secure rewrites the header and syncs, and Close finishes the stream. The first failure
 * is kept in error_; from then on Write returns false and WriteBytes refuses bytes that would
 * lengthen the file.
 */
#include "recording/soundfilewriter.h"

#include "platform/localpath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

int SoundFileFormat(RecordingFormat format) {
  switch (format) {
    case RecordingFormat::Flac24:
      return SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
    case RecordingFormat::Wav:
      return SF_FORMAT_RF64 | SF_FORMAT_PCM_24;
    case RecordingFormat::Flac16:
      break;
  }
  return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
}

QString SystemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

SoundFileWriter::~SoundFileWriter() { Close(); }

QString SoundFileWriter::Open(const QString& path, RecordingFormat format, int sampleRate) {
  // O_EXCL makes the open fail when the path already exists, so no earlier recording is written
  // over.
  fd_ = ::open(FileNameBytes(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    return SystemError(errno);
  }
  SF_VIRTUAL_IO io{&SoundFileWriter::FileLength, &SoundFileWriter::Seek, &SoundFileWriter::Read,
                   &SoundFileWriter::WriteBytes, &SoundFileWriter::Tell};
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = 2;
  info.format = SoundFileFormat(format);
  file_ = sf_open_virtual(&io, SFM_WRITE, &info, this);
  if (!file_) {
    // A write that failed while libsndfile was writing the first header leaves its reason in
    // error_, which is preferred to the library's message. The half-made file is then removed.
    const QString why = error_.isEmpty() ? QString::fromUtf8(sf_strerror(nullptr)) : error_;
    ::close(fd_);
    fd_ = -1;
    ::unlink(FileNameBytes(path).constData());
    return why;
  }
  // The limiter keeps the master below full scale; a sample that still passes it is clipped,
  // never wrapped round.
  sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  if (format == RecordingFormat::Wav) {
    // Any player reads a plain WAV file; RF64 is needed only past 4 GB.
    sf_command(file_, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
  }
  return {};
}

bool SoundFileWriter::Write(const float* interleavedStereo, std::int64_t frames) {
  if (!file_ || !error_.isEmpty()) {
    return false;
  }
  // Only the first failure's text is kept; a later short write does not replace it.
  if (sf_writef_float(file_, interleavedStereo, frames) != frames && error_.isEmpty()) {
    error_ = QString::fromUtf8(sf_strerror(file_));
  }
  return error_.isEmpty();
}

bool SoundFileWriter::Secure() {
  if (!file_) {
    return false;
  }
  sf_command(file_, SFC_UPDATE_HEADER_NOW, nullptr, 0);
  return Flush();
}

bool SoundFileWriter::Flush() {
  if (calls_.fsync(fd_) != 0) {
    if (error_.isEmpty()) {
      error_ = SystemError(errno);
    }
    return false;
  }
  return true;
}

QString SoundFileWriter::Close() {
  if (file_) {
    // sf_close writes the final header, and Flush then puts it on the device. A sync failure is
    // kept only when the close itself did not fail.
    if (sf_close(file_) != 0 && error_.isEmpty()) {
      error_ = QStringLiteral("The recording could not be finished");
    }
    file_ = nullptr;
    (void)Flush();
  }
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  return error_;
}

sf_count_t SoundFileWriter::FileLength(void* self) {
  struct stat status {};
  return ::fstat(static_cast<SoundFileWriter*>(self)->fd_, &status) == 0 ? status.st_size : -1;
}

sf_count_t SoundFileWriter::Seek(sf_count_t offset, int whence, void* self) {
  return ::lseek(static_cast<SoundFileWriter*>(self)->fd_, offset, whence);
}

sf_count_t SoundFileWriter::Read(void* bytes, sf_count_t count, void* self) {
  const ssize_t got = ::read(static_cast<SoundFileWriter*>(self)->fd_, bytes, count);
  // A failed read is reported to libsndfile as zero bytes read.
  return got < 0 ? 0 : got;
}

sf_count_t SoundFileWriter::WriteBytes(const void* bytes, sf_count_t count, void* self) {
  auto* writer = static_cast<SoundFileWriter*>(self);
  const off_t start = ::lseek(writer->fd_, 0, SEEK_CUR);
  const sf_count_t lengthBefore = FileLength(self);
  // For example, after a failure with the file 1000 bytes long, a 44-byte header rewrite at offset
  // 0 ends at 44 and goes through, while a block at offset 1000 would end past the length and is
  // refused.
  if (!writer->error_.isEmpty() && start + count > lengthBefore) {
    // After a failure nothing more is added, so the file ends where it was whole; the header's
    // length, written within the file, still lands.
    return 0;
  }
  sf_count_t done = 0;
  while (done < count) {
    const ssize_t wrote =
        writer->calls_.write(writer->fd_, static_cast<const char*>(bytes) + done, count - done);
    // A write that returns zero bytes is reported as a full device.
    if (wrote <= 0) {
      writer->error_ = SystemError(wrote < 0 ? errno : ENOSPC);
      // Take back what this write added: the file keeps only whole blocks of the stream.
      if (start >= lengthBefore) {
        (void)!::ftruncate(writer->fd_, start);
      }
      ::lseek(writer->fd_, start, SEEK_SET);
      return 0;
    }
    done += wrote;
  }
  return done;
}

sf_count_t SoundFileWriter::Tell(void* self) {
  return ::lseek(static_cast<SoundFileWriter*>(self)->fd_, 0, SEEK_CUR);
}
