#pragma once

#include "engine/decode/audiodecoder.h"
#include "engine/decode/decodecache.h"
#include "engine/decode/openerror.h"

#include <QString>

#include <atomic>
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

  // `opened` is called once, on the loader thread, when the open has succeeded or failed.
  Track(const QString& path, std::size_t cacheBytes, std::function<void()> opened);
  ~Track();
  Track(const Track&) = delete;
  Track& operator=(const Track&) = delete;

  // After `opened` was called.
  bool IsOpen() const { return isOpen_.load(std::memory_order_acquire); }
  const StreamInfo& Info() const { return info_; }  // when IsOpen()
  const OpenError& Error() const { return error_; }  // when not IsOpen()

  // User-interface thread: playback is about to jump to `frame`; decode there first.
  void PrefetchAt(std::int64_t frame);

  // Audio thread.
  const DecodeCache& Cache() const { return *cache_; }
  void SetPlayFocus(std::int64_t frame) { playFocus_.store(frame, std::memory_order_relaxed); }

private:
  void Run(const QString& path, std::size_t cacheBytes);
  bool OpenAndReport(const QString& path, std::size_t cacheBytes);
  void FillLoop();
  std::optional<std::int64_t> NextChunkToDecode(std::int64_t focusChunk) const;
  void DecodeChunk(std::int64_t chunk, std::int64_t focusChunk, std::int64_t playChunk);
  void CountFramesOfUnknownLength();

  std::function<void()> opened_;
  std::unique_ptr<AudioDecoder> decoder_;
  std::unique_ptr<DecodeCache> cache_;
  StreamInfo info_;
  OpenError error_{OpenErrorCode::DamagedFile, {}};
  std::atomic<bool> isOpen_{false};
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
