#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// The length of an MPEG audio file (layer I, II or III, as in .mp3, .mp2, .mpa) counted from its
// frame headers: the sum of every frame's samples over its own sample rate. Tags (ID3v2 at any
// place, ID3v1 and APE at the end) and damaged stretches are passed over; the Xing, Info or VBRI
// frame that describes the file holds no sound and does not count. A file made of pieces at
// different bit rates or sample rates is measured piece by piece, so neither the first frame's
// bit rate nor a length header can mislead it.
//
// The file is read through `read` (fills `buffer` with up to `bytes` bytes from `offset`, returns
// how many) in windows of a fixed size, so neither a large file nor one cut short while it is
// read costs more than a window of memory. A read that gives nothing where the file should hold
// more ends the scan there: the file was cut short. The scan goes a window at a time, so its
// caller can do other work, or give up, between steps.
using ReadAt =
    std::function<std::size_t(std::uint64_t offset, std::uint8_t* buffer, std::size_t bytes)>;

class MpegAudioScan {
public:
  MpegAudioScan(ReadAt read, std::uint64_t size);
  ~MpegAudioScan();
  MpegAudioScan(const MpegAudioScan&) = delete;
  MpegAudioScan& operator=(const MpegAudioScan&) = delete;

  // Scans on through about one window of the file; false once the whole file is scanned.
  bool Step();
  // The seconds counted so far: the file's length once Step has returned false.
  double Seconds() const { return seconds_; }

private:
  class Window;
  std::unique_ptr<Window> window_;
  double seconds_ = 0;
  bool locked_ = false;  // the previous frame was followed by this one
  bool first_ = true;
  std::uint64_t at_ = 0;
};
