#include "recording/setrecorder.h"

#include "platform/recordfeed.h"
#include "platform/recordring.h"
#include "recording/cuesheet.h"
#include "recording/soundfilewriter.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

constexpr int kChunkFrames = 4096;
// The writer wakes this often; the ring holds many times more.
constexpr auto kWriterNap = std::chrono::milliseconds(20);
constexpr std::int64_t kRoomUnknown = -1;

std::int64_t RoomBytes(const std::optional<std::uint64_t>& freeBytes) {
  return freeBytes ? static_cast<std::int64_t>(*freeBytes) : kRoomUnknown;
}

}  // namespace

// One recording: its file, its cue sheet, the ring the audio thread fills and the writer thread
// that empties it. The writer runs from the construction until the recording is handed over
// (or its writing failed and it is handed over then) and has finished the file.
class SetRecorder::Take {
public:
  Take(std::unique_ptr<SoundFileWriter> file, const FileWriteCalls& calls, const QString& folder,
       const QString& name, const QString& audioPath, RecordingFormat format, int sampleRate,
       FreeSpaceCall freeSpace, std::optional<std::uint64_t> freeBytes)
      : file_(std::move(file)),
        calls_(calls),
        folder_(folder),
        audioPath_(audioPath),
        cuePath_(QDir(folder).filePath(name + QStringLiteral(".cue"))),
        sampleRate_(sampleRate),
        bytesPerSecond_(static_cast<double>(RecordingBytesPerFrame(format)) * sampleRate),
        freeSpace_(std::move(freeSpace)),
        cueSheet_(name, QFileInfo(audioPath).fileName(), sampleRate),
        freeBytes_(RoomBytes(freeBytes)),
        writer_([this] { WriteLoop(); }) {}

  ~Take() {
    if (writer_.joinable()) {
      writer_.join();
    }
  }

  RecordRing& Ring() { return ring_; }
  QString AudioPath() const { return audioPath_; }
  bool WriterFailed() const { return writerFailed_.load(std::memory_order_acquire); }
  bool Finished() const { return finished_.load(std::memory_order_acquire); }

  std::optional<double> SecondsOfRoom() const {
    const std::int64_t bytes = freeBytes_.load(std::memory_order_relaxed);
    return bytes == kRoomUnknown
               ? std::nullopt
               : std::optional<double>(static_cast<double>(bytes) / bytesPerSecond_);
  }

  void SongHeard(const QString& performer, const QString& title) {
    {
      const std::lock_guard<std::mutex> lock(cueMutex_);
      // Lost sound is written as silence, so the stream's time is the recording's time.
      cueSheet_.AddSong(performer, title, ring_.StreamFrames());
    }
    cueChanged_.store(true, std::memory_order_release);
  }

  // The audio thread has let go of the ring: the writer takes what is left, finishes the file
  // and the cue sheet, and gives `ended` the end.
  void HandOver(EndCall ended) {
    ended_ = std::move(ended);
    stopWriting_.store(true, std::memory_order_release);
  }

  RecordingEnd WaitForEnd() {
    writer_.join();
    return end_;
  }

private:
  void WriteLoop() {
    std::vector<float> buffer(kChunkFrames * 2);
    for (;;) {
      // Read before the drain: once the feed has let go, one more drain takes the ring's end.
      const bool last = stopWriting_.load(std::memory_order_acquire);
      if (!WriterFailed() && (!Drain(buffer) || !SecureEachSecond())) {
        writerFailed_.store(true, std::memory_order_release);
      }
      if (cueChanged_.exchange(false, std::memory_order_acq_rel)) {
        // A cue sheet that cannot be written now is tried again at the next change and at the end.
        (void)SaveCueSheet();
      }
      if (last) {
        break;
      }
      std::this_thread::sleep_for(kWriterNap);
    }
    Finish();
  }

  // Writes what the ring holds; false when a write failed.
  bool Drain(std::vector<float>& buffer) {
    for (;;) {
      std::uint64_t gapFrames = 0;
      const int frames = ring_.ReadNext(buffer.data(), kChunkFrames, gapFrames);
      if (gapFrames > 0) {
        NoteGap(gapFrames);
        if (!WriteSilence(gapFrames)) {
          return false;
        }
      } else if (frames == 0) {
        return true;
      } else if (!file_->Write(buffer.data(), frames)) {
        return false;
      } else {
        fileFrames_ += static_cast<std::uint64_t>(frames);
      }
    }
  }

  bool WriteSilence(std::uint64_t frames) {
    const std::vector<float> silence(kChunkFrames * 2, 0.0f);
    while (frames > 0) {
      const std::uint64_t chunk = std::min<std::uint64_t>(frames, kChunkFrames);
      if (!file_->Write(silence.data(), static_cast<std::int64_t>(chunk))) {
        return false;
      }
      fileFrames_ += chunk;
      frames -= chunk;
    }
    return true;
  }

  void NoteGap(std::uint64_t frames) {
    {
      const std::lock_guard<std::mutex> lock(cueMutex_);
      cueSheet_.AddGap(fileFrames_, frames);
    }
    cueChanged_.store(true, std::memory_order_release);
  }

  // Once a second of sound more is written: the header takes the length, the file goes to the
  // device, and the room left is looked at again. False when the device refused.
  bool SecureEachSecond() {
    if (fileFrames_ - securedFrames_ < static_cast<std::uint64_t>(sampleRate_)) {
      return true;
    }
    securedFrames_ = fileFrames_;
    freeBytes_.store(RoomBytes(freeSpace_(folder_)), std::memory_order_relaxed);
    return file_->Secure();
  }

  QString SaveCueSheet() {
    QByteArray text;
    {
      const std::lock_guard<std::mutex> lock(cueMutex_);
      text = cueSheet_.Text();
    }
    return SaveFileAtomically(cuePath_, text, calls_).error;
  }

  void Finish() {
    end_.audioPath = audioPath_;
    end_.cuePath = cuePath_;
    end_.lostFrames = ring_.DroppedFrames();
    end_.seconds = static_cast<double>(fileFrames_) / sampleRate_;
    end_.error = file_->Close();
    const RecordRing::Gap lastGap = ring_.OpenGap();
    if (lastGap.frames > 0 && !WriterFailed()) {
      NoteGap(lastGap.frames);
    }
    const QString cueError = SaveCueSheet();
    if (end_.error.isEmpty() && !cueError.isEmpty()) {
      end_.error = QStringLiteral("The cue sheet could not be saved: ") + cueError;
    }
    if (ended_) {
      ended_(end_);
    }
    finished_.store(true, std::memory_order_release);
  }

  RecordRing ring_{kRingFrames};
  const std::unique_ptr<SoundFileWriter> file_;
  const FileWriteCalls calls_;
  const QString folder_;
  const QString audioPath_;
  const QString cuePath_;
  const int sampleRate_;
  const double bytesPerSecond_;
  const FreeSpaceCall freeSpace_;
  std::mutex cueMutex_;
  CueSheet cueSheet_;  // guarded by cueMutex_
  std::atomic<bool> cueChanged_{false};
  std::atomic<bool> stopWriting_{false};
  std::atomic<bool> writerFailed_{false};
  std::atomic<bool> finished_{false};
  std::atomic<std::int64_t> freeBytes_;
  EndCall ended_;  // set before stopWriting_, read by the writer after it
  // Writer thread only: frames in the file so far and up to the last secured second; the end.
  std::uint64_t fileFrames_ = 0;
  std::uint64_t securedFrames_ = 0;
  RecordingEnd end_;
  std::thread writer_;  // last: starts once everything above is made
};

SetRecorder::SetRecorder(std::shared_ptr<RecordFeed> feed, const FileWriteCalls& calls,
                         FreeSpaceCall freeSpace)
    : feed_(std::move(feed)), calls_(calls), freeSpace_(std::move(freeSpace)) {}

SetRecorder::~SetRecorder() {
  Stop();
  finishing_.clear();  // each waits for its writer
}

QString SetRecorder::BaseName(const QDateTime& startedAt) {
  return QStringLiteral("Korvel ") + startedAt.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
}

QString SetRecorder::FreeName(const QString& folder, const QString& baseName,
                              const QString& extension) {
  const QDir dir(folder);
  QString name = baseName;
  for (int number = 2;
       dir.exists(name + QLatin1Char('.') + extension) || dir.exists(name + QStringLiteral(".cue"));
       ++number) {
    name = QStringLiteral("%1 (%2)").arg(baseName).arg(number);
  }
  return name;
}

QString SetRecorder::Start(const QString& folder, RecordingFormat format,
                           const QDateTime& startedAt) {
  if (IsRecording()) {
    return {};
  }
  ForgetFinished();
  if (!feed_) {
    return QStringLiteral("There is no sound to record");
  }
  if (!QDir().mkpath(folder)) {
    return QStringLiteral("The folder %1 could not be made").arg(folder);
  }
  const int sampleRate = feed_->SampleRate();
  const std::optional<std::uint64_t> freeBytes = freeSpace_(folder);
  const std::uint64_t leastRoom = static_cast<std::uint64_t>(RecordingBytesPerFrame(format)) *
                                  static_cast<std::uint64_t>(sampleRate) * kLeastRoomSeconds;
  if (freeBytes && *freeBytes < leastRoom) {
    return QStringLiteral("The disk of %1 has no room for a minute of recording (%2 MB free)")
        .arg(folder)
        .arg(*freeBytes / 1000000);
  }
  const QString name = FreeName(folder, BaseName(startedAt), RecordingExtension(format));
  const QString audioPath =
      QDir(folder).filePath(name + QLatin1Char('.') + RecordingExtension(format));
  auto file = std::make_unique<SoundFileWriter>(calls_);
  if (const QString why = file->Open(audioPath, format, sampleRate); !why.isEmpty()) {
    return why;
  }
  take_ = std::make_unique<Take>(std::move(file), calls_, folder, name, audioPath, format,
                                 sampleRate, freeSpace_, freeBytes);
  feed_->AttachRing(&take_->Ring());
  return {};
}

std::optional<RecordingEnd> SetRecorder::Stop() {
  if (!IsRecording()) {
    return std::nullopt;
  }
  // The audio thread lets go of the ring first, so the writer's last drain takes everything.
  feed_->AttachRing(nullptr);
  take_->HandOver(nullptr);
  const RecordingEnd end = take_->WaitForEnd();
  take_.reset();
  return end;
}

bool SetRecorder::StopInBackground(EndCall ended) {
  if (!IsRecording()) {
    return false;
  }
  feed_->AttachRing(nullptr);
  take_->HandOver(std::move(ended));
  finishing_.push_back(std::move(take_));
  ForgetFinished();
  return true;
}

void SetRecorder::ForgetFinished() {
  finishing_.erase(
      std::remove_if(finishing_.begin(), finishing_.end(),
                     [](const std::unique_ptr<Take>& take) { return take->Finished(); }),
      finishing_.end());
}

bool SetRecorder::WriterFailed() const { return take_ && take_->WriterFailed(); }

double SetRecorder::ElapsedSeconds() const {
  return take_ ? static_cast<double>(take_->Ring().StreamFrames()) / feed_->SampleRate() : 0;
}

std::uint64_t SetRecorder::LostFrames() const { return take_ ? take_->Ring().DroppedFrames() : 0; }

std::uint64_t SetRecorder::FramesWaiting() const { return take_ ? take_->Ring().FramesHeld() : 0; }

std::optional<double> SetRecorder::SecondsOfRoom() const {
  return take_ ? take_->SecondsOfRoom() : std::nullopt;
}

QString SetRecorder::AudioPath() const { return take_ ? take_->AudioPath() : QString(); }

void SetRecorder::SongHeard(const QString& performer, const QString& title) {
  if (take_) {
    take_->SongHeard(performer, title);
  }
}
