#include "platform/playerfactory.h"

namespace {

// Stands until the playback engine is built in: every creation reports that it is missing.
class MissingEngineFactory : public ServerPlayerFactory {
public:
  PlayerCreation Create(PlayerRole) override {
    return {nullptr, 429, "The playback engine is not part of this build"};
  }
};

}  // namespace

std::unique_ptr<ServerPlayerFactory> MakePlayerFactory() {
  return std::make_unique<MissingEngineFactory>();
}
