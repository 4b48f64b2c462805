#pragma once

#include "engine/decode/mpegaudioscan.h"
#include "engine/decode/openerror.h"
#include "platform/audiodecoder.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVIOContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;
struct SwrContext;

// Decodes the sound track of a local media file with FFmpeg. FFmpeg reads only the descriptor it
// is given, through an I/O context of Korvel's own, with the protocol whitelist "file", a
// whitelist of the container formats and one of the audio decoders Korvel plays, and a bounded
// probe, so no file name or container can make FFmpeg read another file, a device or the
// network, or reach a decoder the played formats do not need.
class FfmpegDecoder : public AudioDecoder {
public:
  // Pre: `fd` is open on a regular file, whose name is `absolutePath`; the decoder owns it from
  // here on. `abort` (may be null), when it becomes true, cuts a slow open or read short from
  // another thread.
  static std::unique_ptr<FfmpegDecoder> Open(int fd, const QString& absolutePath,
                                             const std::atomic<bool>* abort, OpenError& error);
  ~FfmpegDecoder() override;

  const StreamInfo& Info() const override { return info_; }
  int Read(float* interleavedStereo, int frames) override;
  bool Seek(std::int64_t frame) override;
  std::optional<DecodeFailure> Failure() const override { return failure_; }
  std::optional<std::int64_t> MeasureLength() override;

  // The container formats FFmpeg may open, by demuxer name.
  static const char* FormatWhitelist();
  // The audio decoders FFmpeg may use, by decoder name: those the played formats need.
  static const char* CodecWhitelist();

private:
  FfmpegDecoder() = default;
  std::optional<OpenError> OpenFile(const QString& absolutePath, const std::atomic<bool>* abort);
  static int ReadPacket(void* decoder, std::uint8_t* buffer, int size);
  static std::int64_t SeekFile(void* decoder, std::int64_t offset, int whence);
  std::optional<OpenError> OpenCodec();
  void BoundLengthByFile();
  bool LengthHeaderFitsFile(std::int64_t fileBytes) const;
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
  int fd_ = -1;
  AVIOContext* io_ = nullptr;  // reads fd_; freed after format_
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
  std::int64_t nextFrame_ = 0;    // file frame index of the next converted frame
  std::int64_t seekTarget_ = -1;  // after a seek: frames before it are dropped
  bool flushing_ = false;
  bool ended_ = false;
  int consecutiveErrors_ = 0;
  std::optional<DecodeFailure> failure_;
  std::unique_ptr<MpegAudioScan> lengthScan_;  // while an MPEG audio file's length is measured
};
