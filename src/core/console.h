#pragma once

#include "core/deckfaders.h"
#include "core/decktimedisplay.h"
#include "core/decktransport.h"
#include "core/headphonecue.h"

#include <QObject>
#include <QTimer>

class ConsoleControls;
class PlaylistModel;
class SongTable;
class Decks;

// The two decks as one instrument: transport, time display and faders over the shared deck
// state, the automix timer tmrTimer, and the wiring of the deck players' events. The session
// owns one; the main window forwards its controls' events here.
class Console : public QObject {
  Q_OBJECT
public:
  static constexpr int kAutomixTickMs = 500;

  Console(Decks& decks, SongTable& songs, ConsoleControls& controls, PlaylistModel& playlist,
          QObject* parent = nullptr);

  DeckTransport& Transport() { return transport_; }
  DeckTimeDisplay& TimeDisplay() { return timeDisplay_; }
  DeckFaders& Faders() { return faders_; }
  HeadphoneCue& Headphones() { return headphones_; }
  // Runs from the console's creation; the decks' OpenComplete starts it again, the about box
  // holds it while it is open.
  QTimer& AutomixTimer() { return tmrTimer_; }

  // Connects the deck players' OpenComplete, Timer and Error to the decks. Called once the
  // players exist; a missing player is left out.
  void ConnectPlayers();

  // The transport pictures (cue, play, back) of each deck: pressed and released pictures. A
  // click acts as the deck's key (KeyHandler::TransportClicked).
  void TransportPressed(int deck, int image);
  void TransportReleased(int deck, int image);

private:
  void AutomixTick();

  Decks& decks_;
  ConsoleControls& controls_;
  DeckTransport transport_;
  DeckTimeDisplay timeDisplay_;
  DeckFaders faders_;
  HeadphoneCue headphones_;
  QTimer tmrTimer_;
};
