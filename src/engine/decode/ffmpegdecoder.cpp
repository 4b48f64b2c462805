#include "engine/decode/ffmpegdecoder.h"

#include "engine/decode/averror.h"
#include "engine/decode/mpegaudioscan.h"
#include "engine/realtimeguard.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>

namespace {

// Bounded probing: enough for every format on the whitelist, and a file cannot make the open
// read for long before OpenComplete.
constexpr const char* kProbeSizeBytes = "1048576";
constexpr const char* kAnalyzeDurationMicroseconds = "1000000";
// Lossy codecs need a little sound before a seek target to decode it correctly.
constexpr std::int64_t kSeekPrerollFrames = 4096;
// A run of undecodable packets this long ends the sound instead of spinning through garbage.
constexpr int kMaxConsecutiveErrors = 500;

int InterruptRequested(void* abortFlag) {
  return abortFlag && static_cast<const std::atomic<bool>*>(abortFlag)->load() ? 1 : 0;
}

void QuietFfmpegOnce() {
  static std::once_flag once;
  // FFmpeg's own complaints about damaged files would only fill the terminal; errors reach
  // the user through the player's Error event.
  std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

OpenError ErrorForOpen(int averror) {
  if (averror == AVERROR(ENOENT)) {
    return MakeOpenError(OpenErrorCode::FileNotFound, {});
  }
  if (averror == AVERROR(EACCES) || averror == AVERROR(EPERM) || averror == AVERROR(EIO)) {
    return MakeOpenError(OpenErrorCode::UnreadableFile, AvErrorText(averror));
  }
  if (averror == AVERROR_EOF) {
    return MakeOpenError(OpenErrorCode::DamagedFile, "it ends too early");
  }
  if (averror == AVERROR_INVALIDDATA || averror == AVERROR(EINVAL)) {
    return MakeOpenError(OpenErrorCode::UnsupportedFormat);  // not one of the formats played
  }
  return MakeOpenError(OpenErrorCode::UnsupportedFormat, AvErrorText(averror));
}

bool IsPcm(AVCodecID id) { return id >= AV_CODEC_ID_FIRST_AUDIO && id < AV_CODEC_ID_ADPCM_IMA_QT; }

// The sound codecs the played formats hold: PCM and the ADPCM and GSM of old wave, AIFF-C and
// QuickTime files, MPEG audio, AC-3 and the RealAudio codecs, the Windows Media codecs, and
// today's FLAC, Vorbis, Opus, AAC, ALAC and WavPack. No other decoder is ever opened, not even
// for a stream Korvel does not play.
bool IsPlayedCodec(AVCodecID id) {
  static constexpr AVCodecID kPlayed[] = {
      AV_CODEC_ID_ADPCM_IMA_QT, AV_CODEC_ID_ADPCM_IMA_WAV, AV_CODEC_ID_ADPCM_MS,
      AV_CODEC_ID_GSM_MS,       AV_CODEC_ID_MACE3,         AV_CODEC_ID_MACE6,
      AV_CODEC_ID_QDM2,         AV_CODEC_ID_MP1,           AV_CODEC_ID_MP2,
      AV_CODEC_ID_MP3,          AV_CODEC_ID_AC3,           AV_CODEC_ID_RA_144,
      AV_CODEC_ID_RA_288,       AV_CODEC_ID_COOK,          AV_CODEC_ID_SIPR,
      AV_CODEC_ID_ATRAC3,       AV_CODEC_ID_WMAV1,         AV_CODEC_ID_WMAV2,
      AV_CODEC_ID_WMAPRO,       AV_CODEC_ID_WMALOSSLESS,   AV_CODEC_ID_WMAVOICE,
      AV_CODEC_ID_FLAC,         AV_CODEC_ID_VORBIS,        AV_CODEC_ID_OPUS,
      AV_CODEC_ID_AAC,          AV_CODEC_ID_ALAC,          AV_CODEC_ID_WAVPACK,
  };
  return IsPcm(id) || std::find(std::begin(kPlayed), std::end(kPlayed), id) != std::end(kPlayed);
}

}  // namespace

void FfmpegDecoder::Deleters::operator()(AVFormatContext* p) const { avformat_close_input(&p); }
void FfmpegDecoder::Deleters::operator()(AVCodecContext* p) const { avcodec_free_context(&p); }
void FfmpegDecoder::Deleters::operator()(AVPacket* p) const { av_packet_free(&p); }
void FfmpegDecoder::Deleters::operator()(AVFrame* p) const { av_frame_free(&p); }
void FfmpegDecoder::Deleters::operator()(SwrContext* p) const { swr_free(&p); }

const char* FfmpegDecoder::FormatWhitelist() {
  // wav; snd/au; aif/aifc/aiff; mp3/mp2/mpa; mpe/mpeg (program and transport streams, and
  // bare video such as m1v, which is then found to hold no sound); mov/qt and m4a/mp4; ra/rm;
  // avi; asf and wma; flac; ogg/oga/opus; aac (ADTS); wv; mka/webm.
  return "wav,au,aiff,mp3,mpeg,mpegts,mpegvideo,mov,rm,avi,asf,flac,ogg,aac,wv,matroska";
}

const char* FfmpegDecoder::CodecWhitelist() {
  static const std::string names = [] {
    std::string list;
    void* at = nullptr;
    while (const AVCodec* codec = av_codec_iterate(&at)) {
      if (av_codec_is_decoder(codec) && IsPlayedCodec(codec->id)) {
        list += (list.empty() ? "" : ",") + std::string(codec->name);
      }
    }
    return list;
  }();
  return names.c_str();
}

FfmpegDecoder::~FfmpegDecoder() {
  converter_.reset();
  codec_.reset();
  format_.reset();
  if (io_) {
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

int FfmpegDecoder::ReadPacket(void* decoder, std::uint8_t* buffer, int size) {
  const int fd = static_cast<FfmpegDecoder*>(decoder)->fd_;
  for (;;) {
    const ssize_t got = ::read(fd, buffer, static_cast<std::size_t>(size));
    if (got > 0) {
      return static_cast<int>(got);
    }
    if (got == 0) {
      return AVERROR_EOF;
    }
    if (errno != EINTR) {
      return AVERROR(errno);
    }
  }
}

std::int64_t FfmpegDecoder::SeekFile(void* decoder, std::int64_t offset, int whence) {
  const int fd = static_cast<FfmpegDecoder*>(decoder)->fd_;
  if (whence & AVSEEK_SIZE) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 ? static_cast<std::int64_t>(status.st_size) : AVERROR(errno);
  }
  const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : static_cast<std::int64_t>(at);
}

std::unique_ptr<FfmpegDecoder> FfmpegDecoder::Open(int fd, const QString& absolutePath,
                                                   const std::atomic<bool>* abort,
                                                   OpenError& error) {
  KORVEL_ASSERT_NOT_REALTIME();
  QuietFfmpegOnce();
  std::unique_ptr<FfmpegDecoder> decoder(new FfmpegDecoder);
  decoder->fd_ = fd;
  if (auto failure = decoder->OpenFile(absolutePath, abort)) {
    error = *failure;
    return nullptr;
  }
  if (auto failure = decoder->OpenCodec()) {
    error = *failure;
    return nullptr;
  }
  decoder->BoundLengthByFile();
  return decoder;
}

std::optional<OpenError> FfmpegDecoder::OpenFile(const QString& absolutePath,
                                                 const std::atomic<bool>* abort) {
  constexpr int kIoBufferBytes = 64 * 1024;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
  io_ = buffer ? avio_alloc_context(buffer, kIoBufferBytes, 0, this, ReadPacket, nullptr, SeekFile)
               : nullptr;
  if (!io_) {
    av_free(buffer);
    return MakeOpenError(OpenErrorCode::UnreadableFile, "out of memory");
  }
  AVFormatContext* context = avformat_alloc_context();
  if (!context) {
    return MakeOpenError(OpenErrorCode::UnreadableFile, "out of memory");
  }
  context->pb = io_;
  context->interrupt_callback.callback = InterruptRequested;
  context->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(abort);
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  av_dict_set(&options, "format_whitelist", FormatWhitelist(), 0);
  av_dict_set(&options, "codec_whitelist", CodecWhitelist(), 0);
  av_dict_set(&options, "probesize", kProbeSizeBytes, 0);
  av_dict_set(&options, "analyzeduration", kAnalyzeDurationMicroseconds, 0);
  // The name only lets a probe weigh the extension: the sound comes from the descriptor.
  const QByteArray url = "file:" + absolutePath.toUtf8();
  int result = avformat_open_input(&context, url.constData(), nullptr, &options);
  av_dict_free(&options);
  if (result < 0) {
    return ErrorForOpen(result);  // avformat_open_input freed the context
  }
  format_.reset(context);
  result = avformat_find_stream_info(context, nullptr);
  if (result < 0) {
    return MakeOpenError(OpenErrorCode::DamagedFile, AvErrorText(result));
  }
  return std::nullopt;
}

std::optional<OpenError> FfmpegDecoder::OpenCodec() {
  const AVCodec* codec = nullptr;
  streamIndex_ = av_find_best_stream(format_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (streamIndex_ == AVERROR_STREAM_NOT_FOUND) {
    return MakeOpenError(OpenErrorCode::NoAudioTrack);
  }
  if (streamIndex_ < 0 || !codec) {
    return MakeOpenError(OpenErrorCode::UnsupportedFormat, "no decoder for its sound");
  }
  if (!IsPlayedCodec(codec->id)) {
    return MakeOpenError(
        OpenErrorCode::UnsupportedFormat,
        QString("its sound is %1, which Korvel does not play").arg(QString::fromUtf8(codec->name)));
  }
  for (unsigned i = 0; i < format_->nb_streams; ++i) {
    format_->streams[i]->discard =
        static_cast<int>(i) == streamIndex_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  }
  AVStream* stream = format_->streams[streamIndex_];
  codec_.reset(avcodec_alloc_context3(codec));
  packet_.reset(av_packet_alloc());
  frame_.reset(av_frame_alloc());
  if (!codec_ || !packet_ || !frame_) {
    return MakeOpenError(OpenErrorCode::UnreadableFile, "out of memory");
  }
  int result = avcodec_parameters_to_context(codec_.get(), stream->codecpar);
  codec_->pkt_timebase = stream->time_base;
  if (result >= 0) {
    AVDictionary* codecOptions = nullptr;
    av_dict_set(&codecOptions, "codec_whitelist", CodecWhitelist(), 0);
    result = avcodec_open2(codec_.get(), codec, &codecOptions);
    av_dict_free(&codecOptions);
  }
  if (result < 0 || codec_->sample_rate <= 0) {
    return MakeOpenError(OpenErrorCode::DamagedFile,
                         result < 0 ? AvErrorText(result) : QString("no sample rate"));
  }
  info_.sampleRate = codec_->sample_rate;
  startPts_ = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
    info_.frameCount = av_rescale_q(stream->duration, stream->time_base, {1, info_.sampleRate});
  } else if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0) {
    info_.frameCount = av_rescale(format_->duration, info_.sampleRate, AV_TIME_BASE);
  }
  info_.formatDescription =
      QString("%1, %2, %3 Hz")
          .arg(QString::fromUtf8(format_->iformat->long_name ? format_->iformat->long_name
                                                             : format_->iformat->name),
               QString::fromUtf8(codec->long_name ? codec->long_name : codec->name))
          .arg(info_.sampleRate);
  return std::nullopt;
}

// What a header states is checked against what the file holds: uncompressed sound cannot be
// longer than its bytes allow, and an MPEG audio file's frame headers tell its length where a
// length header is missing (then FFmpeg estimates from the first frame's bit rate) or wrong.
// Counting them means reading the whole file, which the open cannot afford for a long one: the
// estimate stands until MeasureLength has counted them.
void FfmpegDecoder::BoundLengthByFile() {
  const AVCodecParameters* parameters = format_->streams[streamIndex_]->codecpar;
  const std::int64_t fileBytes = avio_size(format_->pb);
  if (IsPcm(parameters->codec_id) && parameters->block_align > 0 && fileBytes > 0) {
    info_.frameCount = std::min(info_.frameCount, fileBytes / parameters->block_align);
  }
  if (std::strcmp(format_->iformat->name, "mp3") != 0) {
    return;
  }
  if (fileBytes <= 0 || LengthHeaderFitsFile(fileBytes)) {
    return;
  }
  // pread leaves the decoder's place in the file alone.
  lengthScan_ = std::make_unique<MpegAudioScan>(
      [fd = fd_](std::uint64_t offset, std::uint8_t* buffer, std::size_t bytes) -> std::size_t {
        std::size_t filled = 0;
        while (filled < bytes) {
          const ssize_t got =
              ::pread(fd, buffer + filled, bytes - filled, static_cast<off_t>(offset + filled));
          if (got < 0 && errno == EINTR) {
            continue;
          }
          if (got <= 0) {
            break;
          }
          filled += static_cast<std::size_t>(got);
        }
        return filled;
      },
      static_cast<std::uint64_t>(fileBytes));
  info_.lengthEstimated = true;
}

std::optional<std::int64_t> FfmpegDecoder::MeasureLength() {
  KORVEL_ASSERT_NOT_REALTIME();
  if (!lengthScan_) {
    return info_.frameCount;
  }
  if (lengthScan_->Step()) {
    return std::nullopt;
  }
  const auto frames =
      static_cast<std::int64_t>(std::llround(lengthScan_->Seconds() * info_.sampleRate));
  lengthScan_.reset();
  // Encoder delay and padding make a true estimate differ from the count by a few frames only.
  if (frames > 0 && std::llabs(frames - info_.frameCount) > info_.sampleRate / 4) {
    info_.frameCount = frames;
  }
  info_.lengthEstimated = false;
  return info_.frameCount;
}

// A length header (Xing, Info or VBRI) is taken as it stands when it fits the file's size: the
// average bit rate it implies is one MPEG audio frames can have. Without one FFmpeg estimates the
// length from the first frame's bit rate, which a scan must check; a header that claims far more
// or far less than the bytes can hold is checked the same way. Scanning every file would cost a
// read of the whole file at each open.
bool FfmpegDecoder::LengthHeaderFitsFile(std::int64_t fileBytes) const {
  constexpr double kLowestKbps = 8;
  constexpr double kHighestKbps = 448;
  if (format_->duration_estimation_method != AVFMT_DURATION_FROM_STREAM || info_.frameCount <= 0) {
    return false;
  }
  const double seconds = static_cast<double>(info_.frameCount) / info_.sampleRate;
  const double kbps = static_cast<double>(fileBytes) * 8 / seconds / 1000;
  return kbps >= kLowestKbps && kbps <= kHighestKbps;
}

int FfmpegDecoder::Read(float* interleavedStereo, int frames) {
  KORVEL_ASSERT_NOT_REALTIME();
  int written = 0;
  while (written < frames) {
    const std::size_t available = pending_.size() / 2 - pendingFrame_;
    if (available == 0) {
      if (!DecodeMore()) {
        break;
      }
      continue;
    }
    const std::size_t take = std::min<std::size_t>(available, frames - written);
    std::memcpy(interleavedStereo + 2 * written, pending_.data() + 2 * pendingFrame_,
                take * 2 * sizeof(float));
    pendingFrame_ += take;
    written += static_cast<int>(take);
  }
  return written;
}

bool FfmpegDecoder::Seek(std::int64_t frame) {
  KORVEL_ASSERT_NOT_REALTIME();
  AVStream* stream = format_->streams[streamIndex_];
  const std::int64_t preroll = IsPcm(codec_->codec_id) ? 0 : kSeekPrerollFrames;
  const std::int64_t seekFrame = std::max<std::int64_t>(0, frame - preroll);
  const std::int64_t timestamp =
      startPts_ + av_rescale_q(seekFrame, {1, info_.sampleRate}, stream->time_base);
  if (av_seek_frame(format_.get(), streamIndex_, timestamp, AVSEEK_FLAG_BACKWARD) < 0 &&
      avformat_seek_file(format_.get(), streamIndex_, INT64_MIN, timestamp, timestamp, 0) < 0) {
    return false;
  }
  avcodec_flush_buffers(codec_.get());
  pending_.clear();
  pendingFrame_ = 0;
  seekTarget_ = frame;
  nextFrame_ = frame;
  flushing_ = false;
  ended_ = false;
  consecutiveErrors_ = 0;
  failure_.reset();
  converter_.reset();  // it may hold sound from before the jump
  return true;
}

bool FfmpegDecoder::DecodeMore() {
  while (!ended_) {
    if (ReceiveFrames()) {
      return true;
    }
    if (ended_) {
      break;
    }
    if (flushing_) {
      ended_ = true;
      break;
    }
    const int result = av_read_frame(format_.get(), packet_.get());
    if (result < 0) {
      // End of file or a read error: drain what the decoder still holds.
      if (result != AVERROR_EOF && !InterruptRequested(format_->interrupt_callback.opaque)) {
        failure_ = DecodeFailure{AvErrorText(result)};
      }
      flushing_ = true;
      avcodec_send_packet(codec_.get(), nullptr);
      continue;
    }
    if (packet_->stream_index == streamIndex_ &&
        avcodec_send_packet(codec_.get(), packet_.get()) < 0 &&
        ++consecutiveErrors_ > kMaxConsecutiveErrors) {
      FailWith("too much of it in a row cannot be decoded");
    }
    av_packet_unref(packet_.get());
  }
  return false;
}

// Takes frames from the decoder until one yields sound; true when pending_ holds new frames.
bool FfmpegDecoder::ReceiveFrames() {
  for (;;) {
    const int result = avcodec_receive_frame(codec_.get(), frame_.get());
    if (result == AVERROR(EAGAIN)) {
      return false;
    }
    if (result == AVERROR_EOF) {
      ended_ = true;
      return false;
    }
    if (result < 0) {
      if (++consecutiveErrors_ > kMaxConsecutiveErrors) {
        FailWith("too much of it in a row cannot be decoded");
        return false;
      }
      continue;
    }
    consecutiveErrors_ = 0;
    const bool converted = ConvertFrame();
    av_frame_unref(frame_.get());
    if (converted) {
      return true;
    }
  }
}

std::int64_t FfmpegDecoder::FrameIndexOf(std::int64_t pts) const {
  return av_rescale_q(pts - startPts_, format_->streams[streamIndex_]->time_base,
                      {1, info_.sampleRate});
}

void FfmpegDecoder::FailWith(const QString& reason) {
  if (!failure_) {
    failure_ = DecodeFailure{reason};
  }
  ended_ = true;
}

namespace {

// The channel layout of a frame, in words, told apart from every other layout.
std::string LayoutKey(const AVChannelLayout& layout) {
  char text[128] = {};
  av_channel_layout_describe(&layout, text, sizeof text);
  return std::to_string(layout.nb_channels) + ' ' + text;
}

}  // namespace

// A stream may change its sample format, rate or channel layout at any frame (two files joined
// into one): the converter is made again for each new shape, and always gives stereo at the rate
// the song opened with.
bool FfmpegDecoder::PrepareConverter() {
  const AVFrame* frame = frame_.get();
  const int rate = frame->sample_rate > 0 ? frame->sample_rate : info_.sampleRate;
  const std::string layout = LayoutKey(frame->ch_layout);
  if (converter_ && converterFormat_ == frame->format && converterRate_ == rate &&
      converterLayout_ == layout) {
    return true;
  }
  if (frame->ch_layout.nb_channels <= 0 || rate > kMaxSampleRate) {
    FailWith("a part of it has no channels or an impossible sample rate");
    return false;
  }
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  AVChannelLayout input;
  if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
    av_channel_layout_default(&input, frame->ch_layout.nb_channels);
  } else {
    av_channel_layout_copy(&input, &frame->ch_layout);
  }
  SwrContext* converter = nullptr;
  const int result =
      swr_alloc_set_opts2(&converter, &stereo, AV_SAMPLE_FMT_FLT, info_.sampleRate, &input,
                          static_cast<AVSampleFormat>(frame->format), rate, 0, nullptr);
  av_channel_layout_uninit(&input);
  converter_.reset(converter);
  if (result < 0 || swr_init(converter) < 0) {
    converter_.reset();
    FailWith("its sound changes to a form that cannot be converted");
    return false;
  }
  converterFormat_ = frame->format;
  converterRate_ = rate;
  converterLayout_ = layout;
  return true;
}

bool FfmpegDecoder::ConvertFrame() {
  AVFrame* frame = frame_.get();
  if (frame->nb_samples <= 0) {
    return false;
  }
  if (!PrepareConverter()) {
    return false;
  }
  if (seekTarget_ >= 0) {
    const std::int64_t pts = frame->best_effort_timestamp;
    nextFrame_ = pts != AV_NOPTS_VALUE ? FrameIndexOf(pts) : seekTarget_;
  }
  const int frames = frame->nb_samples;
  const int room = swr_get_out_samples(converter_.get(), frames);
  if (room < 0) {
    FailWith(AvErrorText(room));
    return false;
  }
  pending_.resize(static_cast<std::size_t>(room) * 2);
  auto* output = reinterpret_cast<std::uint8_t*>(pending_.data());
  const int converted = swr_convert(converter_.get(), &output, room,
                                    const_cast<const std::uint8_t**>(frame->extended_data), frames);
  if (converted <= 0) {
    pending_.clear();
    if (converted < 0) {
      FailWith(AvErrorText(converted));
    }
    return false;
  }
  pending_.resize(static_cast<std::size_t>(converted) * 2);
  pendingFrame_ = 0;
  // After a seek, drop what lies before the target.
  if (seekTarget_ >= 0) {
    const std::int64_t skip = seekTarget_ - nextFrame_;
    if (skip >= converted) {
      nextFrame_ += converted;
      pending_.clear();
      return false;
    }
    pendingFrame_ = static_cast<std::size_t>(std::max<std::int64_t>(0, skip));
    seekTarget_ = -1;
  }
  nextFrame_ += converted;
  return true;
}
