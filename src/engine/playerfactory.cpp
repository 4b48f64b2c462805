/*
 * Builds the players the server asks for, all on one AudioEngine that the first Create call makes
 * from the stored output settings and keeps for as long as the factory lives. Each player gets a
 * channel of that engine, and the channel is routed to the mixer line its role stands for. The
 * accessors for the mixer, output tap, output control, headphones, record feed and motion return
 * null until a Create call has made the engine. Only the mixer device is kept and handed out
 * again; the others are made anew on each call.
 */
#include "platform/playerfactory.h"

#include "engine/audioengine.h"
#include "engine/enginedeckmotion.h"
#include "engine/engineheadphones.h"
#include "engine/enginemixerdevice.h"
#include "engine/engineoutputcontrol.h"
#include "engine/engineoutputtap.h"
#include "engine/engineplayer.h"
#include "engine/enginerecordfeed.h"
#include "engine/output/cueoutputname.h"
#include "engine/output/jackoutput.h"

namespace {

// The engine mixer's line each kind of player plays on.
int LineOf(PlayerRole role) {
  switch (role) {
    case PlayerRole::Primary:
      return MixLines::DeckA;
    case PlayerRole::Secondary:
      return MixLines::DeckB;
    case PlayerRole::Presets:
      return MixLines::Presets;
    case PlayerRole::Preview:
      return MixLines::Preview;
  }
  // Reached for a role value that none of the cases name, which then plays on no line.
  return MixLines::kNoLine;
}

// Every player it makes shares one engine, started with the first player.
class EnginePlayerFactory : public ServerPlayerFactory {
public:
  explicit EnginePlayerFactory(AudioOutputSettings settings) : settings_(std::move(settings)) {}

  PlayerCreation Create(PlayerRole role) override {
    // The engine's options are read from settings_ only here, so settings changed after the first
    // player never reach the engine.
    if (!engine_) {
      EngineOptions options;
      options.device = settings_.device;
      options.bufferMs = settings_.bufferMs;
      options.cueLayout = CueLayoutNamed(settings_.cueOutput);
      options.jackConnections = JackConnectionsNamed(settings_.jackMaster, settings_.jackCue);
      engine_ = std::make_shared<AudioEngine>(options);
      if (settings_.onOutputNotice) {
        QObject::connect(engine_.get(), &AudioEngine::OutputNotice, engine_.get(),
                         settings_.onOutputNotice);
      }
    }
    auto player = std::make_unique<EnginePlayer>(engine_);
    // A player that got no channel is dropped, and the caller gets code 430 with the reason
    // instead of a player.
    if (!player->HasChannel()) {
      return {nullptr, 430, "The audio engine has no free channel for another player"};
    }
    // Routing comes after the channel is known to exist, so a failed creation assigns no line.
    engine_->GetMixer().Lines().AssignChannel(player->Channel(), LineOf(role));
    return {std::move(player), 0, {}};
  }

  std::shared_ptr<MixerDevice> OwnMixer() override {
    // Made once and returned on every later call, so all callers share one mixer device; null
    // while no player has been created.
    if (engine_ && !mixer_) {
      mixer_ = std::make_shared<EngineMixerDevice>(engine_);
    }
    return mixer_;
  }
  std::shared_ptr<const SoundTap> OutputTap() override {
    return engine_ ? std::make_shared<EngineOutputTap>(engine_) : nullptr;
  }
  std::shared_ptr<AudioOutputControl> OutputControl() override {
    return engine_ ? std::make_shared<EngineOutputControl>(engine_) : nullptr;
  }
  std::shared_ptr<HeadphoneBus> Headphones() override {
    return engine_ ? std::make_shared<EngineHeadphones>(engine_) : nullptr;
  }
  std::shared_ptr<RecordFeed> MasterFeed() override {
    return engine_ ? std::make_shared<EngineRecordFeed>(engine_) : nullptr;
  }
  std::shared_ptr<DeckMotion> Motion() override {
    return engine_ ? std::make_shared<EngineDeckMotion>(engine_) : nullptr;
  }

private:
  AudioOutputSettings settings_;
  std::shared_ptr<AudioEngine> engine_;
  std::shared_ptr<MixerDevice> mixer_;
};

}  // namespace

std::unique_ptr<ServerPlayerFactory> MakePlayerFactory(const AudioOutputSettings& settings) {
  return std::make_unique<EnginePlayerFactory>(settings);
}
