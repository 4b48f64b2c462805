#pragma once

#include "analysis/analysisresult.h"

#include <functional>
#include <optional>

class AudioDecoder;

// One pass over an opened song's sound, from where the decoder stands to its end, feeding the
// tempo detector, the loudness meter and the overview builder block by block. Nothing when
// `stopping` answered true between two blocks: what was read so far is dropped.
std::optional<AnalysisResult> AnalyseSound(AudioDecoder& decoder,
                                           const std::function<bool()>& stopping);
