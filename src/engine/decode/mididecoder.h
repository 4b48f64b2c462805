#pragma once

#include "engine/decode/miditiming.h"
#include "engine/decode/openerror.h"
#include "platform/audiodecoder.h"

#include <memory>

struct _fluid_hashtable_t;
struct _fluid_synth_t;
struct _fluid_player_t;

// Renders a Standard MIDI File to sound with FluidSynth and a General MIDI sound font.
class MidiDecoder : public AudioDecoder {
public:
  static constexpr int kSampleRate = 44100;
  // A second after the last event lets the final notes ring out.
  static constexpr double kReleaseSeconds = 1.0;

  // Pre: `smf` holds a Standard MIDI File (see ExtractStandardMidi).
  static std::unique_ptr<MidiDecoder> Open(const QByteArray& smf, const QString& soundFontPath,
                                           OpenError& error);
  ~MidiDecoder() override;

  const StreamInfo& Info() const override { return info_; }
  int Read(float* interleavedStereo, int frames) override;
  bool Seek(std::int64_t frame) override;

private:
  MidiDecoder(QByteArray smf, MidiTiming timing);
  bool StartPlayerAt(std::int64_t tick);

  QByteArray smf_;
  MidiTiming timing_;
  StreamInfo info_;
  _fluid_hashtable_t* settings_ = nullptr;
  _fluid_synth_t* synth_ = nullptr;
  _fluid_player_t* player_ = nullptr;
  std::int64_t nextFrame_ = 0;
};
