#pragma once

#include "analysis/analysisresult.h"

#include <functional>
#include <optional>

class AudioDecoder;

// Raised whenever what AnalyseSound finds changes (the tempo rule, the beat grid, the key, the
// loudness meter, the waveforms), so that songs analysed before are analysed again by the better
// analysis.
constexpr int kAnalyserVersion = 3;

// One pass over an opened song's sound, from where the decoder stands to its end, feeding the
// tempo detector, the downbeat finder, the key detector, the loudness meter and the waveform
// builders block by block. Nothing, and what
// was read so far dropped, when `stopping` answered true (it is asked between two blocks and
// while the beats are sought), when the sound broke off before its end (the decoder's Failure()
// says why: a song read in part is no result), or when the decoder gives no usable sample rate.
std::optional<AnalysisResult> AnalyseSound(AudioDecoder& decoder,
                                           const std::function<bool()>& stopping);
