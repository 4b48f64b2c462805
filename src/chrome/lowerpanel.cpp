/*
 * Tracks whether the lower panel is open and whether it holds the playlist or the mixer strips.
 * Each change of openness is passed to WindowOutline together with the playlist flag, and every
 * change is announced through signals.
 */
#include "chrome/lowerpanel.h"

#include "chrome/windowoutline.h"
#include "platform/shiftstate.h"

LowerPanel::LowerPanel(WindowOutline& outline, QObject* parent)
    : QObject(parent), outline_(outline) {}

void LowerPanel::SetLowerPanel(bool open) {
  open_ = open;
  outline_.SetLowerPanel(open, playlistVisible_);
  emit openChanged(open);
}

void LowerPanel::SetPlaylistVisible(bool visible) {
  playlistVisible_ = visible;
  emit playlistVisibleChanged(visible);
}

void LowerPanel::ExplorerPressed(Qt::KeyboardModifiers modifiers) {
  if (ShiftState(modifiers) == ShiftBit) {
    emit openBrowserRequested();
    return;
  }
  // The playlist flag is set before SetLowerPanel runs, because the outline reads it to choose the
  // panel's height.
  if (ShowsPlaylist()) {
    SetLowerPanel(false);
  } else {
    SetPlaylistVisible(true);
    SetLowerPanel(true);
  }
  // This runs after either toggle, closing included, so the spectrum strip follows the playlist
  // flag even while the panel is shut.
  emit spectrumVisibleChanged(!playlistVisible_);
}

void LowerPanel::MixerClicked() {
  if (ShowsMixer()) {
    SetLowerPanel(false);
  } else {
    SetPlaylistVisible(false);
    SetLowerPanel(true);
  }
  emit spectrumVisibleChanged(!playlistVisible_);
}
