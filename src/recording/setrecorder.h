#pragma once

#include "platform/atomicfile.h"
#include "platform/freespace.h"
#include "recording/recordingformat.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class RecordFeed;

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
// a ring (RecordRing); a writer thread of the recording's own encodes and writes it, keeps the
// file's header up to date and the file on the device about once a second (so a crash loses at
// most the last second), and saves the cue sheet whenever it changed. The caller's thread never
// waits on the disk while recording. When the ring overflows, the lost stretch becomes silence
// of the same length (so every later time in the cue sheet stays true) and a REM GAP line; the
// sound in the room is never touched. A write that fails ends the writing, and the file keeps
// what was written before it, whole.
//
// idle -> recording (Start) -> idle (Stop or StopInBackground). One thread calls it, apart from
// the writers inside; a recording stopped in the background finishes while the next one runs.
class SetRecorder {
public:
  // About 5.5 s at 48 kHz: the writer can stall that long before sound is lost.
  static constexpr int kRingFrames = 1 << 18;
  // A recording starts only with room for this much of it.
  static constexpr int kLeastRoomSeconds = 60;

  using EndCall = std::function<void(const RecordingEnd&)>;

  explicit SetRecorder(std::shared_ptr<RecordFeed> feed,
                       const FileWriteCalls& calls = SystemFileWriteCalls(),
                       FreeSpaceCall freeSpace = SystemFreeSpace);
  // Stops a recording under way and waits until every recording is finished.
  ~SetRecorder();
  SetRecorder(const SetRecorder&) = delete;
  SetRecorder& operator=(const SetRecorder&) = delete;

  // Starts recording into `folder` (made when missing), the file named after `startedAt`;
  // empty when recording, else why not.
  [[nodiscard]] QString Start(const QString& folder, RecordingFormat format,
                              const QDateTime& startedAt);
  // Stops, and waits until the file is finished and the cue sheet written; nothing when not
  // recording.
  std::optional<RecordingEnd> Stop();
  // Stops taking sound and returns at once: the writer finishes the file and the cue sheet on its
  // own thread and then gives `ended` the end, on that thread. False when not recording.
  bool StopInBackground(EndCall ended);

  bool IsRecording() const { return take_ != nullptr; }
  // The writer has stopped on a failed write: Stop gives the reason.
  bool WriterFailed() const;
  // Time recorded so far.
  double ElapsedSeconds() const;
  // Frames of sound lost so far.
  std::uint64_t LostFrames() const;
  // Frames the writer has yet to take: how far behind it is.
  std::uint64_t FramesWaiting() const;
  // The recording time the disk has room for, as the writer last found it (at the start, then
  // about once a second); nothing when idle or when the system cannot tell.
  std::optional<double> SecondsOfRoom() const;
  QString AudioPath() const;

  // A song is heard in the room: it is a track of the cue sheet from the present moment of the
  // recording on. The writer saves the cue sheet again soon, so a crash keeps the list up to here.
  void SongHeard(const QString& performer, const QString& title);

  // The file name of a recording begun at `startedAt`, without extension.
  static QString BaseName(const QDateTime& startedAt);
  // `baseName`, or with " (2)", " (3)", ... when a recording or cue sheet of that name is in
  // `folder` already (a second recording begun within the same second): none is written over.
  static QString FreeName(const QString& folder, const QString& baseName, const QString& extension);

private:
  class Take;

  // Lets go of the recordings stopped in the background whose writers have finished.
  void ForgetFinished();

  std::shared_ptr<RecordFeed> feed_;
  FileWriteCalls calls_;
  FreeSpaceCall freeSpace_;
  std::unique_ptr<Take> take_;
  std::vector<std::unique_ptr<Take>> finishing_;
};
