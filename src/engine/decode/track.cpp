#include "engine/decode/track.h"
#include "platform/threadname.h"

#include "engine/realtimeguard.h"

#include <algorithm>
#include <chrono>
#include <exception>

namespace {
// How long the loader sleeps when everything near the play position is decoded. Playback moves
// about 10 ms in that time, well inside the decoded lead.
constexpr auto kIdleWait = std::chrono::milliseconds(10);
// With a long decoded lead the loader sleeps longer, up to this: it looks again before the
// fastest playback could have used up half of what lies decoded ahead. A playing deck then
// wakes its loader once a second, to decode the second played meanwhile.
constexpr auto kLongestIdleWait = std::chrono::milliseconds(1000);
constexpr double kFastestPlayback = 4.0;
// Chunks behind the play position that eviction leaves alone, for a short jump back.
constexpr std::int64_t kKeepBehindChunks = 2;
// A length the open could only estimate is measured while at least this much lies decoded
// ahead of playback, so a slow read of the file cannot starve the deck.
constexpr std::int64_t kMeasuringLeadSeconds = 2;
}  // namespace

Track::Track(const QString& path, std::size_t cacheBytes, MediaOpener openMedia,
             std::function<void()> opened)
    : path_(path.constData(), path.size()),
      cacheBytes_(cacheBytes),
      openMedia_(std::move(openMedia)),
      opened_(std::move(opened)),
      chunkBuffer_(DecodeCache::kChunkFrames * 2) {
  KORVEL_ASSERT_NOT_REALTIME();
  thread_ = std::thread([this] { Run(); });
}

Track::~Track() {
  KORVEL_ASSERT_NOT_REALTIME();
  abort_.store(true);
  { std::lock_guard<std::mutex> lock(wakeMutex_); }
  wake_.notify_all();
  thread_.join();
}

void Track::PrefetchAt(std::int64_t frame) {
  KORVEL_ASSERT_NOT_REALTIME();
  {
    std::lock_guard<std::mutex> lock(wakeMutex_);
    seekFocus_ = std::max<std::int64_t>(0, frame);
    ++seekRequests_;
  }
  wake_.notify_all();
}

void Track::KeepDecoded(std::vector<std::int64_t> frames) {
  KORVEL_ASSERT_NOT_REALTIME();
  frames.push_back(0);
  {
    std::lock_guard<std::mutex> lock(wakeMutex_);
    keptFrames_ = std::move(frames);
    keptChanged_ = true;
  }
  wake_.notify_all();
}

// The chunks of the kept places, as many as leave the cache its lead and some sound behind.
void Track::TakeKeptPlaces() {
  std::vector<std::int64_t> frames;
  {
    std::lock_guard<std::mutex> lock(wakeMutex_);
    if (!keptChanged_) {
      return;
    }
    keptChanged_ = false;
    frames = keptFrames_;
  }
  const std::size_t most = static_cast<std::size_t>(cache_->SlotCount() / 8);
  keptChunks_.clear();
  for (const std::int64_t frame : frames) {
    const std::int64_t first = std::max<std::int64_t>(0, frame) / DecodeCache::kChunkFrames;
    for (std::int64_t chunk = first;
         chunk < first + kKeptChunksPerPlace && keptChunks_.size() < most; ++chunk) {
      keptChunks_.push_back(chunk);
    }
  }
  cache_->Keep(keptChunks_);
}

std::optional<std::int64_t> Track::NextKeptChunk() const {
  for (const std::int64_t chunk : keptChunks_) {
    if (chunk * DecodeCache::kChunkFrames < cache_->EndFrame() && chunk < cache_->ChunkCapacity() &&
        !cache_->HasChunk(chunk)) {
      return chunk;
    }
  }
  return std::nullopt;
}

// Nothing thrown inside the loader (an allocation that fails, a decoder library's exception)
// leaves its thread: it fails the open, or ends the sound where decoding had got to.
void Track::Run() {
  NameThisThread("korvel-loader");
  bool opened = false;
  try {
    opened = Open();
  } catch (const std::exception& exception) {
    decoder_.reset();
    error_ = MakeOpenError(OpenErrorCode::DamagedFile, QString::fromLocal8Bit(exception.what()));
  } catch (...) {
    decoder_.reset();
    error_ = MakeOpenError(OpenErrorCode::DamagedFile, "the decoder failed");
  }
  state_.store(opened ? OpenState::Open : OpenState::Failed, std::memory_order_release);
  opened_();
  if (!opened) {
    return;
  }
  try {
    FillLoop();
  } catch (const std::exception& exception) {
    Fail(QString::fromLocal8Bit(exception.what()), decoderFrame_);
  } catch (...) {
    Fail("the decoder failed", decoderFrame_);
  }
}

bool Track::Open() {
  decoder_ = openMedia_(path_, &abort_, error_);
  if (!decoder_) {
    return false;
  }
  info_ = decoder_->Info();
  if (info_.sampleRate <= 0 || info_.sampleRate > kMaxSampleRate) {
    error_ = MakeOpenError(OpenErrorCode::DamagedFile,
                           QString("it states a sample rate of %1 Hz").arg(info_.sampleRate));
    decoder_.reset();
    return false;
  }
  const std::int64_t frameLimit = MaxFramesAt(info_.sampleRate);
  if (info_.frameCount <= 0) {
    CountFramesOfUnknownLength();
    info_.lengthEstimated = false;  // counted exactly
  }
  info_.frameCount = std::min(info_.frameCount, frameLimit);
  lengthFrames_.store(info_.frameCount, std::memory_order_release);
  measuringLength_.store(info_.lengthEstimated, std::memory_order_release);
  cache_ = std::make_unique<DecodeCache>(frameLimit, cacheBytes_);
  // The first chunk is decoded before the open is reported: a file whose sound cannot be
  // decoded fails here, and a deck started at once has sound to play.
  DecodeChunk(0, 0, 0);
  if (!cache_->HasChunk(0)) {
    error_ = MakeOpenError(OpenErrorCode::DamagedFile, "no sound could be decoded");
    decoder_.reset();
    return false;
  }
  return true;
}

// A container that states no length is decoded once through to count its frames.
void Track::CountFramesOfUnknownLength() {
  std::int64_t frames = 0;
  const std::int64_t frameLimit = MaxFramesAt(info_.sampleRate);
  for (int read; (read = decoder_->Read(chunkBuffer_.data(), DecodeCache::kChunkFrames)) > 0;) {
    frames += read;
    if (abort_.load() || frames >= frameLimit) {
      break;
    }
  }
  info_.frameCount = frames;
  decoder_->Seek(0);
}

void Track::FillLoop() {
  while (!abort_.load()) {
    const std::int64_t playChunk =
        playFocus_.load(std::memory_order_relaxed) / DecodeCache::kChunkFrames;
    {
      std::lock_guard<std::mutex> lock(wakeMutex_);
      if (seekRequests_ != seekRequestsSeen_) {
        seekRequestsSeen_ = seekRequests_;
        lastSeekChunk_ = seekFocus_ / DecodeCache::kChunkFrames;
      } else if (playChunk == lastSeekChunk_) {
        lastSeekChunk_ = -1;  // playback has arrived where it was sent
      }
    }
    // Until playback arrives where a jump sends it, decoding works from there.
    const std::int64_t focusChunk = lastSeekChunk_ >= 0 ? lastSeekChunk_ : playChunk;
    const std::optional<std::int64_t> next = NextChunkToDecode(focusChunk);
    if (measuringLength_.load(std::memory_order_relaxed) && LeadAllowsMeasuring(next, focusChunk)) {
      MeasureLength();
      continue;
    }
    TakeKeptPlaces();
    // The places a deck may jump to come once playback has its lead.
    if (const std::optional<std::int64_t> kept =
            LeadAllowsMeasuring(next, focusChunk) ? NextKeptChunk() : std::nullopt) {
      DecodeChunk(*kept, focusChunk, playChunk);
      continue;
    }
    if (next) {
      DecodeChunk(*next, focusChunk, playChunk);
      continue;
    }
    // The lead is decoded: the rest of the song's memory is made resident now, while the deck
    // waits, instead of as playback first reaches it. One large page per pass, so that a jump
    // is served between them.
    if (cache_->MakeResident(LengthFrames())) {
      continue;
    }
    std::unique_lock<std::mutex> lock(wakeMutex_);
    wake_.wait_for(lock, IdleWait(focusChunk), [this] {
      return abort_.load() || seekRequests_ != seekRequestsSeen_ || keptChanged_;
    });
  }
}

// Everything from `focusChunk` to the decode-ahead limit or the end is decoded. Playback needs
// the loader again only once it has used up part of that: after the end a looping track reads
// from its start, which may have been evicted.
std::chrono::milliseconds Track::IdleWait(std::int64_t focusChunk) const {
  if (lastSeekChunk_ >= 0) {
    return kIdleWait;  // on the way to where a jump sends playback
  }
  const std::int64_t ahead = std::max(1, cache_->SlotCount() * 3 / 4);
  const std::int64_t decodedUntil =
      std::min((focusChunk + ahead) * DecodeCache::kChunkFrames, cache_->EndFrame());
  const double leadSeconds =
      static_cast<double>(decodedUntil - playFocus_.load(std::memory_order_relaxed)) /
      info_.sampleRate;
  const auto wait = std::chrono::milliseconds(
      static_cast<std::int64_t>(1000 * leadSeconds / kFastestPlayback / 2));
  return std::clamp<std::chrono::milliseconds>(wait, kIdleWait, kLongestIdleWait);
}

bool Track::LeadAllowsMeasuring(std::optional<std::int64_t> nextChunk,
                                std::int64_t focusChunk) const {
  return !nextChunk || (*nextChunk - focusChunk) * DecodeCache::kChunkFrames >=
                           kMeasuringLeadSeconds * info_.sampleRate;
}

// One piece of the measurement at a time. Decoding that has found the end, or gone past the
// measured length, knows better than the measurement.
void Track::MeasureLength() {
  if (cache_->EndFrame() != DecodeCache::kUnknownEnd) {
    measuringLength_.store(false, std::memory_order_release);  // no need to read on
    return;
  }
  const std::optional<std::int64_t> frames = decoder_->MeasureLength();
  if (!frames) {
    return;
  }
  if (*frames > 0) {
    lengthFrames_.store(std::min(std::max(*frames, decoderFrame_), MaxFramesAt(info_.sampleRate)),
                        std::memory_order_release);
  }
  measuringLength_.store(false, std::memory_order_release);
}

std::optional<std::int64_t> Track::NextChunkToDecode(std::int64_t focusChunk) const {
  // Decode ahead into at most three quarters of the cache; the rest keeps what was played.
  const std::int64_t ahead = std::max(1, cache_->SlotCount() * 3 / 4);
  const std::int64_t endFrame = cache_->EndFrame();
  for (std::int64_t chunk = std::max<std::int64_t>(0, focusChunk); chunk < focusChunk + ahead;
       ++chunk) {
    if (chunk * DecodeCache::kChunkFrames >= endFrame) {
      return std::nullopt;
    }
    if (chunk >= cache_->ChunkCapacity() || !cache_->HasChunk(chunk)) {
      return chunk;
    }
  }
  return std::nullopt;
}

void Track::DecodeChunk(std::int64_t chunk, std::int64_t focusChunk, std::int64_t playChunk) {
  const std::int64_t firstFrame = chunk * DecodeCache::kChunkFrames;
  if (chunk >= cache_->ChunkCapacity()) {
    MarkEnd(firstFrame);  // the longest sound a track may hold
    return;
  }
  if (decoderFrame_ != firstFrame && !decoder_->Seek(firstFrame)) {
    MarkEnd(firstFrame);  // nothing can be decoded from here on
    return;
  }
  decoderFrame_ = firstFrame;
  const int frames = decoder_->Read(chunkBuffer_.data(), DecodeCache::kChunkFrames);
  // The one way decoded sound reaches the cache the mixer reads, and off the audio thread.
  CleanSamples(chunkBuffer_.data(), frames * 2);
  decoderFrame_ += frames;
  if (frames < DecodeCache::kChunkFrames) {
    if (const std::optional<DecodeFailure> failure = decoder_->Failure()) {
      Fail(failure->reason, decoderFrame_);
    } else {
      MarkEnd(decoderFrame_);
    }
  } else if (decoderFrame_ > lengthFrames_.load(std::memory_order_relaxed) &&
             cache_->EndFrame() == DecodeCache::kUnknownEnd) {
    lengthFrames_.store(decoderFrame_, std::memory_order_release);  // more than it states
  }
  const std::int64_t ahead = std::max(1, cache_->SlotCount() * 3 / 4);
  if (frames > 0 && !cache_->Store(chunk, chunkBuffer_.data(), frames, focusChunk,
                                   focusChunk - kKeepBehindChunks, focusChunk + ahead, playChunk)) {
    // Every slot holds sound about to be played: wait for playback to move on.
    std::unique_lock<std::mutex> lock(wakeMutex_);
    wake_.wait_for(lock, kIdleWait);
  }
}

void Track::MarkEnd(std::int64_t endFrame) {
  cache_->MarkEnd(endFrame);
  lengthFrames_.store(cache_->EndFrame(), std::memory_order_release);
}

void Track::Fail(const QString& reason, std::int64_t atFrame) {
  if (!decodeFailed_.load(std::memory_order_relaxed)) {
    decodeError_ =
        MakeOpenError(OpenErrorCode::DamagedFile,
                      QString("its sound cannot be decoded after %1 s: %2")
                          .arg(static_cast<double>(atFrame) / info_.sampleRate, 0, 'f', 1)
                          .arg(reason));
    decodeFailed_.store(true, std::memory_order_release);
  }
  MarkEnd(atFrame);
}
