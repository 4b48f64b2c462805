#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// The length of an MPEG audio file (layer I, II or III, as in .mp3, .mp2, .mpa) counted from its
// frame headers: the sum of every frame's samples over its own sample rate. Tags (ID3v2 at any
// place, ID3v1 and APE at the end) and damaged stretches are passed over; the Xing, Info or VBRI
// frame that describes the file holds no sound and does not count. A file made of pieces at
// different bit rates or sample rates is measured piece by piece, so neither the first frame's
// bit rate nor a length header can mislead it.
//
// The file is read through `read` (fills `buffer` with up to `bytes` bytes from `offset`, returns
// how many) in windows of a fixed size, so neither a large file nor one cut short while it is
// read costs more than a window of memory.
using ReadAt = std::function<std::size_t(std::uint64_t offset, std::uint8_t* buffer, std::size_t bytes)>;
double MpegAudioSeconds(const ReadAt& read, std::uint64_t size);
