#pragma once

#include "engine/decode/audiodecoder.h"
#include "engine/decode/openerror.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;
struct SwrContext;

// Decodes the sound track of a local media file with FFmpeg. Only regular local files are read:
// the file is handed to FFmpeg as "file:" plus its absolute path, with the protocol whitelist
// "file", a whitelist of the container formats Korvel plays and a bounded probe, so no file
// name or container can make FFmpeg read another file, a device or the network.
class FfmpegDecoder : public AudioDecoder {
public:
  // Pre: absolutePath names an existing regular file. `abort` (may be null), when it becomes
  // true, cuts a slow open or read short from another thread.
  static std::unique_ptr<FfmpegDecoder> Open(const QString& absolutePath,
                                             const std::atomic<bool>* abort, OpenError& error);
  ~FfmpegDecoder() override;

  const StreamInfo& Info() const override { return info_; }
  int Read(float* interleavedStereo, int frames) override;
  bool Seek(std::int64_t frame) override;
  std::optional<DecodeFailure> Failure() const override { return failure_; }

  // The container formats FFmpeg may open, by demuxer name.
  static const char* FormatWhitelist();
  // The audio decoders FFmpeg may use, by decoder name: those the played formats need.
  static const char* CodecWhitelist();

private:
  FfmpegDecoder() = default;
  std::optional<OpenError> OpenFile(const QString& absolutePath, const std::atomic<bool>* abort);
  std::optional<OpenError> OpenCodec();
  void BoundLengthByFile(const QString& absolutePath);
  bool DecodeMore();
  bool ReceiveFrames();
  bool ConvertFrame();
  bool PrepareConverter();
  void FailWith(const QString& reason);
  std::int64_t FrameIndexOf(std::int64_t pts) const;

  struct Deleters {
    void operator()(AVFormatContext* p) const;
    void operator()(AVCodecContext* p) const;
    void operator()(AVPacket* p) const;
    void operator()(AVFrame* p) const;
    void operator()(SwrContext* p) const;
  };
  std::unique_ptr<AVFormatContext, Deleters> format_;
  std::unique_ptr<AVCodecContext, Deleters> codec_;
  std::unique_ptr<AVPacket, Deleters> packet_;
  std::unique_ptr<AVFrame, Deleters> frame_;
  std::unique_ptr<SwrContext, Deleters> converter_;
  // What the converter was made for: a stream may change any of these mid-file.
  int converterFormat_ = -1;
  int converterRate_ = 0;
  std::string converterLayout_;
  int streamIndex_ = -1;
  std::int64_t startPts_ = 0;
  StreamInfo info_;

  std::vector<float> pending_;  // converted frames not yet handed out
  std::size_t pendingFrame_ = 0;
  std::int64_t nextFrame_ = 0;       // file frame index of the next converted frame
  std::int64_t seekTarget_ = -1;     // after a seek: frames before it are dropped
  bool flushing_ = false;
  bool ended_ = false;
  int consecutiveErrors_ = 0;
  std::optional<DecodeFailure> failure_;
};
