#include "platform/playerfactory.h"

#include "engine/audioengine.h"
#include "engine/engineplayer.h"

namespace {

// Every player it makes shares one engine, started with the first player.
class EnginePlayerFactory : public ServerPlayerFactory {
public:
  explicit EnginePlayerFactory(AudioOutputSettings settings) : settings_(std::move(settings)) {}

  PlayerCreation Create(PlayerRole) override {
    if (!engine_) {
      EngineOptions options;
      options.device = settings_.device;
      options.bufferMs = settings_.bufferMs;
      engine_ = std::make_shared<AudioEngine>(options);
      if (settings_.onOutputNotice) {
        QObject::connect(engine_.get(), &AudioEngine::OutputNotice, engine_.get(),
                         settings_.onOutputNotice);
      }
    }
    auto player = std::make_unique<EnginePlayer>(engine_);
    if (!player->HasChannel()) {
      return {nullptr, 430, "The audio engine has no free channel for another player"};
    }
    return {std::move(player), 0, {}};
  }

private:
  AudioOutputSettings settings_;
  std::shared_ptr<AudioEngine> engine_;
};

}  // namespace

std::unique_ptr<ServerPlayerFactory> MakePlayerFactory(const AudioOutputSettings& settings) {
  return std::make_unique<EnginePlayerFactory>(settings);
}
