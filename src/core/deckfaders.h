#pragma once

#include "deck/decks.h"

#include <QObject>

class ConsoleControls;
class SongTable;

// Tempo match plays the follower at most a third faster or slower: a tempo detected at double or
// half speed (an octave away) is matched beat for beat or beat for two beats instead.
inline constexpr double kMatchRateMax = 4.0 / 3.0;

// The rate that brings a song to a leader `tempoRatio` times its tempo (positive and finite),
// halved or doubled into kMatchRateMax / 2 to kMatchRateMax.
double MatchingRate(double tempoRatio);

// The volume and pitch sliders' effect on the deck players, the three fader buttons per deck
// (fade out, mute, fade in) with one fade timer per deck, and tempo matching.
//
// A fade moves the volume slider by 50 per tick of the deck's timer, tmrVolFader, until it
// passes its target: idle -> fading -> idle. Fade In climbs back to where the last Fade Out
// began; before the first Fade Out, or at or above that level, it does nothing. Automix's fades
// (FadeOver) run on the same timer with a step that spans the crossfade.
class DeckFaders : public QObject {
  Q_OBJECT
public:
  // Fader buttons 0 to 5: deck A's fade out, mute, fade in, then deck B's.
  enum FaderButton { FadeOutA = 0, MuteA, FadeInA, FadeOutB, MuteB, FadeInB };
  static constexpr int kFadeStep = 50;
  static constexpr int kPitchCentre = 16;  // the pitch slider's normal-speed position
  static constexpr int kPitchMax = 32;

  DeckFaders(Decks& decks, const SongTable& songs, ConsoleControls& controls,
             QObject* parent = nullptr);

  // The deck's volume slider moved: the player follows at once. False when it could not.
  bool VolumeScrolled(int deck, int position);
  // The user moved the deck's pitch slider: rate (position - 16) / 100 + 1, 0.84 to 1.16.
  void PitchScrolled(int deck, int position);
  // A fader button; an index outside 0 to 5 does nothing.
  void FaderClicked(int button);
  // One step of the deck's fade.
  void FaderTick(int deck);
  // Automix's crossfade over about `durationMs`: the outgoing deck's slider falls to silence
  // (and is remembered for its next song and for Fade In), the incoming deck's rises from
  // silence, applied at once, to where its slider stands.
  void Crossfade(int outgoing, int incoming, int durationMs);
  // The deck's rate follows the other deck's tempo: deck A's button matches deck A to B.
  void MatchTempo(int deck);

  bool IsFading(int deck) const { return decks_[deck].tmrVolFader.isActive(); }
  int FaderIntervalMs(int deck) const { return decks_[deck].tmrVolFader.interval(); }
  void StopFades();

  // Plays the deck at `rate`; the deck's tempo shows the song's tempo as heard.
  void SetRate(int deck, ServerPlayer& player, double rate);

private:
  // A fade of the deck's volume slider from one position to another over about `durationMs`,
  // ending exactly on `to`; `from` applies at once.
  void FadeOver(int deck, int from, int to, int durationMs);
  // The fader timer's interval, 1 ms at the least.
  void SetFaderInterval(int deck, int intervalMs);

  Decks& decks_;
  const SongTable& songs_;
  ConsoleControls& controls_;
};
