#include "core/startup.h"

#include "config/preferencesstore.h"
#include "config/settingconversion.h"
#include "core/configurationeffects.h"
#include "core/consolecontrols.h"
#include "deck/controltable.h"
#include "deck/decks.h"
#include "platform/usermessages.h"

#include <algorithm>
#include <functional>
#include <variant>
#include <vector>

namespace {

const QString kProgramName = QStringLiteral("Korvel");
const QString kErrorTitle = QStringLiteral("Korvel Error");

QString ErrorSuffix(int number, const QString& text) {
  return QStringLiteral("Error: %1/%2").arg(number).arg(text);
}

using Step = std::function<std::optional<SettingError>()>;

// Reads a key as T and hands the value on, or returns the conversion's error.
template <typename T>
std::optional<SettingError> ReadInto(const PreferencesStore& store, const PreferenceKey& key,
                                     Converted<T> (*convert)(const QString&),
                                     const std::function<std::optional<SettingError>(T)>& apply) {
  const Converted<T> value = convert(store.Read(key));
  if (const auto* error = std::get_if<SettingError>(&value)) {
    return *error;
  }
  return apply(std::get<T>(value));
}

// Reads a key only to prove it converts; the decks do not use these values.
template <typename T>
std::optional<SettingError> CheckConverts(const PreferencesStore& store, const PreferenceKey& key,
                                          Converted<T> (*convert)(const QString&)) {
  return ReadInto<T>(store, key, convert, [](T) { return std::optional<SettingError>(); });
}

// The deck's fader timer from FadeTiming, held to its range; a text that is no number stops the
// restore there.
std::optional<SettingError> ReadFadeTiming(const PreferencesStore& store, Decks& decks, int deck) {
  return ReadInto<int32_t>(store, prefs::FadeTiming, ToInt32, [&](int32_t ms) {
    return decks[deck].TrySetFaderIntervalMs(prefs::FadeTiming.HeldToRange(ms));
  });
}

// The controls kept between runs, with their keys, in the table's order.
struct KeptControl {
  ControlAddress address;
  const PreferenceKey* key;
};
std::vector<KeptControl> KeptControls() {
  std::vector<KeptControl> kept;
  for (const ControlAddress& address : controltable::Addresses()) {
    const ControlSpec& spec = controltable::Spec(address.control);
    if (const PreferenceKey* key = spec.setting[std::max(address.deck, 0)]) {
      kept.push_back({address, key});
    }
  }
  return kept;
}

// Gives a kept control its stored value as the console has always read it: a volume or a time
// mode that is no number, or that the control refuses, stops the restore; the volume lock is up
// (0) or pressed (1), nothing else; a key lock is on when its switch reads on, and anything else
// leaves it off and the restore goes on, costing the user this button, not the other settings.
std::optional<SettingError> RestoreKept(const PreferencesStore& store, ConsoleControls& controls,
                                        Decks& decks, const KeptControl& kept) {
  using Result = std::optional<SettingError>;
  const int deck = kept.address.deck;
  switch (kept.address.control) {
    case Control::Volume:
      return ReadInto<int32_t>(store, *kept.key, ToInt32, [&](int32_t position) {
        return decks[deck].TrySetVolumePosition(position);
      });
    case Control::VolumeLock:
      return ReadInto<int32_t>(store, *kept.key, ToInt32, [&](int32_t state) -> Result {
        if (state != 0 && state != 1) {
          return kInvalidPropertyValue;
        }
        controls.SetVolumeLocked(state == 1);
        return Result();
      });
    case Control::TimeMode:
      return ReadInto<int16_t>(store, *kept.key, ToInt16,
                               [&](int16_t mode) { return decks[deck].TrySetTimeMode(mode); });
    case Control::KeyLock: {
      const Converted<bool> on = ToSwitch(store.Read(*kept.key));
      decks[deck].SetKeyLocked(std::holds_alternative<bool>(on) && std::get<bool>(on));
      return Result();
    }
    case Control::Quantize: {
      const Converted<bool> on = ToSwitch(store.Read(*kept.key));
      controls.SetQuantized(std::holds_alternative<bool>(on) && std::get<bool>(on));
      return Result();
    }
    case Control::DetailWaveforms: {
      // Only a switch read off hides them: the strips are shown unless the DJ hid them.
      const Converted<bool> on = ToSwitch(store.Read(*kept.key));
      controls.SetDetailShown(!std::holds_alternative<bool>(on) || std::get<bool>(on));
      return Result();
    }
    default:
      return Result();
  }
}

// The value a kept control is saved as.
int KeptValue(const ConsoleControls& controls, const Decks& decks, const ControlAddress& address) {
  switch (address.control) {
    case Control::Volume:
      return decks[address.deck].VolumePosition();
    case Control::VolumeLock:
      return controls.VolumeLocked() ? 1 : 0;
    case Control::TimeMode:
      return decks[address.deck].TimeMode();
    case Control::KeyLock:
      return decks[address.deck].KeyLocked() ? 1 : 0;
    case Control::Quantize:
      return controls.Quantized() ? 1 : 0;
    case Control::DetailWaveforms:
      return controls.DetailShown() ? 1 : 0;
    default:
      return 0;
  }
}

}  // namespace

CreatePlayersOutcome CreatePlayers(ServerPlayerFactory& factory, OwnedPlayers& players,
                                   Decks& decks, ConsoleControls& controls,
                                   UserMessages& messages) {
  controls.SetArtistLine(kDeckA, QStringLiteral("Loading Server Players"));

  struct Want {
    PlayerRole role;
    const char* missingMessage;
  };
  const Want wanted[] = {
      {PlayerRole::Primary, "Error Loading Primary ServerPlayer"},
      {PlayerRole::Secondary, "Error Loading Secondary ServerPlayer"},
      {PlayerRole::Presets, "Error Loading Presets ServerPlayer"},
  };
  std::unique_ptr<ServerPlayer> made[3];
  for (int i = 0; i < 3; ++i) {
    PlayerCreation creation = factory.Create(wanted[i].role);
    if (creation.Failed()) {
      messages.Show(kErrorTitle,
                    "Korvel has been unable to start/load one of the ServerPlayers components. " +
                        ErrorSuffix(creation.errorNumber, creation.errorText),
                    UserMessages::Icon::Critical);
      return CreatePlayersOutcome::Failed;
    }
    if (!creation.player) {
      messages.Show(kProgramName, wanted[i].missingMessage, UserMessages::Icon::None);
      return CreatePlayersOutcome::EndProgram;
    }
    made[i] = std::move(creation.player);
  }

  players.Player1 = std::move(made[0]);
  players.Player2 = std::move(made[1]);
  players.PresetPlayer = std::move(made[2]);
  decks[kDeckA].DeckPlayer = players.Player1.get();
  decks[kDeckB].DeckPlayer = players.Player2.get();
  decks.PresetPlayer = players.PresetPlayer.get();
  return CreatePlayersOutcome::Created;
}

void RestoreSettings(const PreferencesStore& store, ConsoleControls& controls, Decks& decks,
                     UserMessages& messages) {
  using Result = std::optional<SettingError>;
  const std::vector<Step> steps = {
      [&] {
        controls.SetArtistLine(kDeckA, QStringLiteral("Loading UI Settings"));
        return Result();
      },
      [&] {
        // A number outside the valid range is held to it; a text that is no number stops the
        // restore here.
        return ReadInto<int16_t>(store, prefs::XFading, ToInt16, [&](int16_t seconds) {
          decks.LiveCrossfadeSeconds = static_cast<int16_t>(prefs::XFading.HeldToRange(seconds));
          return Result();
        });
      },
      [&] { return CheckConverts<int16_t>(store, prefs::XFadingPos, ToInt16); },
      [&] { return CheckConverts<bool>(store, prefs::StopOnPunchOut, ToSwitch); },
      [&] { return CheckConverts<bool>(store, prefs::AutoFade, ToSwitch); },
      [&] { return CheckConverts<bool>(store, prefs::AutoPunchIn, ToSwitch); },
      [&] {
        decks.LiveCrossfadeOptions = StoredCrossfadeOptions(store);
        return Result();
      },
      [&] { return ReadFadeTiming(store, decks, kDeckA); },
      [&] { return ReadFadeTiming(store, decks, kDeckB); },
      [&] {
        for (const KeptControl& kept : KeptControls()) {
          if (const Result error = RestoreKept(store, controls, decks, kept)) {
            return error;
          }
        }
        return Result();
      },
      [&] {
        // Deck B shows its released pictures from the start; deck A's get theirs at the first
        // press.
        controls.SetTransportPicture(kDeckB, ConsoleControls::ImgCue, 102);
        controls.SetTransportPicture(kDeckB, ConsoleControls::ImgPlay, 104);
        controls.SetTransportPicture(kDeckB, ConsoleControls::ImgBack, 106);
        return Result();
      },
      [&] {
        for (int deck = 0; deck < kDeckCount; ++deck) {
          controls.ShowVolumeLevel(deck, decks[deck].VolumePosition());
        }
        return Result();
      },
  };

  for (const Step& step : steps) {
    if (const Result error = step()) {
      messages.Show(
          kErrorTitle,
          "Korvel has been unable to load the saved settings or initialize the user UI. " +
              ErrorSuffix(error->number, error->text),
          UserMessages::Icon::Critical);
      return;
    }
  }
}

int SaveSettingsAtShutdown(PreferencesStore& store, const ConsoleControls& controls,
                           const Decks& decks) {
  std::vector<KeptControl> kept = KeptControls();
  // The console's own settings go first, then the decks', as the file has always been written.
  std::stable_partition(kept.begin(), kept.end(), [](const KeptControl& control) {
    return control.address.deck == ControlAddress::kNoDeck;
  });
  int failed = 0;
  for (const KeptControl& control : kept) {
    if (!store.Write(*control.key, QString::number(KeptValue(controls, decks, control.address)))) {
      ++failed;
    }
  }
  return failed;
}

void ReleasePlayers(OwnedPlayers& players, Decks& decks) {
  for (int deck = 0; deck < kDeckCount; ++deck) {
    decks[deck].DeckPlayer = nullptr;
  }
  decks.PresetPlayer = nullptr;
  for (std::unique_ptr<ServerPlayer>* player :
       {&players.Player1, &players.Player2, &players.PresetPlayer}) {
    if (*player) {
      (*player)->Close();
      player->reset();
    }
  }
}
