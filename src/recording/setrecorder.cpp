#include "recording/setrecorder.h"

#include "platform/recordfeed.h"
#include "recording/soundfilewriter.h"

#include <QDir>
#include <QFileInfo>

#include <chrono>

namespace {

constexpr int kChunkFrames = 4096;
// The writer wakes this often; the ring holds many times more.
constexpr auto kWriterNap = std::chrono::milliseconds(20);

}  // namespace

SetRecorder::SetRecorder(std::shared_ptr<RecordFeed> feed, const FileWriteCalls& calls)
    : feed_(std::move(feed)), calls_(calls) {}

SetRecorder::~SetRecorder() { Stop(); }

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
  if (!feed_) {
    return QStringLiteral("There is no sound to record");
  }
  if (!QDir().mkpath(folder)) {
    return QStringLiteral("The folder %1 could not be made").arg(folder);
  }
  sampleRate_ = feed_->SampleRate();
  const QString name = FreeName(folder, BaseName(startedAt), RecordingExtension(format));
  const QString base = QDir(folder).filePath(name);
  audioPath_ = base + QLatin1Char('.') + RecordingExtension(format);
  cuePath_ = base + QStringLiteral(".cue");
  file_ = std::make_unique<SoundFileWriter>(calls_);
  if (const QString why = file_->Open(audioPath_, format, sampleRate_); !why.isEmpty()) {
    file_.reset();
    return why;
  }
  cueSheet_ =
      std::make_unique<CueSheet>(name, QFileInfo(audioPath_).fileName(),
                                 format == RecordingFormat::Wav ? "WAVE" : "FLAC", sampleRate_);
  fileFrames_ = 0;
  gaps_.clear();
  stopWriting_.store(false);
  writerFailed_.store(false);
  ring_ = std::make_unique<RecordRing>(kRingFrames);
  writer_ = std::thread([this] { WriteLoop(); });
  feed_->AttachRing(ring_.get());
  return {};
}

std::optional<RecordingEnd> SetRecorder::Stop() {
  if (!IsRecording()) {
    return std::nullopt;
  }
  // The audio thread lets go of the ring first, so the writer's last drain takes everything.
  feed_->AttachRing(nullptr);
  stopWriting_.store(true, std::memory_order_release);
  writer_.join();
  RecordingEnd end;
  end.audioPath = audioPath_;
  end.cuePath = cuePath_;
  end.lostFrames = ring_->DroppedFrames();
  end.seconds = static_cast<double>(fileFrames_) / sampleRate_;
  end.error = file_->Close();
  const RecordRing::Gap lastGap = ring_->OpenGap();
  if (lastGap.frames > 0 && !WriterFailed()) {
    gaps_.push_back({fileFrames_, lastGap.frames});
  }
  const QString cueError = SaveCueSheet();
  if (end.error.isEmpty() && !cueError.isEmpty()) {
    end.error = QStringLiteral("The cue sheet could not be saved: ") + cueError;
  }
  file_.reset();
  ring_.reset();
  cueSheet_.reset();
  return end;
}

double SetRecorder::ElapsedSeconds() const {
  return ring_ ? static_cast<double>(ring_->StreamFrames()) / sampleRate_ : 0;
}

void SetRecorder::SongStarted(const QString& performer, const QString& title) {
  if (!IsRecording()) {
    return;
  }
  // Lost sound is written as silence, so the stream's time is the recording's time.
  cueSheet_->AddSong(performer, title, ring_->StreamFrames());
  // A cue sheet that cannot be written now is tried again at the next song and at the end.
  (void)SaveCueSheet();
}

QString SetRecorder::SaveCueSheet() {
  CueSheet sheet = *cueSheet_;
  {
    const std::lock_guard<std::mutex> lock(gapsMutex_);
    for (const RecordRing::Gap& gap : gaps_) {
      sheet.AddGap(gap.atFrame, gap.frames);
    }
  }
  const FileSaveResult saved = SaveFileAtomically(cuePath_, sheet.Text());
  return saved.error;
}

void SetRecorder::WriteLoop() {
  std::vector<float> buffer(kChunkFrames * 2);
  for (;;) {
    // Read before the drain: once the feed has let go, one more drain takes the ring's end.
    const bool last = stopWriting_.load(std::memory_order_acquire);
    if (!Drain(buffer)) {
      writerFailed_.store(true, std::memory_order_release);
      return;
    }
    if (last) {
      return;
    }
    std::this_thread::sleep_for(kWriterNap);
  }
}

bool SetRecorder::Drain(std::vector<float>& buffer) {
  for (;;) {
    std::uint64_t gapFrames = 0;
    const int frames = ring_->ReadNext(buffer.data(), kChunkFrames, gapFrames);
    if (gapFrames > 0) {
      {
        const std::lock_guard<std::mutex> lock(gapsMutex_);
        gaps_.push_back({fileFrames_, gapFrames});
      }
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

bool SetRecorder::WriteSilence(std::uint64_t frames) {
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
