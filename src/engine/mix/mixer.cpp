#include "engine/mix/mixer.h"

#include "engine/realtimeguard.h"
#include "platform/midiports.h"

#include <algorithm>
#include <thread>

Mixer::Mixer(int sampleRate)
    : sampleRate_(sampleRate),
      lines_(sampleRate),
      cue_(sampleRate),
      limiter_(sampleRate),
      phaseLock_(sampleRate) {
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

KeyLockStretcher* Mixer::StretcherFor(int channel) {
  KORVEL_ASSERT_NOT_REALTIME();
  if (!stretchers_[channel]) {
    stretchers_[channel] = std::make_unique<KeyLockStretcher>(sampleRate_);
  }
  return stretchers_[channel].get();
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

bool Mixer::PostMotion(int channel, const DeckMotionEvent& event) {
  if (channel < 0 || channel >= kMaxChannels) {
    return false;
  }
  return motions_.Push({channel, event});
}

Mixer::MotionTaken Mixer::LastMotionTaken() const {
  MotionTaken taken;
  taken.takenNs = motionTakenNs_.load(std::memory_order_acquire);
  taken.arrivedNs = motionArrivedNs_.load(std::memory_order_relaxed);
  taken.renderedNs = motionRenderedNs_.load(std::memory_order_acquire);
  return taken;
}

void Mixer::SetActiveOutput(int outputId) {
  KORVEL_ASSERT_NOT_REALTIME();
  activeOutput_.store(outputId, std::memory_order_seq_cst);
  WaitOutRender();
}

void Mixer::AttachRecordRing(RecordRing* ring) {
  KORVEL_ASSERT_NOT_REALTIME();
  recordRing_.store(ring, std::memory_order_seq_cst);
  WaitOutRender();
}

// After a seq_cst store of what renders read: a render that read the old value set rendering_
// before it did (both seq_cst), so once rendering_ is seen false no render holds the old value.
void Mixer::WaitOutRender() const {
  while (rendering_.load(std::memory_order_seq_cst)) {
    std::this_thread::yield();  // a render takes well under a period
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
    EndRender();
    return false;
  }
  return true;
}

// Release, not seq_cst: whoever next sees the render over (the next render's exchange, or a
// waiting SetActiveOutput or AttachRecordRing) sees all it did; a full fence here would make
// every render wait until its stores have left the core, the recording ring's fresh lines among
// them.
void Mixer::EndRender() { rendering_.store(false, std::memory_order_release); }

void Mixer::ApplyCommands() {
  ChannelCommand command;
  std::uint64_t last = 0;
  while (commands_.Pop(command)) {
    if (!phaseLock_.Take(command, channels_)) {
      channels_[command.channel]->Apply(command);
    }
    last = command.sequence;
  }
  if (last) {
    applied_.store(last, std::memory_order_release);
  }
  // Jog wheels, after the commands: a wheel moves the track the commands have put in place.
  Motion motion;
  while (motions_.Pop(motion)) {
    channels_[motion.channel]->Move(motion.event);
    motionArrivedNs_.store(motion.event.timeNs, std::memory_order_relaxed);
    motionTakenNs_.store(MidiClockNs(), std::memory_order_release);
    motionInRender_ = true;
  }
}

const float* Mixer::MixBlock(float* master, int frames, bool cue) {
  std::fill(master, master + 2 * frames, 0.0f);
  if (cue) {
    cue_.BeginBlock(frames);
  }
  for (int channel = 0; channel < kMaxChannels; ++channel) {
    if (!cue) {
      lines_.MixChannel(channel, *channels_[channel], master, frames);
      continue;
    }
    const int line = lines_.LineOf(channel);
    float* preFader = cue_.PreFaderFor(channel, line, frames);
    float* postFader = cue_.PostFaderFor(channel, line, master, frames);
    lines_.MixChannel(channel, *channels_[channel], postFader, frames, preFader);
    if (postFader != master) {
      cue_.AddPostFader(channel, master, frames);
    }
    if (preFader) {
      cue_.AddSend(channel, frames);
    }
  }
  lines_.ProcessMaster(master, frames);
  limiter_.Process(master, frames);
  return cue ? cue_.FinishBlock(master, frames) : nullptr;
}

namespace {

// The master and the headphones into the output's channels.
void Interleave(CueLayout layout, const float* master, const float* headphones, float* out,
                int frames) {
  if (layout == CueLayout::Split) {
    for (int i = 0; i < frames; ++i) {
      out[2 * i] = 0.5f * (master[2 * i] + master[2 * i + 1]);
      out[2 * i + 1] = 0.5f * (headphones[2 * i] + headphones[2 * i + 1]);
    }
    return;
  }
  for (int i = 0; i < frames; ++i) {
    out[4 * i] = master[2 * i];
    out[4 * i + 1] = master[2 * i + 1];
    out[4 * i + 2] = headphones[2 * i];
    out[4 * i + 3] = headphones[2 * i + 1];
  }
}

}  // namespace

void Mixer::MixBlocks(float* interleaved, int frames, CueLayout layout) {
  const int channels = OutputChannels(layout);
  for (int done = 0; done < frames;) {
    phaseLock_.BeginBlock(channels_);
    const int block =
        phaseLock_.BlockFrames(std::min(frames - done, MixerChannel::kMaxBlockFrames));
    float* out = interleaved + channels * done;
    if (layout == CueLayout::None) {
      MixBlock(out, block, false);
    } else {
      const float* headphones = MixBlock(masterBlock_, block, true);
      WriteMaster(masterBlock_, block);
      Interleave(layout, masterBlock_, headphones, out, block);
    }
    done += block;
    phaseLock_.EndBlock(block);
  }
  phaseLock_.Publish(channels_);
  if (layout == CueLayout::None) {
    WriteMaster(interleaved, frames);
  }
}

// The master as the room hears it, to the spectrum's tap and to a recording under way.
void Mixer::WriteMaster(const float* master, int frames) {
  tap_.Write(master, frames);
  if (RecordRing* ring = recordRing_.load(std::memory_order_seq_cst)) {
    ring->Write(master, frames);
  }
}

void Mixer::Render(int outputId, float* interleaved, int frames, CueLayout layout) {
  if (!BeginRender(outputId)) {
    std::fill(interleaved, interleaved + OutputChannels(layout) * frames, 0.0f);
    return;
  }
  ApplyCommands();
  MixBlocks(interleaved, frames, layout);
  if (motionInRender_) {
    motionInRender_ = false;
    motionRenderedNs_.store(MidiClockNs(), std::memory_order_release);
  }
  const bool quiet = std::all_of(channels_.begin(), channels_.end(),
                                 [](const auto& channel) { return channel->IsQuiet(); });
  quietThrough_.store(quiet ? applied_.load(std::memory_order_relaxed) : kNotQuiet,
                      std::memory_order_release);
  EndRender();
}

bool Mixer::RenderWhenReady(int outputId, float* interleaved, int frames, CueLayout layout) {
  if (!BeginRender(outputId)) {
    return false;
  }
  ApplyCommands();
  const bool ready = std::all_of(channels_.begin(), channels_.end(), [frames](const auto& channel) {
    return channel->IsReadyFor(frames);
  });
  if (ready) {
    MixBlocks(interleaved, frames, layout);
  }
  EndRender();
  return ready;
}
