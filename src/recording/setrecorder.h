#pragma once

#include "platform/atomicfile.h"
#include "platform/recordring.h"
#include "recording/cuesheet.h"
#include "recording/recordingformat.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class RecordFeed;
class SoundFileWriter;

// How a recording ended.
struct RecordingEnd {
  QString audioPath;
  QString cuePath;
  double seconds = 0;            // length of the recording
  std::uint64_t lostFrames = 0;  // sound the ring could not take (a stalled disk)
  QString error;  // why the recording stopped early or is incomplete; empty: it did not
};

// Records the set: the master as the room hears it, into `Korvel YYYY-MM-DD HH-MM-SS.flac` (or
// .wav) with a cue sheet of the same name beside it. The audio thread only copies the master into
// a ring (RecordRing); a writer thread of the recorder's own encodes and writes it. When the ring
// overflows, the lost stretch becomes silence of the same length (so every later time in the cue
// sheet stays true) and a REM GAP line; the sound in the room is never touched. A write that
// fails ends the writing, and the file keeps what was written before it, whole.
//
// idle -> recording (Start) -> idle (Stop). User-interface thread, apart from the writer inside.
class SetRecorder {
public:
  // About 5.5 s at 48 kHz: the writer can stall that long before sound is lost.
  static constexpr int kRingFrames = 1 << 18;

  explicit SetRecorder(std::shared_ptr<RecordFeed> feed,
                       const FileWriteCalls& calls = SystemFileWriteCalls());
  ~SetRecorder();

  // Starts recording into `folder` (made when missing), the file named after `startedAt`;
  // empty when recording, else why not.
  [[nodiscard]] QString Start(const QString& folder, RecordingFormat format,
                              const QDateTime& startedAt);
  // Stops, finishes the file and writes the cue sheet; nothing when not recording.
  std::optional<RecordingEnd> Stop();

  bool IsRecording() const { return ring_ != nullptr; }
  // The writer has stopped on a failed write: Stop gives the reason.
  bool WriterFailed() const { return writerFailed_.load(std::memory_order_acquire); }
  // Time recorded so far.
  double ElapsedSeconds() const;
  // Frames of sound lost so far.
  std::uint64_t LostFrames() const { return ring_ ? ring_->DroppedFrames() : 0; }
  // Frames the writer has yet to take: how far behind it is.
  std::uint64_t FramesWaiting() const { return ring_ ? ring_->FramesHeld() : 0; }
  QString AudioPath() const { return audioPath_; }

  // A song started on a deck: it is a track of the cue sheet from the present moment on. The cue
  // sheet is written again at once, so a crash keeps the list up to here.
  void SongStarted(const QString& performer, const QString& title);

  // The file name of a recording begun at `startedAt`, without extension.
  static QString BaseName(const QDateTime& startedAt);
  // `baseName`, or with " (2)", " (3)", ... when a recording or cue sheet of that name is in
  // `folder` already (a second recording begun within the same second): none is written over.
  static QString FreeName(const QString& folder, const QString& baseName, const QString& extension);

private:
  void WriteLoop();
  // Writes what the ring holds; false when a write failed.
  bool Drain(std::vector<float>& buffer);
  bool WriteSilence(std::uint64_t frames);
  QString SaveCueSheet();

  std::shared_ptr<RecordFeed> feed_;
  FileWriteCalls calls_;
  int sampleRate_ = 0;
  std::unique_ptr<RecordRing> ring_;
  std::unique_ptr<SoundFileWriter> file_;
  std::unique_ptr<CueSheet> cueSheet_;
  QString audioPath_;
  QString cuePath_;
  std::thread writer_;
  std::atomic<bool> stopWriting_{false};
  std::atomic<bool> writerFailed_{false};
  // Writer thread: frames in the file so far. Gaps it met, for the cue sheet.
  std::uint64_t fileFrames_ = 0;
  std::mutex gapsMutex_;
  std::vector<RecordRing::Gap> gaps_;  // at file frames, guarded by gapsMutex_
};
