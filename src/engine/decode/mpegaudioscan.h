#pragma once

#include <cstddef>
#include <cstdint>

// The length of an MPEG audio file (layer I, II or III, as in .mp3, .mp2, .mpa) counted from its
// frame headers: the sum of every frame's samples over its own sample rate. Tags (ID3v2 at any
// place, ID3v1 and APE at the end) and damaged stretches are passed over; the Xing, Info or VBRI
// frame that describes the file holds no sound and does not count. A file made of pieces at
// different bit rates or sample rates is measured piece by piece, so neither the first frame's
// bit rate nor a length header can mislead it. Reads only the headers it walks through.
double MpegAudioSeconds(const std::uint8_t* data, std::size_t size);
