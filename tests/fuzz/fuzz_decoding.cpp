// Feeds arbitrary bytes to the decoder every song in a user's collection passes through, as the
// background analysis does at every start: whatever FFmpeg makes of them (any container and
// codec Korvel plays, recognised from the content), opening, reading, measuring and seeking must
// neither crash nor hang, and what the decoder says must hold: a sample rate, a length that is no
// negative number, never more frames than asked for, and samples that CleanSamples makes safe.
#include "engine/decode/ffmpegdecoder.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Enough sound to reach past every header and the first packets; a short input may still
// claim hours, which the fuzzer need not sit through.
constexpr int kBlockFrames = 4096;
constexpr int kMostBlocks = 64;

void Require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

// Reads up to kMostBlocks blocks, or to the end of the sound, checking every block.
void ReadSome(AudioDecoder& decoder, std::vector<float>& block) {
  for (int i = 0; i < kMostBlocks; ++i) {
    const int frames = decoder.Read(block.data(), kBlockFrames);
    Require(frames >= 0 && frames <= kBlockFrames);
    CleanSamples(block.data(), 2 * frames);
    for (int s = 0; s < 2 * frames; ++s) {
      Require(std::isfinite(block[s]) && std::fabs(block[s]) <= 1.0f);
    }
    if (frames < kBlockFrames) {
      return;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The decoder reads a descriptor of a regular file: a file in memory is one.
  const int fd = ::memfd_create("fuzz_decoding", MFD_CLOEXEC);
  Require(fd >= 0);
  Require(::write(fd, data, size) == static_cast<ssize_t>(size));
  Require(::lseek(fd, 0, SEEK_SET) == 0);
  OpenError error{};
  std::unique_ptr<FfmpegDecoder> decoder =
      FfmpegDecoder::Open(fd, QStringLiteral("/fuzz/song"), nullptr, error);
  if (!decoder) {
    return 0;  // the decoder closed the descriptor it owned
  }
  const StreamInfo& info = decoder->Info();
  // Rates and lengths beyond Korvel's bounds are for the decoder's users to refuse (a track, the
  // analysis); a rate of none is the decoder's own to refuse.
  Require(info.sampleRate > 0 && info.frameCount >= 0);
  std::vector<float> block(2 * kBlockFrames);
  ReadSome(*decoder, block);
  int measured = 0;
  while (measured < kMostBlocks && !decoder->MeasureLength()) {
    ++measured;
  }
  if (decoder->Seek(info.frameCount / 2)) {
    ReadSome(*decoder, block);
  }
  return 0;
}
