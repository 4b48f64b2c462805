#pragma once

#include "platform/atomicfile.h"
#include "recording/recordingformat.h"

#include <QString>

#include <sndfile.h>

#include <cstdint>

// One recording's sound file, encoded by libsndfile as it is written. Every write reaches the
// file whole or not at all: a write the device refuses (a full disk, a failing device) is taken
// back, so the file always ends at the end of a whole encoded block and stays valid up to there.
// After such a failure the file grows no more, but its header still takes the length written.
// WAV is a plain WAV file until it passes 4 GB, and RF64 from then on. Secure, called about once
// a second, keeps the header's length up to date and the file on the device, so a crash, a kill
// or a power cut leaves a file that plays up to the last second secured.
// Not thread-safe: one writer thread uses it from Open to Close.
class SoundFileWriter {
public:
  explicit SoundFileWriter(const FileWriteCalls& calls = SystemFileWriteCalls()) : calls_(calls) {}
  ~SoundFileWriter();
  SoundFileWriter(const SoundFileWriter&) = delete;
  SoundFileWriter& operator=(const SoundFileWriter&) = delete;

  // Creates the file (never over an existing one); empty when it is open, else why not.
  [[nodiscard]] QString Open(const QString& path, RecordingFormat format, int sampleRate);
  // Writes interleaved stereo frames; false when the file took fewer (see Error).
  [[nodiscard]] bool Write(const float* interleavedStereo, std::int64_t frames);
  // Writes the present length into the header and flushes the file to the device; false when the
  // flush failed (see Error).
  bool Secure();
  // Finishes the file (the stream's header gets its length); a file that failed keeps what was
  // written before the failure. Empty when all went well, else why not.
  QString Close();
  // Why the last write failed, in words the user can act on; empty when none did.
  QString Error() const { return error_; }

private:
  // Flushes the file to the device; false (and the reason kept) when the device refused.
  bool Flush();
  static sf_count_t FileLength(void* self);
  static sf_count_t Seek(sf_count_t offset, int whence, void* self);
  static sf_count_t Read(void* bytes, sf_count_t count, void* self);
  static sf_count_t WriteBytes(const void* bytes, sf_count_t count, void* self);
  static sf_count_t Tell(void* self);

  FileWriteCalls calls_;
  int fd_ = -1;
  SNDFILE* file_ = nullptr;
  QString error_;
};
