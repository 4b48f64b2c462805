/*
 * Renders MIDI to 44100 Hz stereo float through FluidSynth. Open parses the timing and checks the
 * sound font before building the settings, synth and player. The reported length is the tick map's
 * last time plus a release second, capped at kMaxSoundSeconds. Read pulls samples straight from
 * the synth up to that length, and Seek replaces the player at the tick MidiTiming maps the target
 * time to. The destructor frees player, synth and settings in that order.
 */
#include "engine/decode/mididecoder.h"

#include "engine/realtimeguard.h"

#include <fluidsynth.h>

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

void QuietFluidSynthOnce() {
  static std::once_flag once;
  // FluidSynth reports missing instruments and the like on stderr; they are not the user's
  // concern.
  std::call_once(once, [] {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
      fluid_set_log_function(level, nullptr, nullptr);
    }
  });
}

}  // namespace

MidiDecoder::MidiDecoder(QByteArray smf, MidiTiming timing)
    : smf_(std::move(smf)), timing_(std::move(timing)) {}

MidiDecoder::~MidiDecoder() {
  if (player_) {
    delete_fluid_player(player_);
  }
  if (synth_) {
    delete_fluid_synth(synth_);
  }
  if (settings_) {
    delete_fluid_settings(settings_);
  }
}

std::unique_ptr<MidiDecoder> MidiDecoder::Open(const QByteArray& smf, const QString& soundFontPath,
                                               OpenError& error) {
  KORVEL_ASSERT_NOT_REALTIME();
  QuietFluidSynthOnce();
  std::optional<MidiTiming> timing = MidiTiming::Parse(smf);
  if (!timing) {
    error = MakeOpenError(OpenErrorCode::DamagedFile, "not a valid MIDI file");
    return nullptr;
  }
  if (!QFileInfo(soundFontPath).isFile()) {
    error = MakeOpenError(OpenErrorCode::SoundFontMissing, soundFontPath);
    return nullptr;
  }
  std::unique_ptr<MidiDecoder> decoder(new MidiDecoder(smf, *timing));
  decoder->settings_ = new_fluid_settings();
  fluid_settings_setnum(decoder->settings_, "synth.sample-rate", kSampleRate);
  fluid_settings_setnum(decoder->settings_, "synth.gain", 0.5);
  // With the thread-safe API off, calls into the synth from Read, Seek and the destructor must
  // never overlap.
  fluid_settings_setint(decoder->settings_, "synth.threadsafe-api", 0);
  // Timing by rendered samples, not by the wall clock, makes the player advance exactly as fast as
  // Read pulls frames.
  fluid_settings_setstr(decoder->settings_, "player.timing-source", "sample");
  decoder->synth_ = new_fluid_synth(decoder->settings_);
  if (!decoder->synth_ ||
      fluid_synth_sfload(decoder->synth_, soundFontPath.toUtf8().constData(), 1) == FLUID_FAILED) {
    error = MakeOpenError(OpenErrorCode::SoundFontMissing, soundFontPath);
    // Returning here frees the settings and synth made so far through the decoder's destructor.
    return nullptr;
  }
  if (!decoder->StartPlayerAt(0)) {
    error = MakeOpenError(OpenErrorCode::DamagedFile, "not a valid MIDI file");
    return nullptr;
  }
  decoder->info_.sampleRate = kSampleRate;
  // However long its notes are held, the sound of a MIDI file ends at the longest a track plays.
  const double seconds =
      std::min(timing->DurationSeconds() + kReleaseSeconds, static_cast<double>(kMaxSoundSeconds));
  // For example, a last event at 10.2 s gives 11.2 s, and 11.2 × 44100 = 493920 frames.
  decoder->info_.frameCount = static_cast<std::int64_t>(std::ceil(seconds * kSampleRate));
  decoder->info_.formatDescription = QString("MIDI (General MIDI, %1), %2 Hz")
                                         .arg(QFileInfo(soundFontPath).fileName())
                                         .arg(kSampleRate);
  return decoder;
}

// A fresh player for every start: FluidSynth's player cannot go back once it is done.
bool MidiDecoder::StartPlayerAt(std::int64_t tick) {
  if (player_) {
    fluid_player_stop(player_);
    delete_fluid_player(player_);
  }
  // The reset silences notes left sounding by the previous player, so a seek starts from silence.
  fluid_synth_system_reset(synth_);
  player_ = new_fluid_player(synth_);
  if (!player_ || fluid_player_add_mem(player_, smf_.constData(), smf_.size()) != FLUID_OK ||
      fluid_player_play(player_) != FLUID_OK) {
    return false;
  }
  if (tick > 0) {
    // The player seeks by int, so larger ticks are held at INT32_MAX.
    fluid_player_seek(player_, static_cast<int>(std::min<std::int64_t>(tick, INT32_MAX)));
  }
  return true;
}

int MidiDecoder::Read(float* interleavedStereo, int frames) {
  KORVEL_ASSERT_NOT_REALTIME();
  const int wanted =
      static_cast<int>(std::clamp<std::int64_t>(info_.frameCount - nextFrame_, 0, frames));
  if (wanted > 0) {
    // Left goes to even offsets and right to odd offsets of the same buffer, each with a stride of
    // 2 floats.
    fluid_synth_write_float(synth_, wanted, interleavedStereo, 0, 2, interleavedStereo, 1, 2);
    nextFrame_ += wanted;
  }
  return wanted;
}

bool MidiDecoder::Seek(std::int64_t frame) {
  KORVEL_ASSERT_NOT_REALTIME();
  // Frames become seconds at the fixed rate, then the tempo map gives a tick: frame 88200 is 2 s.
  const double seconds = static_cast<double>(std::max<std::int64_t>(0, frame)) / kSampleRate;
  if (!StartPlayerAt(timing_.TickAt(seconds))) {
    return false;
  }
  nextFrame_ = frame;
  return true;
}
