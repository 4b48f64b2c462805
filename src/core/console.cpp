/*
 * Joins the two decks into one console. The constructor builds the transport, time display, faders
 * and headphone cue over the shared decks, mirrors each deck's volume and mute into the controls,
 * and starts the automix timer. ConnectPlayers later routes each existing player's open, position
 * and error events to the transport and time display. The transport pictures swap between pressed
 * and released resources as the view reports presses.
 */
#include "core/console.h"

#include "core/consolecontrols.h"
#include "deck/decks.h"
#include "platform/serverplayer.h"

namespace {

// Transport pictures by image (cue, play, back): pressed, released.
constexpr int kPressedPicture[] = {101, 103, 105};
// Both tables are indexed by the image number 0 to 2, so ValidImage must pass before either is
// read.
constexpr int kReleasedPicture[] = {102, 104, 106};

// An out-of-range deck or image makes the press or release do nothing.
bool ValidImage(int deck, int image) {
  return deck >= 0 && deck < kDeckCount && image >= ConsoleControls::ImgCue &&
         image <= ConsoleControls::ImgBack;
}

}  // namespace

Console::Console(Decks& decks, SongTable& songs, ConsoleControls& controls, PlaylistModel& playlist,
                 QObject* parent)
    : QObject(parent),
      decks_(decks),
      controls_(controls),
      transport_(decks, songs, controls, playlist, tmrTimer_),
      timeDisplay_(decks, songs, controls),
      faders_(decks, songs, controls),
      headphones_(decks) {
  for (int deck = 0; deck < kDeckCount; ++deck) {
    // The level lines beside the volume slider show where it stands; the mute lamp, the mute.
    connect(&decks_[deck], &Deck::volumePositionChanged, this,
            [this, deck](int position) { controls_.ShowVolumeLevel(deck, position); });
    connect(&decks_[deck], &Deck::muteChanged, this,
            [this, deck](bool on) { controls_.SetMuteLamp(deck, on); });
  }
  // The timer runs from construction and fires AutomixTick every 500 ms.
  tmrTimer_.setInterval(kAutomixTickMs);
  connect(&tmrTimer_, &QTimer::timeout, this, &Console::AutomixTick);
  tmrTimer_.start();
}

void Console::ConnectPlayers() {
  for (int deck = 0; deck < kDeckCount; ++deck) {
    ServerPlayer* player = decks_[deck].DeckPlayer;
    if (!player) {
      continue;
    }
    connect(player, &ServerPlayer::OpenComplete, this,
            [this, deck] { transport_.OpenComplete(deck); });
    // Each position report first lets the transport follow the song's duration. It then shows the
    // position, and last checks the song's end and the punch-out stop.
    connect(player, &ServerPlayer::Timer, this, [this, deck](double position) {
      transport_.FollowDuration(deck);
      timeDisplay_.Timer(deck, position);
      transport_.FollowEnd(deck, position);
      transport_.StopAtPunchOut(deck, position);
    });
    connect(player, &ServerPlayer::Error, this, [this, deck](int code, const QString& description) {
      transport_.Error(deck, code, description);
    });
  }
}

void Console::TransportPressed(int deck, int image) {
  if (ValidImage(deck, image)) {
    controls_.SetTransportPicture(deck, static_cast<ConsoleControls::TransportImage>(image),
                                  kPressedPicture[image]);
  }
}

void Console::TransportReleased(int deck, int image) {
  if (ValidImage(deck, image)) {
    controls_.SetTransportPicture(deck, static_cast<ConsoleControls::TransportImage>(image),
                                  kReleasedPicture[image]);
  }
}

void Console::AutomixTick() {
  // The song-to-song stepping joins this tick with automix; the mark strips are redrawn here.
  for (int deck = 0; deck < kDeckCount; ++deck) {
    // A deck whose duration is still 0 has no strip to draw.
    if (decks_[deck].DeckDuration != 0) {
      timeDisplay_.DrawMarks(deck);
    }
  }
}
