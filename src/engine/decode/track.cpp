#include "engine/decode/track.h"

#include "engine/decode/mediaopener.h"
#include "engine/realtimeguard.h"

#include <algorithm>
#include <chrono>

namespace {
// How long the loader sleeps when everything near the play position is decoded. Playback moves
// about 10 ms in that time, well inside the decoded lead.
constexpr auto kIdleWait = std::chrono::milliseconds(10);
// With a long decoded lead the loader sleeps longer, up to this: it looks again before the
// fastest playback could have used up half of what lies decoded ahead.
constexpr auto kLongestIdleWait = std::chrono::milliseconds(250);
constexpr double kFastestPlayback = 4.0;
// Chunks behind the play position that eviction leaves alone, for a short jump back.
constexpr std::int64_t kKeepBehindChunks = 2;
}  // namespace

Track::Track(const QString& path, std::size_t cacheBytes, std::function<void()> opened)
    : path_(path),
      cacheBytes_(cacheBytes),
      opened_(std::move(opened)),
      chunkBuffer_(DecodeCache::kChunkFrames * 2) {
  KORVEL_ASSERT_NOT_REALTIME();
  thread_ = std::thread([this] { Run(); });
}

Track::~Track() {
  KORVEL_ASSERT_NOT_REALTIME();
  abort_.store(true);
  {
    std::lock_guard<std::mutex> lock(wakeMutex_);
  }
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

void Track::Run() {
  const bool opened = Open();
  state_.store(opened ? OpenState::Open : OpenState::Failed, std::memory_order_release);
  opened_();
  if (opened) {
    FillLoop();
  }
}

bool Track::Open() {
  decoder_ = OpenMedia(path_, &abort_, error_);
  if (!decoder_) {
    return false;
  }
  info_ = decoder_->Info();
  if (info_.frameCount <= 0) {
    CountFramesOfUnknownLength();
  }
  cache_ = std::make_unique<DecodeCache>(info_.frameCount, cacheBytes_);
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
  for (int read; (read = decoder_->Read(chunkBuffer_.data(), DecodeCache::kChunkFrames)) > 0;) {
    frames += read;
    if (abort_.load()) {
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
    if (const std::optional<std::int64_t> next = NextChunkToDecode(focusChunk)) {
      DecodeChunk(*next, focusChunk, playChunk);
      continue;
    }
    std::unique_lock<std::mutex> lock(wakeMutex_);
    wake_.wait_for(lock, IdleWait(focusChunk),
                   [this] { return abort_.load() || seekRequests_ != seekRequestsSeen_; });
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

std::optional<std::int64_t> Track::NextChunkToDecode(std::int64_t focusChunk) const {
  // Decode ahead into at most three quarters of the cache; the rest keeps what was played.
  const std::int64_t ahead = std::max(1, cache_->SlotCount() * 3 / 4);
  const std::int64_t endFrame = cache_->EndFrame();
  for (std::int64_t chunk = std::max<std::int64_t>(0, focusChunk); chunk < focusChunk + ahead;
       ++chunk) {
    if (chunk >= cache_->ChunkCapacity() || chunk * DecodeCache::kChunkFrames >= endFrame) {
      return std::nullopt;
    }
    if (!cache_->HasChunk(chunk)) {
      return chunk;
    }
  }
  return std::nullopt;
}

void Track::DecodeChunk(std::int64_t chunk, std::int64_t focusChunk, std::int64_t playChunk) {
  const std::int64_t firstFrame = chunk * DecodeCache::kChunkFrames;
  if (decoderFrame_ != firstFrame && !decoder_->Seek(firstFrame)) {
    cache_->MarkEnd(firstFrame);  // nothing can be decoded from here on
    return;
  }
  decoderFrame_ = firstFrame;
  const int frames = decoder_->Read(chunkBuffer_.data(), DecodeCache::kChunkFrames);
  decoderFrame_ += frames;
  if (frames < DecodeCache::kChunkFrames) {
    cache_->MarkEnd(firstFrame + frames);
  }
  const std::int64_t ahead = std::max(1, cache_->SlotCount() * 3 / 4);
  if (frames > 0 &&
      !cache_->Store(chunk, chunkBuffer_.data(), frames, focusChunk,
                     focusChunk - kKeepBehindChunks, focusChunk + ahead, playChunk)) {
    // Every slot holds sound about to be played: wait for playback to move on.
    std::unique_lock<std::mutex> lock(wakeMutex_);
    wake_.wait_for(lock, kIdleWait);
  }
}
