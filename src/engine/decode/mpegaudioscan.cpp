#include "engine/decode/mpegaudioscan.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

struct FrameHeader {
  int bytes = 0;
  int samples = 0;
  int sampleRate = 0;
  bool mono = false;
  bool mpeg1 = false;
};

// kbit/s by [MPEG-1?][layer 1..3][index]; MPEG-2 and 2.5 share their tables.
constexpr int kBitRates[2][3][15] = {
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}}};
constexpr int kSampleRates[3] = {44100, 48000, 32000};

// The frame header at `at`, when the four bytes there are one (free-format frames, whose size
// the header does not give, are not).
bool ParseHeader(const std::uint8_t* at, FrameHeader& header) {
  if (at[0] != 0xff || (at[1] & 0xe0) != 0xe0) {
    return false;
  }
  const int version = (at[1] >> 3) & 3;    // 0: MPEG-2.5, 1: reserved, 2: MPEG-2, 3: MPEG-1
  const int layerBits = (at[1] >> 1) & 3;  // 1: layer III, 2: layer II, 3: layer I
  const int bitRateIndex = at[2] >> 4;
  const int rateIndex = (at[2] >> 2) & 3;
  if (version == 1 || layerBits == 0 || bitRateIndex == 0 || bitRateIndex == 15 || rateIndex == 3) {
    return false;
  }
  const int layer = 4 - layerBits;
  header.mpeg1 = version == 3;
  header.sampleRate = kSampleRates[rateIndex] >> (version == 3 ? 0 : (version == 2 ? 1 : 2));
  const int bitRate = kBitRates[header.mpeg1][layer - 1][bitRateIndex] * 1000;
  const int padding = (at[2] >> 1) & 1;
  header.mono = (at[3] >> 6) == 3;
  if (layer == 1) {
    header.samples = 384;
    header.bytes = (12 * bitRate / header.sampleRate + padding) * 4;
  } else {
    header.samples = (layer == 3 && !header.mpeg1) ? 576 : 1152;
    header.bytes = header.samples / 8 * bitRate / header.sampleRate + padding;
  }
  return header.bytes >= 4;
}

// Size of an ID3v2 tag starting at `at`, or 0.
std::size_t Id3v2Bytes(const std::uint8_t* at, std::size_t available) {
  if (available < 10 || std::memcmp(at, "ID3", 3) != 0) {
    return 0;
  }
  const std::size_t body = (std::size_t(at[6] & 0x7f) << 21) | (std::size_t(at[7] & 0x7f) << 14) |
                           (std::size_t(at[8] & 0x7f) << 7) | std::size_t(at[9] & 0x7f);
  return 10 + body + ((at[5] & 0x10) ? 10 : 0);
}

// True when the frame is the Xing, Info or VBRI frame that describes the file.
bool IsInfoFrame(const std::uint8_t* frame, const FrameHeader& header) {
  const int sideInfo = header.mpeg1 ? (header.mono ? 17 : 32) : (header.mono ? 9 : 17);
  const int tag = 4 + sideInfo;
  if (tag + 4 <= header.bytes &&
      (std::memcmp(frame + tag, "Xing", 4) == 0 || std::memcmp(frame + tag, "Info", 4) == 0)) {
    return true;
  }
  return 36 + 4 <= header.bytes && std::memcmp(frame + 36, "VBRI", 4) == 0;
}

}  // namespace

// A window onto the file: the bytes at a place, read in as they are asked for.
class MpegAudioScan::Window {
public:
  static constexpr std::size_t kBytes = 1 << 20;
  // Longest run of bytes asked for at once: a frame's start with its Xing or VBRI tag, or an
  // ID3v2 tag's header.
  static constexpr std::size_t kMaxRun = 64;

  Window(ReadAt read, std::uint64_t size) : read_(std::move(read)), end_(size), bytes_(kBytes) {}

  // Where the file ends: its size, or where a read found nothing more.
  std::uint64_t End() const { return end_; }

  // `count` (at most kMaxRun) bytes at `at`, padded with zeros past the end of the file.
  const std::uint8_t* At(std::uint64_t at, std::size_t count) {
    if (at < start_ || at + count > start_ + filled_) {
      start_ = at;
      filled_ = at < end_ ? read_(at, bytes_.data(), kBytes - kMaxRun) : 0;
      if (filled_ == 0) {
        end_ = std::min(end_, at);  // cut short since its size was taken
      }
      std::fill(bytes_.begin() + static_cast<std::ptrdiff_t>(filled_), bytes_.end(), 0);
      if (at + count > start_ + filled_) {
        return bytes_.data();  // past what the file gives: zeros, which match nothing
      }
    }
    return bytes_.data() + (at - start_);
  }

private:
  const ReadAt read_;
  std::uint64_t end_;
  std::vector<std::uint8_t> bytes_;
  std::uint64_t start_ = 0;
  std::size_t filled_ = 0;
};

MpegAudioScan::MpegAudioScan(ReadAt read, std::uint64_t size)
    : window_(std::make_unique<Window>(std::move(read), size)) {}

MpegAudioScan::~MpegAudioScan() = default;

bool MpegAudioScan::Step() {
  Window& window = *window_;
  const std::uint64_t stepEnd = at_ + Window::kBytes;
  while (at_ + 4 <= window.End() && at_ < stepEnd) {
    if (const std::size_t tag = Id3v2Bytes(window.At(at_, 10), window.End() - at_)) {
      at_ += tag;
      locked_ = false;
      continue;
    }
    FrameHeader header;
    if (!ParseHeader(window.At(at_, 4), header) || at_ + header.bytes > window.End()) {
      ++at_;  // not a frame, or a frame cut off at the end: look further
      locked_ = false;
      continue;
    }
    // Out of step, a frame counts only when another frame, or the end, follows it: four bytes
    // inside the sound can look like a header.
    FrameHeader next;
    const std::uint64_t following = at_ + header.bytes;
    if (!locked_ && following + 4 <= window.End()) {
      const std::uint8_t* after = window.At(following, 10);
      if (!ParseHeader(after, next) && Id3v2Bytes(after, window.End() - following) == 0 &&
          std::memcmp(after, "TAG", 3) != 0 && std::memcmp(after, "APET", 4) != 0) {
        ++at_;
        continue;
      }
    }
    if (!(first_ && IsInfoFrame(window.At(at_, Window::kMaxRun), header))) {
      seconds_ += static_cast<double>(header.samples) / header.sampleRate;
    }
    first_ = false;
    locked_ = true;
    at_ = following;
  }
  return at_ + 4 <= window.End();
}
