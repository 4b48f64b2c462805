#pragma once

#include <array>
#include <memory>
#include <vector>

class GetKeyMode;

// Finds a song's musical key from its sound, fed in one pass: qm-dsp's key detector takes the
// chroma (the energy of each of the twelve notes, whatever their octave) of each stretch of under
// a second, averages it over a couple of seconds and weighs it against the profiles of the 24
// keys; the song's key is the one weighed strongest over the whole song, none when even that
// one matches its profile weakly (drums alone). Stretches of near silence weigh nothing. The
// detector brings the sound down to a few kHz itself; it needs the sound up to about 1.8 kHz,
// so a rate below about 29 kHz loses its highest notes.
class KeyDetector {
public:
  explicit KeyDetector(int sampleRate);
  ~KeyDetector();
  KeyDetector(const KeyDetector&) = delete;
  KeyDetector& operator=(const KeyDetector&) = delete;

  // Mono samples, in order.
  void Add(const float* samples, int count);
  // The key as musicalkey.h numbers them: 0 for none.
  int Finish();

private:
  void Process();

  std::unique_ptr<GetKeyMode> detector_;
  std::vector<double> block_;
  std::size_t filled_ = 0;
  std::array<double, 24> strengths_{};  // each key's, summed over the stretches
  int stretches_ = 0;                   // loud enough to weigh
};
