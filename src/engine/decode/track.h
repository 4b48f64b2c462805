#pragma once

#include "engine/decode/audiodecoder.h"
#include "engine/decode/decodecache.h"
#include "engine/decode/openerror.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// One media file being played: its own loader thread opens it, decodes the first chunk, reports
// the outcome, then keeps decoding ahead of the play position into a bounded cache.
//
// Ownership: the user-interface side owns the Track; the audio thread borrows a pointer between
// attach and detach, and the Track is released only after the audio thread has let go.
class Track {
public:
  // Default memory for decoded sound: about 70 s of 44.1 kHz stereo around the play position.
  static constexpr std::size_t kDefaultCacheBytes = 24u << 20;

  enum class OpenState { Opening, Open, Failed };

  // `opened` is called once, on the loader thread, after the open has succeeded or failed.
  Track(const QString& path, std::size_t cacheBytes, std::function<void()> opened);
  ~Track();
  Track(const Track&) = delete;
  Track& operator=(const Track&) = delete;

  // Any thread. The outcome is published with release ordering after what the open found, so
  // a reader that sees Open may read Info() and one that sees Failed may read Error().
  OpenState State() const { return state_.load(std::memory_order_acquire); }
  const StreamInfo& Info() const { return info_; }  // when Open
  const OpenError& Error() const { return error_; }  // when Failed

  // User-interface thread: playback is about to jump to `frame`; decode there first.
  void PrefetchAt(std::int64_t frame);

  // Audio thread.
  const DecodeCache& Cache() const { return *cache_; }
  void SetPlayFocus(std::int64_t frame) { playFocus_.store(frame, std::memory_order_relaxed); }

private:
  void Run();
  bool Open();
  void FillLoop();
  std::chrono::milliseconds IdleWait(std::int64_t focusChunk) const;
  std::optional<std::int64_t> NextChunkToDecode(std::int64_t focusChunk) const;
  void DecodeChunk(std::int64_t chunk, std::int64_t focusChunk, std::int64_t playChunk);
  void CountFramesOfUnknownLength();

  // The loader reads the path from here rather than from a copy of its own, so the text is only
  // ever released on the user-interface thread, after the loader has ended: Qt counts its
  // references in code ThreadSanitizer does not see.
  const QString path_;
  const std::size_t cacheBytes_;
  std::function<void()> opened_;
  std::unique_ptr<AudioDecoder> decoder_;
  std::unique_ptr<DecodeCache> cache_;
  StreamInfo info_;
  OpenError error_{OpenErrorCode::DamagedFile, {}};
  std::atomic<OpenState> state_{OpenState::Opening};
  std::atomic<bool> abort_{false};

  std::atomic<std::int64_t> playFocus_{0};
  std::mutex wakeMutex_;
  std::condition_variable wake_;
  std::int64_t seekFocus_ = 0;         // guarded by wakeMutex_
  std::uint64_t seekRequests_ = 0;     // guarded by wakeMutex_
  std::uint64_t seekRequestsSeen_ = 0;  // loader only
  std::int64_t lastSeekChunk_ = -1;    // loader only: where a jump sends playback
  std::int64_t decoderFrame_ = 0;      // loader only: where the decoder reads next
  std::vector<float> chunkBuffer_;
  std::thread thread_;
};
