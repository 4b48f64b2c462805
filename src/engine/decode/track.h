#pragma once

#include "engine/decode/decodecache.h"
#include "engine/decode/openerror.h"
#include "platform/audiodecoder.h"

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
  using MediaOpener = std::function<std::unique_ptr<AudioDecoder>(
      const QString& path, const std::atomic<bool>* abort, OpenError& error)>;

  // `openMedia` opens the file on the loader thread; `opened` is called once, there, after the
  // open has succeeded or failed.
  Track(const QString& path, std::size_t cacheBytes, MediaOpener openMedia,
        std::function<void()> opened);
  ~Track();
  Track(const Track&) = delete;
  Track& operator=(const Track&) = delete;

  // Any thread. The outcome is published with release ordering after what the open found, so
  // a reader that sees Open may read Info() and one that sees Failed may read Error().
  OpenState State() const { return state_.load(std::memory_order_acquire); }
  const StreamInfo& Info() const { return info_; }   // when Open
  const OpenError& Error() const { return error_; }  // when Failed

  // Any thread, when Open: the length as best known now. It starts as the file states it (or
  // as the open estimated it, until the loader has measured it) and becomes the real length once
  // decoding finds the end; until then it grows with what has been decoded of a file that holds
  // more than it states.
  std::int64_t LengthFrames() const { return lengthFrames_.load(std::memory_order_acquire); }
  // Any thread, when Open: true while the loader measures a length the open could only
  // estimate. LengthFrames() holds the measured length before this turns false.
  bool MeasuringLength() const { return measuringLength_.load(std::memory_order_acquire); }
  // Any thread: why the sound ends early (its end is where decoding failed), once the loader
  // has found it. Null while decoding goes well.
  const OpenError* DecodeError() const {
    return decodeFailed_.load(std::memory_order_acquire) ? &decodeError_ : nullptr;
  }

  // User-interface thread: playback is about to jump to `frame`; decode there first.
  void PrefetchAt(std::int64_t frame);
  // User-interface thread: places playback may jump to at any moment (hot cues, a loop). The
  // sound from each of them and from the song's start is decoded once the play position has a
  // lead, and kept in the cache however far playback moves away, so a jump there plays at once.
  static constexpr std::int64_t kKeptChunksPerPlace = 3;
  void KeepDecoded(std::vector<std::int64_t> frames);

  // Audio thread.
  const DecodeCache& Cache() const { return *cache_; }
  void SetPlayFocus(std::int64_t frame) { playFocus_.store(frame, std::memory_order_relaxed); }

private:
  void Run();
  bool Open();
  void FillLoop();
  std::chrono::milliseconds IdleWait(std::int64_t focusChunk) const;
  std::optional<std::int64_t> NextChunkToDecode(std::int64_t focusChunk) const;
  void TakeKeptPlaces();
  std::optional<std::int64_t> NextKeptChunk() const;
  void DecodeChunk(std::int64_t chunk, std::int64_t focusChunk, std::int64_t playChunk);
  void CountFramesOfUnknownLength();
  bool LeadAllowsMeasuring(std::optional<std::int64_t> nextChunk, std::int64_t focusChunk) const;
  void MeasureLength();
  void MarkEnd(std::int64_t endFrame);
  void Fail(const QString& reason, std::int64_t atFrame);

  // A copy of the path's text that no other thread shares: the track is ended on the reaper's
  // thread, and Qt counts the references of shared text in code ThreadSanitizer does not see.
  const QString path_;
  const std::size_t cacheBytes_;
  MediaOpener openMedia_;
  std::function<void()> opened_;
  std::unique_ptr<AudioDecoder> decoder_;
  std::unique_ptr<DecodeCache> cache_;
  StreamInfo info_;
  OpenError error_{OpenErrorCode::DamagedFile, {}};
  std::atomic<OpenState> state_{OpenState::Opening};
  std::atomic<bool> abort_{false};
  std::atomic<std::int64_t> lengthFrames_{0};
  std::atomic<bool> measuringLength_{false};
  OpenError decodeError_{OpenErrorCode::DamagedFile, {}};  // written once, before decodeFailed_
  std::atomic<bool> decodeFailed_{false};

  std::atomic<std::int64_t> playFocus_{0};
  std::mutex wakeMutex_;
  std::condition_variable wake_;
  std::int64_t seekFocus_ = 0;               // guarded by wakeMutex_
  std::uint64_t seekRequests_ = 0;           // guarded by wakeMutex_
  std::uint64_t seekRequestsSeen_ = 0;       // loader only
  std::vector<std::int64_t> keptFrames_{0};  // guarded by wakeMutex_
  bool keptChanged_ = true;                  // guarded by wakeMutex_
  std::vector<std::int64_t> keptChunks_;     // loader only
  std::int64_t lastSeekChunk_ = -1;          // loader only: where a jump sends playback
  std::int64_t decoderFrame_ = 0;            // loader only: where the decoder reads next
  std::vector<float> chunkBuffer_;
  std::thread thread_;
};
