#pragma once

// How an output's channels carry the master and the headphones.
enum class CueLayout {
  None,        // stereo master only: no headphones
  Split,       // stereo: left the master summed to mono, right the headphones summed to mono
  Channels34,  // four channels: the master on 1/2, the headphones on 3/4
};

constexpr int OutputChannels(CueLayout layout) { return layout == CueLayout::Channels34 ? 4 : 2; }
