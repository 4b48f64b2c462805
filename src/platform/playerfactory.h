#pragma once

#include "platform/serverplayer.h"

#include <QString>

#include <functional>
#include <memory>

// The sound device the engine plays through (the "Audio" settings).
struct AudioOutputSettings {
  // Empty or "pulse": the PulseAudio or PipeWire server, spoken to directly (PortAudio's default
  // device when no server answers); any other name: that PortAudio device.
  QString device;
  int bufferMs = 0;  // 0 picks 50 ms on the sound server, 10 ms on other devices
  // Where the headphones play: "" nowhere, "split" or "channels34" ([Audio] CueOutput).
  QString cueOutput;
  // On JACK, the ports the master and the headphones are connected to at start, comma-separated
  // ([Audio] JackMaster and JackCue); empty: the physical playback ports.
  QString jackMaster;
  QString jackCue;
  // Told once when there is no sound device or it was lost and the engine plays on silently.
  std::function<void(const QString& text)> onOutputNotice;
};

// The program's one factory: it makes players of the real playback engine, all mixed into one
// output stream.
std::unique_ptr<ServerPlayerFactory> MakePlayerFactory(const AudioOutputSettings& settings = {});
