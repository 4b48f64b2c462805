#include "core/deckfaders.h"

#include "core/consolecontrols.h"
#include "core/decktransport.h"
#include "library/songtable.h"
#include "platform/serverplayer.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

DeckFaders::DeckFaders(Decks& decks, const SongTable& songs, ConsoleControls& controls,
                       QObject* parent)
    : QObject(parent), decks_(decks), songs_(songs), controls_(controls) {
  for (int deck = 0; deck < kDeckCount; ++deck) {
    SetFaderInterval(deck, decks_[deck].FaderIntervalMs());
    connect(&decks_[deck].tmrVolFader, &QTimer::timeout, this, [this, deck] { FaderTick(deck); });
    Deck& one = decks_[deck];
    connect(&one, &Deck::faderIntervalChanged, this,
            [this, deck](int intervalMs) { SetFaderInterval(deck, intervalMs); });
    // The deck's player follows its key-lock button, pressed or restored; it keeps key lock for
    // every song loaded after.
    connect(&one, &Deck::keyLockChanged, this, [&one](bool on) {
      if (ServerPlayer* player = one.DeckPlayer) {
        player->SetKeyLock(on);
      }
    });
  }
}

void DeckFaders::SetFaderInterval(int deck, int intervalMs) {
  // A stored 0 would make a zero timer that ticks whenever the event loop is idle; 1 ms is the
  // fastest fade the setting can mean.
  decks_[deck].tmrVolFader.setInterval(std::max(1, intervalMs));
}

bool DeckFaders::VolumeScrolled(int deck, int position) {
  ServerPlayer* player = decks_[deck].DeckPlayer;
  return player && player->SetVolume(position - ConsoleControls::kVolumeMax);
}

void DeckFaders::PitchScrolled(int deck, int position) {
  if (ServerPlayer* player = decks_[deck].DeckPlayer) {
    SetRate(deck, *player, (position - kPitchCentre) / 100.0 + 1);
  }
}

void DeckFaders::FaderClicked(int button) {
  if (button < FadeOutA || button > FadeInB) {
    return;
  }
  const int deck = button <= FadeInA ? kDeckA : kDeckB;
  FadeRecord& fade = decks_[deck].FadeState;
  const int16_t position = static_cast<int16_t>(decks_[deck].VolumePosition());
  fade.FadeLands = false;
  switch (button % 3) {
    case 0:  // fade out
      fade.FadeLevel = position;
      fade.FadeSaved = position;
      fade.FadeTarget = 0;
      fade.FadeStep = -kFadeStep;
      decks_[deck].tmrVolFader.start();
      break;
    case 1:  // mute: toggle, then show what the player reads back
      if (ServerPlayer* player = decks_[deck].DeckPlayer) {
        if (player->SetMute(!player->Mute())) {
          decks_[deck].SetMuted(player->Mute());
        }
      }
      break;
    case 2:  // fade in, back to where the last fade-out began
      fade.FadeLevel = position;
      if (position < fade.FadeSaved) {
        fade.FadeTarget = fade.FadeSaved;
        fade.FadeStep = kFadeStep;
        decks_[deck].tmrVolFader.start();
      }
      break;
  }
}

void DeckFaders::FaderTick(int deck) {
  FadeRecord& fade = decks_[deck].FadeState;
  const int16_t level = fade.FadeLevel;
  const std::optional<SettingError> refused = decks_[deck].TrySetVolumePosition(level);
  if (refused) {
    return;  // a level the slider refuses ends this tick; the timer runs on
  }
  // A player that refuses the volume does not hold the fade: the slider goes on to its target
  // and the timer stops, instead of pinning the slider at one level for good.
  if (ServerPlayer* player = decks_[deck].DeckPlayer) {
    player->SetVolume(level - ConsoleControls::kVolumeMax);
  }
  fade.FadeLevel = static_cast<int16_t>(level + fade.FadeStep);
  const bool passed = (fade.FadeStep < 0 && fade.FadeLevel < fade.FadeTarget) ||
                      (fade.FadeStep > 0 && fade.FadeLevel > fade.FadeTarget);
  if (passed && fade.FadeLands && level != fade.FadeTarget) {
    fade.FadeLevel = fade.FadeTarget;  // one more tick lands on the target
  } else if (passed) {
    decks_[deck].tmrVolFader.stop();
  }
}

void DeckFaders::FadeOver(int deck, int from, int to, int durationMs) {
  FadeRecord& fade = decks_[deck].FadeState;
  const int ticks = std::max(1, durationMs / decks_[deck].tmrVolFader.interval());
  const int step = std::max(1, (std::abs(to - from) + ticks - 1) / ticks);
  fade.FadeLevel = static_cast<int16_t>(from);
  fade.FadeTarget = static_cast<int16_t>(to);
  fade.FadeStep = static_cast<int16_t>(to < from ? -step : step);
  fade.FadeLands = true;
  decks_[deck].tmrVolFader.start();
  FaderTick(deck);  // stops the timer when `from` already is the target
}

void DeckFaders::Crossfade(int outgoing, int incoming, int durationMs) {
  const int16_t before = static_cast<int16_t>(decks_[outgoing].VolumePosition());
  decks_[outgoing].VolumeBeforeAutoFade = before;
  decks_[outgoing].FadeState.FadeSaved = before;
  FadeOver(outgoing, before, 0, durationMs);
  FadeOver(incoming, 0, decks_[incoming].VolumePosition(), durationMs);
}

void DeckFaders::MatchTempo(int deck) {
  if (deck != kDeckA && deck != kDeckB) {
    return;
  }
  const int other = 1 - deck;
  const SongRecord* follower = songs_.Find(decks_[deck].DeckSong);
  const SongRecord* leader = songs_.Find(decks_[other].DeckSong);
  ServerPlayer* player = decks_[deck].DeckPlayer;
  // A missing song or a tempo of 0 on either deck leaves the rate alone. A detected tempo counts
  // where the song has none of its own.
  if (!follower || !leader || !player || !(follower->TempoInUse() > 0) ||
      !(leader->TempoInUse() > 0)) {
    return;
  }
  SetRate(deck, *player,
          MatchingRate(static_cast<double>(leader->TempoInUse()) / follower->TempoInUse()));
}

double MatchingRate(double tempoRatio) {
  while (tempoRatio > kMatchRateMax) {
    tempoRatio /= 2;
  }
  while (tempoRatio < kMatchRateMax / 2) {
    tempoRatio *= 2;
  }
  return tempoRatio;
}

void DeckFaders::SetRate(int deck, ServerPlayer& player, double rate) {
  if (!player.SetRate(rate)) {
    return;
  }
  const double before = std::exchange(decks_[deck].DeckRate, rate);
  if (const SongRecord* song = songs_.Find(decks_[deck].DeckSong)) {
    controls_.SetTempoText(deck, DeckTransport::HeardTempoText(*song, rate));
  }
  if (before != rate) {
    emit decks_[deck].rateChanged(rate);
  }
}

void DeckFaders::StopFades() {
  for (int deck = 0; deck < kDeckCount; ++deck) {
    decks_[deck].tmrVolFader.stop();
  }
}
