#pragma once

#include "platform/serverplayer.h"

#include <memory>

// The program's one factory: it makes players of the real playback engine.
std::unique_ptr<ServerPlayerFactory> MakePlayerFactory();
