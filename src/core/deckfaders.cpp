#include "core/deckfaders.h"

#include "core/consolecontrols.h"
#include "library/songtable.h"
#include "platform/serverplayer.h"

#include <algorithm>

DeckFaders::DeckFaders(DeckState& decks, const SongTable& songs, ConsoleControls& controls,
                       QObject* parent)
    : QObject(parent), decks_(decks), songs_(songs), controls_(controls) {
  for (int d = 0; d < kDeckCount; ++d) {
    setFaderInterval(d, controls_.faderIntervalMs(d));
    connect(&tmrVolFader_[d], &QTimer::timeout, this, [this, d] { FaderTick(d); });
  }
  connect(&controls_, &ConsoleControls::faderIntervalChanged, this, &DeckFaders::setFaderInterval);
}

void DeckFaders::setFaderInterval(int d, int intervalMs) {
  // A stored 0 would make a zero timer that ticks whenever the event loop is idle; 1 ms is the
  // fastest fade the setting can mean.
  tmrVolFader_[d].setInterval(std::max(1, intervalMs));
}

void DeckFaders::VolumeScrolled(int d, int position) {
  if (ServerPlayer* player = decks_.DeckPlayers[d]) {
    player->SetVolume(position - ConsoleControls::kVolumeMax);
  }
}

void DeckFaders::PitchScrolled(int d, int position) {
  if (ServerPlayer* player = decks_.DeckPlayers[d]) {
    player->SetRate((position - kPitchCentre) / 100.0 + 1);
  }
}

void DeckFaders::FaderClicked(int Index) {
  if (Index < FadeOutA || Index > FadeInB) {
    return;
  }
  const int d = Index <= FadeInA ? kDeckA : kDeckB;
  FadeRecord& fade = decks_.FadeState[d];
  const int16_t position = static_cast<int16_t>(controls_.volumePosition(d));
  switch (Index % 3) {
    case 0:  // fade out
      fade.FadeLevel = position;
      fade.FadeSaved = position;
      fade.FadeTarget = 0;
      fade.FadeStep = -kFadeStep;
      tmrVolFader_[d].start();
      break;
    case 1:  // mute: toggle, then show what the player reads back
      if (ServerPlayer* player = decks_.DeckPlayers[d]) {
        if (player->SetMute(!player->Mute())) {
          controls_.setMuteLamp(d, player->Mute());
        }
      }
      break;
    case 2:  // fade in, back to where the last fade-out began
      fade.FadeLevel = position;
      if (position < fade.FadeSaved) {
        fade.FadeTarget = fade.FadeSaved;
        fade.FadeStep = kFadeStep;
        tmrVolFader_[d].start();
      }
      break;
  }
}

void DeckFaders::FaderTick(int d) {
  FadeRecord& fade = decks_.FadeState[d];
  const int16_t level = fade.FadeLevel;
  if (controls_.setVolumePosition(d, level)) {
    return;  // a level the slider refuses ends this tick; the timer runs on
  }
  // A player that refuses the volume does not hold the fade: the slider goes on to its target
  // and the timer stops, instead of pinning the slider at one level for good.
  if (ServerPlayer* player = decks_.DeckPlayers[d]) {
    player->SetVolume(level - ConsoleControls::kVolumeMax);
  }
  fade.FadeLevel = static_cast<int16_t>(level + fade.FadeStep);
  if ((fade.FadeStep < 0 && fade.FadeLevel < fade.FadeTarget) ||
      (fade.FadeStep > 0 && fade.FadeLevel > fade.FadeTarget)) {
    tmrVolFader_[d].stop();
  }
}

void DeckFaders::MatchTempo(int Index) {
  if (Index != kDeckA && Index != kDeckB) {
    return;
  }
  const int other = 1 - Index;
  const SongRecord* follower = songs_.Find(decks_.DeckSong[Index]);
  const SongRecord* leader = songs_.Find(decks_.DeckSong[other]);
  ServerPlayer* player = decks_.DeckPlayers[Index];
  // A missing song or a tempo of 0 on either deck leaves the rate alone.
  if (!follower || !leader || !player || follower->BPM == 0 || leader->BPM == 0) {
    return;
  }
  player->SetRate(static_cast<double>(leader->BPM) / follower->BPM);
}

void DeckFaders::StopFades() {
  for (QTimer& timer : tmrVolFader_) {
    timer.stop();
  }
}
