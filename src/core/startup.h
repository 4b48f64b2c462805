#pragma once

#include "platform/serverplayer.h"

#include <memory>

class ConsoleControls;
class PreferencesStore;
class UserMessages;
class Decks;

// The three players the session owns from start-up to shutdown.
struct OwnedPlayers {
  std::unique_ptr<ServerPlayer> Player1;       // deck A
  std::unique_ptr<ServerPlayer> Player2;       // deck B
  std::unique_ptr<ServerPlayer> PresetPlayer;  // preset samples
};

enum class CreatePlayersOutcome {
  Created,     // all three exist and are assigned to the decks
  Failed,      // an error was reported; none is assigned and start-up goes on
  EndProgram,  // a player could not be made at all; the message was shown, the program ends now
};

// Creates the primary, secondary and preset players in this order through the one factory and
// assigns them only when all three exist.
CreatePlayersOutcome CreatePlayers(ServerPlayerFactory& factory, OwnedPlayers& players,
                                   Decks& decks, ConsoleControls& controls, UserMessages& messages);

// Restores the console's settings in their fixed order. The first value that is no number
// or that a control refuses stops the restore there with one message; what was set before it
// stays.
void RestoreSettings(const PreferencesStore& store, ConsoleControls& controls, Decks& decks,
                     UserMessages& messages);

// Writes the console's settings at shutdown, each write on its own: a failing write is
// skipped and the next one is still made. Returns how many writes failed.
int SaveSettingsAtShutdown(PreferencesStore& store, const ConsoleControls& controls,
                           const Decks& decks);

// Clears the deck references, then closes and releases Player1, Player2 and PresetPlayer.
void ReleasePlayers(OwnedPlayers& players, Decks& decks);
