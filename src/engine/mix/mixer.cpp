#include "engine/mix/mixer.h"

#include "engine/realtimeguard.h"

#include <algorithm>
#include <thread>

Mixer::Mixer(int sampleRate) : sampleRate_(sampleRate), lines_(sampleRate), limiter_(sampleRate) {
  for (auto& channel : channels_) {
    channel = std::make_unique<MixerChannel>(sampleRate);
  }
}

int Mixer::AcquireChannel() {
  KORVEL_ASSERT_NOT_REALTIME();
  for (int i = 0; i < kMaxChannels; ++i) {
    if (!channelTaken_[i]) {
      channelTaken_[i] = true;
      return i;
    }
  }
  return -1;
}

void Mixer::ReleaseChannel(int channel) {
  KORVEL_ASSERT_NOT_REALTIME();
  channelTaken_[channel] = false;
}

std::uint64_t Mixer::Post(ChannelCommand command) {
  command.sequence = nextSequence_;
  if (!commands_.Push(command)) {
    return 0;
  }
  return nextSequence_++;
}

void Mixer::SetActiveOutput(int outputId) {
  KORVEL_ASSERT_NOT_REALTIME();
  activeOutput_.store(outputId, std::memory_order_seq_cst);
  while (rendering_.load(std::memory_order_seq_cst)) {
    std::this_thread::yield();  // a render takes well under a period
  }
}

void Mixer::AttachRecordRing(RecordRing* ring) {
  KORVEL_ASSERT_NOT_REALTIME();
  recordRing_.store(ring, std::memory_order_seq_cst);
  // A render that loaded the old ring set rendering_ before it did (both seq_cst), so once
  // rendering_ is seen false no render holds it.
  while (rendering_.load(std::memory_order_seq_cst)) {
    std::this_thread::yield();
  }
}

bool Mixer::BeginRender(int outputId) {
  // The previous output may still be called back while the next one takes over; only the
  // active one renders, and never two at once.
  if (activeOutput_.load(std::memory_order_seq_cst) != outputId ||
      rendering_.exchange(true, std::memory_order_seq_cst)) {
    return false;
  }
  if (activeOutput_.load(std::memory_order_seq_cst) != outputId) {
    rendering_.store(false, std::memory_order_seq_cst);
    return false;
  }
  return true;
}

void Mixer::ApplyCommands() {
  ChannelCommand command;
  std::uint64_t last = 0;
  while (commands_.Pop(command)) {
    channels_[command.channel]->Apply(command);
    last = command.sequence;
  }
  if (last) {
    applied_.store(last, std::memory_order_release);
  }
}

void Mixer::MixBlocks(float* interleavedStereo, int frames) {
  for (int done = 0; done < frames;) {
    const int block = std::min(frames - done, MixerChannel::kMaxBlockFrames);
    float* out = interleavedStereo + 2 * done;
    std::fill(out, out + 2 * block, 0.0f);
    for (int channel = 0; channel < kMaxChannels; ++channel) {
      lines_.MixChannel(channel, *channels_[channel], out, block);
    }
    lines_.ProcessMaster(out, block);
    limiter_.Process(out, block);
    done += block;
  }
  tap_.Write(interleavedStereo, frames);
  if (RecordRing* ring = recordRing_.load(std::memory_order_seq_cst)) {
    ring->Write(interleavedStereo, frames);
  }
}

void Mixer::Render(int outputId, float* interleavedStereo, int frames) {
  if (!BeginRender(outputId)) {
    std::fill(interleavedStereo, interleavedStereo + 2 * frames, 0.0f);
    return;
  }
  ApplyCommands();
  MixBlocks(interleavedStereo, frames);
  const bool quiet = std::all_of(channels_.begin(), channels_.end(),
                                 [](const auto& channel) { return channel->IsQuiet(); });
  quietThrough_.store(quiet ? applied_.load(std::memory_order_relaxed) : kNotQuiet,
                      std::memory_order_release);
  rendering_.store(false, std::memory_order_seq_cst);
}

bool Mixer::RenderWhenReady(int outputId, float* interleavedStereo, int frames) {
  if (!BeginRender(outputId)) {
    return false;
  }
  ApplyCommands();
  const bool ready = std::all_of(channels_.begin(), channels_.end(), [frames](const auto& channel) {
    return channel->IsReadyFor(frames);
  });
  if (ready) {
    MixBlocks(interleavedStereo, frames);
  }
  rendering_.store(false, std::memory_order_seq_cst);
  return ready;
}
